#pragma once

// The one rule for what is a stream and how a URL may be shown.

#include <QString>

namespace desktop {

// A target is a stream URL exactly when it begins with "http://" or
// "https://" in lower case at its very first character; everything else is a
// local file.
bool IsStreamUrl(const QString &Target);

// The text to show or log for a target: a URL without the password of its
// user information ("http://user:secret@host/a" gives "http://user@host/a"),
// every other byte as it was; anything else unchanged. The target itself,
// password and all, is what is opened and what the lists keep.
QString RedactUrl(const QString &Target);

// Running text (a library's log line) with the password left out of every
// URL in it.
QString RedactUrlsIn(const QString &Text);

// Whether a URL carries a password in its user information.
bool UrlHasPassword(const QString &Target);

} // namespace desktop
