#include "TlsOptions.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include <cstring>

namespace media {

namespace {

// The opening thread's own: FFmpeg logs on the thread that opens.
thread_local bool t_certificateRefused = false;

constexpr const char *kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

} // namespace

const char *trustedAuthorities() {
  static thread_local QByteArray file;
  file = qgetenv("OV_CA_FILE");
  if (!file.isEmpty())
    return file.constData();
  return QFileInfo::exists(QString::fromLatin1(kSystemBundle)) ? kSystemBundle : nullptr;
}

void setTlsOptions(AVDictionary **opts) {
  t_certificateRefused = false;
  av_dict_set(opts, "tls_verify", "1", 0);
  if (const char *ca = trustedAuthorities())
    av_dict_set(opts, "ca_file", ca, 0);
}

void noteFfmpegLogLine(int avLevel, const char *fmt) {
  // The words of FFmpeg's TLS back ends when the peer's certificate is not
  // trusted or names another host.
  if (avLevel <= AV_LOG_ERROR && fmt &&
      (std::strstr(fmt, "certificate") || std::strstr(fmt, "verif")))
    t_certificateRefused = true;
}

bool certificateRefused() {
  return t_certificateRefused;
}

} // namespace media
