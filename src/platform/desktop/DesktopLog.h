#pragma once

// The logging category of the desktop layer: files, association, dialogs.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
