#pragma once

// The log category of the skinned controls: warnings for what fails without
// the user seeing an error box (a skin picture that cannot be loaded).

#include <QLoggingCategory>

namespace ov {
Q_DECLARE_LOGGING_CATEGORY(lcControls)
} // namespace ov
