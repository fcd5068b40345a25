#include "StreamUrl.h"

namespace desktop {

namespace {

// Where the password of "scheme://user:password@host..." starts (at its
// ':') and ends (at the '@'); nothing when there is none. The authority ends
// at the first '/', '?' or '#'; its last '@' ends the user information, whose
// first ':' starts the password.
struct TSpan {
  qsizetype From = -1, To = -1;
};

TSpan PasswordSpan(const QString &Target) {
  const qsizetype schemeEnd = Target.indexOf(QLatin1String("://"));
  if (schemeEnd <= 0)
    return {};
  for (qsizetype i = 0; i < schemeEnd; ++i) {
    const QChar c = Target[i];
    if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.') || c.unicode() > 0x7f)
      return {};
  }
  const qsizetype start = schemeEnd + 3;
  qsizetype end = start;
  while (end < Target.size() && Target[end] != u'/' && Target[end] != u'?' && Target[end] != u'#')
    ++end;
  const qsizetype at = Target.lastIndexOf(u'@', end - 1);
  if (at < start)
    return {};
  const qsizetype colon = Target.indexOf(u':', start);
  if (colon < 0 || colon > at)
    return {};
  return {colon, at};
}

} // namespace

bool IsStreamUrl(const QString &Target) {
  return Target.startsWith(QLatin1String("http://")) ||
         Target.startsWith(QLatin1String("https://"));
}

QString RedactUrl(const QString &Target) {
  const TSpan span = PasswordSpan(Target);
  if (span.From < 0)
    return Target;
  return Target.left(span.From) + Target.mid(span.To);
}

bool UrlHasPassword(const QString &Target) {
  return PasswordSpan(Target).From >= 0;
}

} // namespace desktop
