#include "PathBytes.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>

namespace desktop {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // + byte (0x80..0xFF) gives U+DC80..U+DCFF

// Length of the valid UTF-8 sequence at `i`, or 0 when the byte there does not
// start one (overlong forms, surrogates and values above U+10FFFF are invalid).
int ValidSequence(const QByteArray &b, qsizetype i, char32_t *cp) {
  const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
  const unsigned char c = at(i);
  int len = 0;
  char32_t v = 0;
  char32_t min = 0;
  if (c < 0x80) {
    *cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > b.size())
    return 0;
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = at(i + k);
    if ((cc & 0xC0) != 0x80)
      return 0;
    v = (v << 6) | (cc & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *cp = v;
  return len;
}

bool IsEscape(char16_t u) {
  return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

} // namespace

QString PathFromBytes(const QByteArray &bytes) {
  QString out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const int len = ValidSequence(bytes, i, &cp);
    if (len == 0) {
      out.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      const char32_t s = cp - 0x10000;
      out.append(QChar(char16_t(0xD800 + (s >> 10))));
      out.append(QChar(char16_t(0xDC00 + (s & 0x3FF))));
    } else {
      out.append(QChar(char16_t(cp)));
    }
    i += len;
  }
  return out;
}

QByteArray PathToBytes(const QString &path) {
  QByteArray out;
  out.reserve(path.size());
  const auto put = [&](char32_t cp) {
    if (cp < 0x80) {
      out.append(char(cp));
    } else if (cp < 0x800) {
      out.append(char(0xC0 | (cp >> 6)));
      out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.append(char(0xE0 | (cp >> 12)));
      out.append(char(0x80 | ((cp >> 6) & 0x3F)));
      out.append(char(0x80 | (cp & 0x3F)));
    } else {
      out.append(char(0xF0 | (cp >> 18)));
      out.append(char(0x80 | ((cp >> 12) & 0x3F)));
      out.append(char(0x80 | ((cp >> 6) & 0x3F)));
      out.append(char(0x80 | (cp & 0x3F)));
    }
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t u = path[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < path.size() &&
        QChar::isLowSurrogate(path[i + 1].unicode())) {
      put(QChar::surrogateToUcs4(u, path[i + 1].unicode()));
      ++i;
    } else if (IsEscape(u)) {
      out.append(char(u - kEscapeBase));
    } else if (QChar::isSurrogate(u)) {
      put(0xFFFD); // a stray surrogate that is not ours has no bytes
    } else {
      put(u);
    }
  }
  return out;
}

bool HasEscapedBytes(const QString &path) {
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t u = path[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < path.size() &&
        QChar::isLowSurrogate(path[i + 1].unicode())) {
      ++i;
      continue;
    }
    if (IsEscape(u))
      return true;
  }
  return false;
}

QString RecoverPathBytes(const QString &decoded) {
  if (!decoded.contains(QChar::ReplacementCharacter) || !decoded.startsWith(u'/'))
    return decoded;
  const QStringList parts = decoded.split(u'/');
  QByteArray folder; // bytes of the folder resolved so far
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString &part = parts[i];
    QByteArray bytes = PathToBytes(part);
    if (part.contains(QChar::ReplacementCharacter)) {
      if (DIR *d = ::opendir(folder.isEmpty() ? "/" : folder.constData())) {
        int matches = 0;
        QByteArray found;
        while (const dirent *e = ::readdir(d)) {
          const QByteArray name(e->d_name);
          if (QFile::decodeName(name) == part) {
            ++matches;
            found = name;
          }
        }
        ::closedir(d);
        if (matches == 1)
          bytes = found;
      }
    }
    folder += '/' + bytes;
  }
  return PathFromBytes(folder);
}

} // namespace desktop
