#pragma once

// What an https stream needs from FFmpeg: the protocols a stream may use,
// the server's certificate verified against the system's trusted
// authorities, and a failed verification told apart from other failures.

struct AVDictionary;

namespace media {

// The protocols a stream URL may reach, redirects between http and https
// included.
inline constexpr const char *kStreamProtocols = "http,https,tls,tcp";

// The file of trusted authorities: OV_CA_FILE when it is set (tests give
// their own authority), else the system's bundle; null when neither exists
// and the TLS library's own system store is used.
const char *trustedAuthorities();

// Verification on, against trustedAuthorities(); forgets an earlier
// verification failure of this thread.
void setTlsOptions(AVDictionary **opts);

// Called with every line FFmpeg logs: notes one that says the peer's
// certificate failed verification. FFmpeg reports that as a plain I/O error.
void noteFfmpegLogLine(int avLevel, const char *fmt);
// Whether the last open on this thread failed on the server's certificate.
bool certificateRefused();

} // namespace media
