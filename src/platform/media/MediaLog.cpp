#include "MediaLog.h"

#include "TlsOptions.h"

#include <StreamUrl.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QByteArray>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace media {

// Debug lines only when asked for (QT_LOGGING_RULES="ov.*.debug=true").
Q_LOGGING_CATEGORY(lcMedia, "ov.media", QtInfoMsg)

namespace {

enum class Level { Debug, Info, Warning, Critical };

Level levelOf(int avLevel) {
  if (avLevel <= AV_LOG_FATAL)
    return Level::Critical;
  if (avLevel <= AV_LOG_WARNING)
    return Level::Warning;
  if (avLevel <= AV_LOG_INFO)
    return Level::Info;
  return Level::Debug;
}

bool enabled(Level level) {
  switch (level) {
  case Level::Critical:
    return lcMedia().isCriticalEnabled();
  case Level::Warning:
    return lcMedia().isWarningEnabled();
  case Level::Info:
    return lcMedia().isInfoEnabled();
  case Level::Debug:
    return lcMedia().isDebugEnabled();
  }
  return false;
}

// FFmpeg writes a line in pieces (a prefix call, then the text); each thread
// gathers its own pieces until the line ends.
thread_local QByteArray t_pending;
thread_local int t_printPrefix = 1;

void ffmpegLog(void *avcl, int avLevel, const char *fmt, va_list args) {
  if (avLevel > av_log_get_level())
    return;
  noteFfmpegLogLine(avLevel, fmt);
  const Level level = levelOf(avLevel);
  if (!enabled(level))
    return;
  char line[1024];
  av_log_format_line2(avcl, avLevel, fmt, args, line, sizeof line, &t_printPrefix);
  t_pending += line;
  if (!t_pending.endsWith('\n'))
    return;
  t_pending.chop(1);
  // FFmpeg names the URLs it opens, user information and all.
  const QString text = desktop::RedactUrlsIn(QString::fromUtf8(t_pending));
  t_pending.clear();
  switch (level) {
  case Level::Critical:
    qCCritical(lcMedia).noquote() << "ffmpeg:" << text;
    break;
  case Level::Warning:
    qCWarning(lcMedia).noquote() << "ffmpeg:" << text;
    break;
  case Level::Info:
    qCInfo(lcMedia).noquote() << "ffmpeg:" << text;
    break;
  case Level::Debug:
    qCDebug(lcMedia).noquote() << "ffmpeg:" << text;
    break;
  }
}

} // namespace

void routeFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    // FFmpeg's warnings are mostly chatter about well-formed but unusual
    // files; they show when the category's debug output is asked for.
    av_log_set_level(lcMedia().isDebugEnabled() ? AV_LOG_VERBOSE : AV_LOG_ERROR);
    av_log_set_callback(&ffmpegLog);
  });
}

QString ffmpegError(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

} // namespace media
