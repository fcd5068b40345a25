#pragma once

// The engine's log: its own failures and FFmpeg's messages, under one category.

#include <QLoggingCategory>

namespace media {

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

// Routes FFmpeg's own log into lcMedia at the matching level instead of
// stderr. Idempotent; the thread that loads FFmpeg calls it once the
// libraries are open, before anyone else may use them.
void routeFfmpegLog();

// FFmpeg's text for an error code, for log lines.
QString ffmpegError(int err);

} // namespace media
