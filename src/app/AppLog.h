#pragma once

// The log category of the application folder: warnings for what fails
// without an error box (a list file unreadable at start, a refused
// hand-over, a preferences file that cannot be written), debug lines for
// starts and hand-overs. The frame and the media-player interface log under
// categories of their own.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
