#include "StreamUrl.h"

namespace desktop {

namespace {

bool IsSchemeChar(QChar c) {
  return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
}

// Where the password of "scheme://user:password@host..." starts (at its
// ':') and ends (at the '@'), the "://" being at `sep`; nothing when there is
// none. The authority ends at the first '/', '?' or '#' (and, in running
// text, at a blank or a quote); its last '@' ends the user information, whose
// first ':' starts the password.
struct TSpan {
  qsizetype From = -1, To = -1;
};

TSpan PasswordSpan(const QString &Text, qsizetype sep, bool inText) {
  const qsizetype start = sep + 3;
  qsizetype end = start;
  while (end < Text.size()) {
    const QChar c = Text[end];
    if (c == u'/' || c == u'?' || c == u'#' ||
        (inText && (c.isSpace() || c == u'\'' || c == u'"' || c == u'<' || c == u'>')))
      break;
    ++end;
  }
  const qsizetype at = Text.lastIndexOf(u'@', end - 1);
  if (at < start)
    return {};
  const qsizetype colon = Text.indexOf(u':', start);
  if (colon < 0 || colon > at)
    return {};
  return {colon, at};
}

TSpan TargetPasswordSpan(const QString &Target) {
  const qsizetype sep = Target.indexOf(QLatin1String("://"));
  if (sep <= 0)
    return {};
  for (qsizetype i = 0; i < sep; ++i)
    if (!IsSchemeChar(Target[i]))
      return {};
  return PasswordSpan(Target, sep, false);
}

} // namespace

bool IsStreamUrl(const QString &Target) {
  return Target.startsWith(QLatin1String("http://")) ||
         Target.startsWith(QLatin1String("https://"));
}

QString RedactUrl(const QString &Target) {
  const TSpan span = TargetPasswordSpan(Target);
  if (span.From < 0)
    return Target;
  return Target.left(span.From) + Target.mid(span.To);
}

bool UrlHasPassword(const QString &Target) {
  return TargetPasswordSpan(Target).From >= 0;
}

QString RedactUrlsIn(const QString &Text) {
  QString out = Text;
  // From the end, so the places found first stay valid.
  for (qsizetype sep = out.lastIndexOf(QLatin1String("://")); sep > 0;
       sep = sep >= 1 ? out.lastIndexOf(QLatin1String("://"), sep - 1) : -1) {
    if (!IsSchemeChar(out[sep - 1]))
      continue;
    const TSpan span = PasswordSpan(out, sep, true);
    if (span.From >= 0)
      out.remove(span.From, span.To - span.From);
  }
  return out;
}

} // namespace desktop
