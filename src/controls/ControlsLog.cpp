#include "ControlsLog.h"

namespace ov {
Q_LOGGING_CATEGORY(lcControls, "ov.controls")
} // namespace ov
