#include "ListFileXml.h"

#include "ListFiles.h"
#include "PathBytes.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const QString kRootTag = QStringLiteral("ProfileSettings");
const QString kEntryTag = QStringLiteral("Profile");
const QString kMaxIDAttr = QStringLiteral("MaxID");
const QString kIDAttr = QStringLiteral("ID");
const QString kFilenameAttr = QStringLiteral("filename");
const QString kTitleAttr = QStringLiteral("title");
// Beside "filename" and "title": the exact bytes of a name that is not valid text.
const QString kBytesSuffix = QStringLiteral("Bytes");

using TAttributes = std::vector<std::pair<QString, QString>>;

// A whole decimal number with an optional sign that fits 32 bits; nothing else.
std::optional<int> ParseWholeNumber(QStringView Text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) {
    negative = Text[i] == u'-';
    ++i;
  }
  if (i == Text.size())
    return std::nullopt;
  constexpr qint64 kLimit = qint64(std::numeric_limits<int>::max()) + 1;
  qint64 value = 0;
  for (; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    if (c < u'0' || c > u'9')
      return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > kLimit)
      return std::nullopt;
  }
  if (negative)
    value = -value;
  if (value > std::numeric_limits<int>::max())
    return std::nullopt;
  return int(value);
}

// The first code point of Text that an XML 1.0 document cannot carry, if any.
std::optional<char32_t> FirstNonXmlChar(QStringView Text) {
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < Text.size() &&
        QChar::isLowSurrogate(Text[i + 1].unicode())) {
      ++i;
      continue;
    }
    const bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                    (c >= 0xE000 && c <= 0xFFFD);
    if (!ok)
      return c;
  }
  return std::nullopt;
}

// Text fit to quote in a message: what XML can't carry shown as U+FFFD.
QString Printable(const QString &Text) {
  QString out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QString one = QChar::isHighSurrogate(Text[i].unicode()) && i + 1 < Text.size()
                            ? Text.mid(i, 2)
                            : Text.mid(i, 1);
    out += FirstNonXmlChar(one) ? QString(QChar(0xFFFD)) : one;
    i += one.size() - 1;
  }
  return out;
}

QString CodePointName(char32_t c) {
  return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// A name that is not valid text as readable text: each escaped byte as U+FFFD.
QString ReadableText(const QString &Value) {
  QString out = Value;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate())
      ++i;
    else if (c >= 0xDC80 && c <= 0xDCFF)
      out[i] = QChar(0xFFFD);
  }
  return out;
}

// The declaration as written: always UTF-8, because that is what XML() emits,
// whatever encoding the file was read in.
QByteArray Declaration(const QString &Data) {
  static const QRegularExpression kPseudoAttr(
      QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
  QString version = QStringLiteral("1.0");
  bool hasEncoding = false;
  QString standalone;
  for (auto it = kPseudoAttr.globalMatch(Data); it.hasNext();) {
    const auto m = it.next();
    const QString value = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
    if (m.captured(1) == u"version")
      version = value;
    else if (m.captured(1) == u"encoding")
      hasEncoding = true;
    else if (m.captured(1) == u"standalone")
      standalone = value;
  }
  QString text = QStringLiteral("<?xml version=\"%1\"").arg(version);
  if (hasEncoding)
    text += QStringLiteral(" encoding=\"UTF-8\"");
  if (!standalone.isEmpty())
    text += QStringLiteral(" standalone=\"%1\"").arg(standalone);
  text += QStringLiteral("?>"); // the writer breaks the line before the root
  return text.toUtf8();
}

// The document type declaration as it is written back, internal subset
// included.
QString DocumentType(const QString &Name, const QString &PublicId, const QString &SystemId,
                     const QString &InternalSubset) {
  QString text = QStringLiteral("<!DOCTYPE ") + Name;
  if (!PublicId.isEmpty())
    text += QStringLiteral(" PUBLIC \"%1\" \"%2\"").arg(PublicId, SystemId);
  else if (!SystemId.isEmpty())
    text += QStringLiteral(" SYSTEM \"%1\"").arg(SystemId);
  if (!InternalSubset.isEmpty())
    text += QStringLiteral(" [") + InternalSubset + QStringLiteral("]");
  return text + QStringLiteral(">");
}

// The internal subset of a document type declaration: between its first "["
// after the name and identifiers, and its last "]".
QString InternalSubset(const QString &Dtd, const QString &Name, const QString &PublicId,
                       const QString &SystemId) {
  QStringView rest =
      QStringView(Dtd).sliced(std::max<qsizetype>(0, Dtd.indexOf(Name)) + Name.size());
  if (!PublicId.isEmpty())
    rest = rest.sliced(std::max<qsizetype>(0, rest.indexOf(PublicId)) + PublicId.size());
  if (!SystemId.isEmpty())
    rest = rest.sliced(std::max<qsizetype>(0, rest.indexOf(SystemId)) + SystemId.size());
  const qsizetype open = rest.indexOf(u'[');
  const qsizetype close = rest.lastIndexOf(u']');
  if (open >= 0 && close > open)
    return rest.left(close).sliced(open + 1).toString();
  return QString();
}

// The order attributes are written in: the known ones of the format first, in
// the order the format gives them, then any others by name so that the output
// does not depend on the order they were read in.
std::vector<size_t> AttributeOrder(const QString &Tag, const TAttributes &Attributes) {
  static const QStringList kRootOrder{kMaxIDAttr};
  static const QStringList kEntryOrder{kIDAttr, kFilenameAttr, kTitleAttr};
  const QStringList &preferred = Tag == kRootTag    ? kRootOrder
                                 : Tag == kEntryTag ? kEntryOrder
                                                    : QStringList();
  std::vector<size_t> order;
  order.reserve(Attributes.size());
  for (const QString &name : preferred)
    for (size_t i = 0; i < Attributes.size(); ++i)
      if (Attributes[i].first == name)
        order.push_back(i);
  const size_t known = order.size();
  for (size_t i = 0; i < Attributes.size(); ++i)
    if (!preferred.contains(Attributes[i].first))
      order.push_back(i);
  std::sort(order.begin() + qsizetype(known), order.end(),
            [&](size_t a, size_t b) { return Attributes[a].first < Attributes[b].first; });
  return order;
}

const QString *FindAttribute(const TAttributes &Attributes, const QString &Name) {
  for (const auto &a : Attributes)
    if (a.first == Name)
      return &a.second;
  return nullptr;
}

void SetAttribute(TAttributes &Attributes, const QString &Name, const QString *Value) {
  for (auto it = Attributes.begin(); it != Attributes.end(); ++it) {
    if (it->first == Name) {
      if (Value)
        it->second = *Value;
      else
        Attributes.erase(it);
      return;
    }
  }
  if (Value)
    Attributes.emplace_back(Name, *Value);
}

// The text of an ID that is written back as a number: exactly what
// QString::number gives for it (no sign but a minus, no leading zero, no
// "-0"), within 32 bits.
template <typename TChar> std::optional<int> CanonicalNumber(const TChar *Text, qsizetype Size) {
  qsizetype i = 0;
  const bool negative = Size > 0 && Text[0] == '-';
  i += negative;
  if (i == Size || Size - i > 10 || (Text[i] == '0' && (Size - i > 1 || negative)))
    return std::nullopt;
  qint64 value = 0;
  for (; i < Size; ++i) {
    if (Text[i] < '0' || Text[i] > '9')
      return std::nullopt;
    value = value * 10 + (Text[i] - '0');
  }
  value = negative ? -value : value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return std::nullopt;
  return int(value);
}

std::optional<int> CanonicalNumber(QStringView Text) {
  return CanonicalNumber(Text.utf16(), Text.size());
}

} // namespace

EListFileError::EListFileError(const QString &FileName, const QString &Cause, TListFileFault Fault)
    : std::runtime_error(lists::ListFileErrorText(FileName, Cause).toStdString()),
      FFileName(FileName), FCause(Cause), FFault(Fault) {}

// ---- Reading -------------------------------------------------------------------

// Fills a document from the bytes of a list file, by one of two routes.
class TListReader {
public:
  // The route for the shape this program writes: the declaration (version
  // 1.0, UTF-8), the root with at most "MaxID", entries with at most "ID" (a
  // plain number), "filename" and "title", whitespace between them, UTF-8
  // text. Nothing else is taken: a file that strays from it in any way,
  // well-formed or not, gets nullptr here and goes the general route, which
  // then reads it (or names its fault) as a general XML parser does.
  static std::shared_ptr<TXMLProfileDocument> Direct(const QByteArray &Data,
                                                     const QString &FileName);
  // Every file: QXmlStreamReader, token by token, keeping what a DOM parser
  // keeps (whitespace-only text is dropped, CDATA is kept) and failing where
  // it fails, with its message and position.
  static std::shared_ptr<TXMLProfileDocument> General(const QByteArray &Data,
                                                      const QString &FileName);
};

namespace {

// Tests on eight bytes at once (a byte below N, N at most 0x80; a byte equal
// to C): exact as to whether any byte is one.
constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t HasByteBelow(std::uint64_t V, std::uint8_t N) {
  return (V - kLowBits * N) & ~V & kHighBits;
}
constexpr std::uint64_t HasByte(std::uint64_t V, char C) {
  return HasByteBelow(V ^ (kLowBits * static_cast<unsigned char>(C)), 1);
}

// XML's S: space, tab, carriage return, line feed.
bool IsXmlSpace(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

bool IsXmlChar(char32_t C) {
  return C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) ||
         (C >= 0xE000 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0x10FFFF);
}

// A cursor over the bytes for the direct route; every step fails (false) on
// anything it does not expect.
class TDirectScan {
public:
  TDirectScan(const char *Begin, const char *End) : P(Begin), E(End) {}

  bool AtEnd() const { return P == E; }
  void SkipSpace() {
    while (P != E && IsXmlSpace(*P))
      ++P;
  }
  bool Space() {
    const char *from = P;
    SkipSpace();
    return P != from;
  }
  bool Literal(const char *Text) {
    const size_t n = std::strlen(Text);
    if (size_t(E - P) < n || std::memcmp(P, Text, n) != 0)
      return false;
    P += n;
    return true;
  }
  // A name followed by what may follow a name here.
  bool Tag(const char *Name) {
    const char *from = P;
    if (!Literal(Name))
      return false;
    if (P != E && (IsXmlSpace(*P) || *P == '/' || *P == '>'))
      return true;
    P = from;
    return false;
  }
  char Peek() const { return P != E ? *P : '\0'; }
  // Name, optional blanks, "=", optional blanks: the start of an attribute.
  bool AttributeName(QLatin1StringView *Name) {
    const char *from = P;
    while (P != E && ((*P >= 'a' && *P <= 'z') || (*P >= 'A' && *P <= 'Z')))
      ++P;
    if (P == from)
      return false;
    *Name = QLatin1StringView(from, P - from);
    SkipSpace();
    if (P == E || *P != '=')
      return false;
    ++P;
    SkipSpace();
    return true;
  }
  // A quoted attribute value. Plain ASCII without references is handed out
  // as Latin-1 bytes of the file itself (no copy); anything else is decoded
  // into Buffer. Literal tabs and line breaks (which XML would turn into
  // blanks), control characters, bytes that are not UTF-8 and references
  // other than the five predefined entities and character references all
  // fail.
  bool Value(QString &Buffer, lists::TListRows::TTextIn *Out) {
    if (P == E || (*P != '"' && *P != '\''))
      return false;
    const char *from = P + 1;
    const char *to = static_cast<const char *>(std::memchr(from, *P, size_t(E - from)));
    if (!to)
      return false;
    P = to + 1;
    // Eight bytes at a time: any byte below 0x20 or "<" fails, any "&" or
    // byte from 0x80 up needs decoding.
    std::uint64_t bad = 0, special = 0;
    const char *at = from;
    for (; to - at >= 8; at += 8) {
      std::uint64_t v;
      std::memcpy(&v, at, 8);
      bad |= HasByteBelow(v, 0x20) | HasByte(v, '<');
      special |= (v & kHighBits) | HasByte(v, '&');
    }
    for (; at != to; ++at) {
      const unsigned char c = static_cast<unsigned char>(*at);
      bad |= unsigned(c < 0x20) | unsigned(c == '<');
      special |= unsigned(c >= 0x80) | unsigned(c == '&');
    }
    if (bad)
      return false;
    if (!special) {
      *Out = lists::TListRows::TTextIn::OfLatin1(from, to - from);
      return true;
    }
    Buffer.resize(to - from);
    char16_t *w = reinterpret_cast<char16_t *>(Buffer.data());
    char16_t *const begin = w;
    for (const char *s = from; s != to;) {
      char32_t cp;
      const unsigned char c = static_cast<unsigned char>(*s);
      if (c == '&') {
        if (!Reference(&s, to, &cp))
          return false;
      } else if (c < 0x80) {
        cp = c;
        ++s;
      } else if (!Utf8(&s, to, &cp)) {
        return false;
      }
      if (cp >= 0x10000) {
        *w++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        *w++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *w++ = char16_t(cp);
      }
    }
    Buffer.truncate(w - begin);
    *Out = lists::TListRows::TTextIn::Of(Buffer);
    return true;
  }

private:
  static bool Reference(const char **S, const char *End, char32_t *Out) {
    const char *s = *S + 1;
    const char *semi = static_cast<const char *>(std::memchr(s, ';', size_t(End - s)));
    if (!semi)
      return false;
    const QLatin1StringView name(s, semi - s);
    if (name == QLatin1StringView("amp"))
      *Out = '&';
    else if (name == QLatin1StringView("lt"))
      *Out = '<';
    else if (name == QLatin1StringView("gt"))
      *Out = '>';
    else if (name == QLatin1StringView("quot"))
      *Out = '"';
    else if (name == QLatin1StringView("apos"))
      *Out = '\'';
    else if (name.size() >= 2 && name[0] == u'#') {
      const bool hex = name[1] == u'x';
      const qsizetype first = hex ? 2 : 1;
      if (first >= name.size() || name.size() - first > 8)
        return false;
      char32_t value = 0;
      for (qsizetype i = first; i < name.size(); ++i) {
        const char c = name[i].toLatin1();
        int digit;
        if (c >= '0' && c <= '9')
          digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          digit = c - 'A' + 10;
        else
          return false;
        value = value * (hex ? 16 : 10) + char32_t(digit);
      }
      if (!IsXmlChar(value))
        return false;
      *Out = value;
    } else {
      return false;
    }
    *S = semi + 1;
    return true;
  }

  // One UTF-8 sequence, strictly: no overlong forms, no surrogates, nothing
  // beyond U+10FFFF, and only characters XML can carry.
  static bool Utf8(const char **S, const char *End, char32_t *Out) {
    const auto *s = reinterpret_cast<const unsigned char *>(*S);
    const auto *e = reinterpret_cast<const unsigned char *>(End);
    const auto cont = [&](int i) { return s + i < e && (s[i] & 0xC0) == 0x80; };
    char32_t cp;
    int n;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
      if (!cont(1))
        return false;
      cp = char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
      n = 2;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
      if (!cont(1) || !cont(2))
        return false;
      cp = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
      if (cp < 0x800)
        return false;
      n = 3;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3))
        return false;
      cp = char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
           (s[3] & 0x3F);
      if (cp < 0x10000)
        return false;
      n = 4;
    } else {
      return false;
    }
    if (!IsXmlChar(cp))
      return false;
    *Out = cp;
    *S += n;
    return true;
  }

  const char *P;
  const char *E;
};

} // namespace

std::shared_ptr<TXMLProfileDocument> TListReader::Direct(const QByteArray &Data,
                                                         const QString &FileName) {
  auto doc = std::make_shared<TXMLProfileDocument>(FileName);
  TDirectScan s(Data.constData(), Data.constData() + Data.size());
  QString buffer;
  lists::TListRows::TTextIn value;
  QLatin1StringView name;

  if (s.Literal("<?xml")) {
    if (!s.Space() || !s.AttributeName(&name) || name != QLatin1StringView("version"))
      return nullptr;
    if (!s.Value(buffer, &value) || value.Kind != value.Latin1 ||
        QLatin1StringView(static_cast<const char *>(value.Data), value.Size) !=
            QLatin1StringView("1.0"))
      return nullptr;
    QString declaration = QStringLiteral("version='1.0'");
    if (s.Space() && s.Peek() != '?') {
      if (!s.AttributeName(&name) || name != QLatin1StringView("encoding") ||
          !s.Value(buffer, &value) || value.Kind != value.Latin1)
        return nullptr;
      const QLatin1StringView encoding(static_cast<const char *>(value.Data), value.Size);
      if (encoding.compare(QLatin1StringView("UTF-8"), Qt::CaseInsensitive) != 0)
        return nullptr;
      declaration += QStringLiteral(" encoding='") + encoding + QLatin1Char('\'');
      s.SkipSpace();
    }
    if (!s.Literal("?>"))
      return nullptr;
    doc->FDeclaration = declaration;
  }
  s.SkipSpace();
  if (!s.Literal("<") || !s.Tag("ProfileSettings"))
    return nullptr;
  for (;;) {
    const bool spaced = s.Space();
    if (s.Peek() == '/' || s.Peek() == '>')
      break;
    if (!spaced || !s.AttributeName(&name) || name != QLatin1StringView("MaxID") ||
        !doc->FRootAttributes.empty() || !s.Value(buffer, &value))
      return nullptr;
    doc->FRootAttributes.emplace_back(
        kMaxIDAttr, value.Kind == value.Latin1
                        ? QString::fromLatin1(static_cast<const char *>(value.Data), value.Size)
                        : buffer);
  }
  if (s.Literal("/>")) {
    s.SkipSpace();
    return s.AtEnd() ? doc : nullptr;
  }
  if (!s.Literal(">"))
    return nullptr;

  // About one entry a line in the files we write: room for them at once,
  // never for more than a file of real entries (some 40 bytes each at the
  // least) could hold.
  qsizetype lines = 0;
  for (const char *at = Data.constData(), *end = at + Data.size();
       (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))); ++at)
    ++lines;
  const qsizetype expected = std::min<qsizetype>(lines, Data.size() / 40);
  doc->FTexts.Reserve(int(expected));
  doc->FInfo.reserve(size_t(expected));
  QString filenameBuffer, titleBuffer;
  for (;;) {
    s.SkipSpace();
    if (s.Literal("</")) {
      if (!s.Tag("ProfileSettings"))
        return nullptr;
      s.SkipSpace();
      if (!s.Literal(">"))
        return nullptr;
      break;
    }
    if (!s.Literal("<") || !s.Tag("Profile"))
      return nullptr;
    lists::TListRows::TTextIn filename, title, id;
    for (;;) {
      const bool spaced = s.Space();
      if (s.Peek() == '/' || s.Peek() == '>')
        break;
      if (!spaced || !s.AttributeName(&name))
        return nullptr;
      lists::TListRows::TTextIn *slot = nullptr;
      QString *into = &buffer;
      if (name == QLatin1StringView("ID")) {
        slot = &id;
      } else if (name == QLatin1StringView("filename")) {
        slot = &filename;
        into = &filenameBuffer;
      } else if (name == QLatin1StringView("title")) {
        slot = &title;
        into = &titleBuffer;
      }
      if (!slot || slot->Kind != slot->Absent || !s.Value(*into, slot))
        return nullptr;
    }
    if (!s.Literal("/>")) {
      if (!s.Literal(">"))
        return nullptr;
      s.SkipSpace();
      if (!s.Literal("</") || !s.Tag("Profile"))
        return nullptr;
      s.SkipSpace();
      if (!s.Literal(">"))
        return nullptr;
    }
    TXMLProfileDocument::TEntryInfo info;
    info.Key = doc->FNextKey++;
    if (id.Kind != id.Absent) {
      // Only an ID written as QString::number writes it: anything else is
      // kept as text, which the general route does.
      const std::optional<int> number =
          id.Kind == id.Latin1 ? CanonicalNumber(static_cast<const char *>(id.Data), id.Size)
                               : std::nullopt;
      if (!number)
        return nullptr;
      info.ID = *number;
      info.IDState = TXMLProfileDocument::NumberID;
    }
    doc->FTexts.Append(filename, title);
    doc->FInfo.push_back(info);
  }
  s.SkipSpace();
  return s.AtEnd() ? doc : nullptr;
}

// What a DOM parser builds from QXmlStreamReader's tokens, built into the
// compact document instead, with its failures, and the depth check.
class TListBuilder {
public:
  TListBuilder(TXMLProfileDocument &Doc, QXmlStreamReader &Reader) : FDoc(Doc), R(Reader) {}

  bool TooDeep = false;
  QString Message;
  qint64 Line = 0, Column = 0;
  QString RootTag;

  bool Run() {
    const bool ok = Prolog() && Body();
    if (!ok && !TooDeep && !R.hasError())
      ScanDepth();
    return ok;
  }

private:
  struct TLevel {
    std::vector<TXmlNode> *Children = nullptr;
    int Entry = -1; // children go to this entry's content, made when the first comes
  };

  bool Fail(const QString &Text) {
    Message = Text;
    Line = R.lineNumber();
    Column = R.columnNumber();
    return false;
  }

  // After a failure of the document's own rules the file is still read to
  // its end, or its first error, for the depth: a file too deep is refused
  // as that wherever else it breaks.
  void ScanDepth() {
    while (!R.atEnd()) {
      switch (R.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++FDepth > lists::kMaxListDepth) {
          TooDeep = true;
          return;
        }
        break;
      case QXmlStreamReader::EndElement:
        --FDepth;
        break;
      default:
        break;
      }
    }
  }

  bool Prolog() {
    bool foundDtd = false;
    while (!R.atEnd()) {
      R.readNext();
      if (R.hasError())
        return Fail(R.errorString());
      switch (R.tokenType()) {
      case QXmlStreamReader::StartDocument:
        if (!R.documentVersion().isEmpty()) {
          QString value = QStringLiteral("version='") + R.documentVersion().toString() + u'\'';
          if (!R.documentEncoding().isEmpty())
            value += QStringLiteral(" encoding='") + R.documentEncoding().toString() + u'\'';
          if (R.isStandaloneDocument())
            value += QStringLiteral(" standalone='yes'");
          FDoc.FDeclaration = value;
        }
        break;
      case QXmlStreamReader::DTD: {
        if (foundDtd)
          return Fail(QStringLiteral("Multiple DTD sections are not allowed"));
        foundDtd = true;
        TXMLProfileDocument::TDocType type;
        type.Name = R.dtdName().toString();
        type.PublicId = R.dtdPublicId().toString();
        type.SystemId = R.dtdSystemId().toString();
        type.InternalSubset =
            InternalSubset(R.text().toString(), type.Name, type.PublicId, type.SystemId);
        FDoc.FDocType = type;
        break;
      }
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction:
        Add(Leaf());
        break;
      default:
        return true;
      }
    }
    return true;
  }

  bool Body() {
    while (!R.atEnd() && !R.hasError()) {
      switch (R.tokenType()) {
      case QXmlStreamReader::StartElement:
        if (!StartElement())
          return false;
        break;
      case QXmlStreamReader::EndElement:
        if (FDepth == 0)
          return Fail(QStringLiteral("Unexpected end element '%1'").arg(R.name()));
        if (--FDepth == 0)
          FRootDone = true;
        break;
      case QXmlStreamReader::Characters:
        // Whitespace-only text is dropped; CDATA is kept whatever it holds.
        if (!R.isWhitespace() && (R.isCDATA() || !R.text().trimmed().isEmpty())) {
          if (FDepth == 0)
            return Fail(QStringLiteral("Error occurred while processing the element content"));
          Add(Leaf());
        }
        break;
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction:
      case QXmlStreamReader::EntityReference:
        Add(Leaf());
        break;
      default:
        return Fail(QStringLiteral("Unexpected token"));
      }
      R.readNext();
    }
    if (R.hasError())
      return Fail(R.errorString());
    if (FDepth != 0)
      return Fail(QStringLiteral("Tag mismatch"));
    return true;
  }

  TXmlNode Leaf() const {
    TXmlNode n;
    switch (R.tokenType()) {
    case QXmlStreamReader::Characters:
      n.Kind = R.isCDATA() ? TXmlNode::CData : TXmlNode::Text;
      n.Value = R.text().toString();
      break;
    case QXmlStreamReader::Comment:
      n.Kind = TXmlNode::Comment;
      n.Value = R.text().toString();
      break;
    case QXmlStreamReader::ProcessingInstruction:
      n.Kind = TXmlNode::Instruction;
      n.Name = R.processingInstructionTarget().toString();
      n.Value = R.processingInstructionData().toString();
      break;
    default:
      n.Kind = TXmlNode::EntityReference;
      n.Name = R.name().toString();
      break;
    }
    return n;
  }

  static TAttributes AttributesOf(const QXmlStreamAttributes &Attributes) {
    TAttributes out;
    out.reserve(size_t(Attributes.size()));
    for (const QXmlStreamAttribute &a : Attributes)
      out.emplace_back(a.qualifiedName().toString(), a.value().toString());
    return out;
  }

  // Where the children of the element open at Depth go. Only the innermost
  // open element gets children, so no pointer here is moved by a later add.
  std::vector<TXmlNode> *Children(int Depth) {
    TLevel &level = FLevels[size_t(Depth)];
    if (!level.Children && level.Entry >= 0)
      level.Children = &FDoc.ExtraOf(level.Entry).Children;
    return level.Children;
  }

  // A node that is not an element, where the reader stands.
  void Add(TXmlNode Node) {
    if (!FBuilding)
      return;
    if (FDepth == 0)
      (FRootDone ? FDoc.FAfterRoot : FDoc.FBeforeRoot).push_back(std::move(Node));
    else if (FDepth == 1)
      FDoc.FRootNodes.push_back({FDoc.Count(), std::move(Node)});
    else
      Children(FDepth)->push_back(std::move(Node));
  }

  void AddEntry(const QXmlStreamAttributes &Attributes) {
    lists::TListRows::TTextIn filename, title;
    TXMLProfileDocument::TEntryInfo info;
    info.Key = FDoc.FNextKey++;
    const int index = FDoc.Count();
    TXMLProfileDocument::TEntryExtra extra;
    for (const QXmlStreamAttribute &a : Attributes) {
      const QStringView name = a.qualifiedName();
      if (name == kIDAttr) {
        if (const std::optional<int> number = CanonicalNumber(a.value())) {
          info.IDState = TXMLProfileDocument::NumberID;
          info.ID = *number;
        } else {
          info.IDState = TXMLProfileDocument::TextID;
          extra.IDText = a.value().toString();
        }
      } else if (name == kFilenameAttr) {
        filename = lists::TListRows::TTextIn::Of(a.value());
      } else if (name == kTitleAttr) {
        title = lists::TListRows::TTextIn::Of(a.value());
      } else {
        extra.Attributes.emplace_back(name.toString(), a.value().toString());
      }
    }
    FDoc.FTexts.Append(filename, title);
    FDoc.FInfo.push_back(info);
    if (info.IDState == TXMLProfileDocument::TextID || !extra.Attributes.empty())
      FDoc.ExtraOf(index) = std::move(extra);
    FLevels[2].Entry = index;
  }

  bool StartElement() {
    if (++FDepth > lists::kMaxListDepth) {
      TooDeep = true;
      return false;
    }
    if (!FBuilding)
      return true;
    const QString name = R.qualifiedName().toString();
    FLevels[size_t(FDepth)] = {};
    if (FDepth == 1) {
      RootTag = name;
      // A file with another root is refused once it is read through (for
      // its depth and well-formedness); nothing of it is kept.
      FBuilding = name == kRootTag;
      if (FBuilding)
        FDoc.FRootAttributes = AttributesOf(R.attributes());
      return true;
    }
    if (FDepth == 2 && name == kEntryTag) {
      AddEntry(R.attributes());
      return true;
    }
    TXmlNode element;
    element.Kind = TXmlNode::Element;
    element.Name = name;
    element.Attributes = AttributesOf(R.attributes());
    std::vector<TXmlNode> *children;
    if (FDepth == 2) {
      FDoc.FRootNodes.push_back({FDoc.Count(), std::move(element)});
      children = &FDoc.FRootNodes.back().Node.Children;
    } else {
      std::vector<TXmlNode> *parent = Children(FDepth - 1);
      parent->push_back(std::move(element));
      children = &parent->back().Children;
    }
    FLevels[size_t(FDepth)].Children = children;
    return true;
  }

  TXMLProfileDocument &FDoc;
  QXmlStreamReader &R;
  std::array<TLevel, lists::kMaxListDepth + 2> FLevels{};
  int FDepth = 0;
  bool FBuilding = true;
  bool FRootDone = false;
};

std::shared_ptr<TXMLProfileDocument> TListReader::General(const QByteArray &Data,
                                                          const QString &FileName) {
  auto doc = std::make_shared<TXMLProfileDocument>(FileName);
  // Through a device, so the reader decodes the file a piece at a time
  // instead of holding all of it as UTF-16 at once.
  QBuffer buffer;
  buffer.setData(Data);
  buffer.open(QIODevice::ReadOnly);
  QXmlStreamReader reader(&buffer);
  reader.setNamespaceProcessing(false);
  TListBuilder builder(*doc, reader);
  const bool ok = builder.Run();
  if (builder.TooDeep)
    throw EListFileError(FileName,
                         QStringLiteral("not a list file: its elements nest deeper than %1 levels")
                             .arg(lists::kMaxListDepth),
                         TListFileFault::Broken);
  if (!ok)
    throw EListFileError(FileName,
                         QStringLiteral("not well-formed XML (line %1, column %2): %3")
                             .arg(builder.Line)
                             .arg(builder.Column)
                             .arg(builder.Message),
                         TListFileFault::Broken);
  if (builder.RootTag != kRootTag)
    throw EListFileError(
        FileName,
        QStringLiteral("the root element is \"%1\", not \"%2\"").arg(builder.RootTag, kRootTag),
        TListFileFault::Broken);
  return doc;
}

// ---- Writing -------------------------------------------------------------------

class TListWriter {
public:
  // The bytes QXmlStreamWriter gives for a document of the direct shape
  // (declaration, root with at most "MaxID", entries with only their own
  // three attributes), written straight; nothing when the text holds a
  // character XML can't carry, so the general route names the fault.
  static std::optional<QByteArray> Direct(const TXMLProfileDocument &Doc);
  static QByteArray General(const TXMLProfileDocument &Doc);

private:
  static void WriteNode(QXmlStreamWriter &Writer, const TXmlNode &Node);
  static void WriteEntry(QXmlStreamWriter &Writer, const TXMLProfileDocument &Doc, int Index);
};

namespace {

// The file being written, grown by doubling without touching the room it has
// not written yet (so the memory it really uses is what it holds), and cut to
// its size at the end.
class TByteOut {
public:
  char *Room(qsizetype Bytes) {
    if (FSize + Bytes > FBuffer.size())
      FBuffer.resize(std::max(2 * FBuffer.size(), FSize + Bytes + 4096));
    return FBuffer.data() + FSize;
  }
  void Done(const char *End) { FSize = End - FBuffer.constData(); }
  void Put(const char *Bytes, qsizetype Size) {
    char *w = Room(Size);
    std::memcpy(w, Bytes, size_t(Size));
    Done(w + Size);
  }
  void Put(const char *Text) { Put(Text, qsizetype(std::strlen(Text))); }
  void Put(const QByteArray &Bytes) { Put(Bytes.constData(), Bytes.size()); }
  QByteArray Take() {
    FBuffer.truncate(FSize);
    FBuffer.squeeze();
    return std::move(FBuffer);
  }

private:
  QByteArray FBuffer;
  qsizetype FSize = 0;
};

// How QXmlStreamWriter writes each Latin-1 character of an attribute value:
// as it is, as a reference, in two UTF-8 bytes, or not at all.
enum TByteKind : std::uint8_t { Plain, Reference, TwoBytes, Invalid };

const std::array<TByteKind, 256> &ByteKinds() {
  static const std::array<TByteKind, 256> kinds = [] {
    std::array<TByteKind, 256> k{};
    for (int c = 0; c < 256; ++c)
      k[size_t(c)] = c >= 0x80 ? TwoBytes : c < 0x20 ? Invalid : Plain;
    for (char c : {'&', '<', '>', '"', '\t', '\n', '\r'})
      k[size_t(static_cast<unsigned char>(c))] = Reference;
    return k;
  }();
  return kinds;
}

char *PutReference(char *W, char32_t C) {
  const char *entity = C == '&'    ? "&amp;"
                       : C == '<'  ? "&lt;"
                       : C == '>'  ? "&gt;"
                       : C == '"'  ? "&quot;"
                       : C == '\t' ? "&#9;"
                       : C == '\n' ? "&#10;"
                                   : "&#13;";
  const size_t n = std::strlen(entity);
  std::memcpy(W, entity, n);
  return W + n;
}

// Appends Text escaped as QXmlStreamWriter escapes an attribute value, in
// UTF-8; false when it holds a character XML can't carry.
bool PutAttributeText(TByteOut &Out, const lists::TListRows::TTextIn &Text) {
  // At most six bytes a character ("&quot;").
  char *w = Out.Room(6 * Text.Size);
  if (Text.Kind == Text.Latin1) {
    const std::array<TByteKind, 256> &kinds = ByteKinds();
    const auto *p = static_cast<const unsigned char *>(Text.Data);
    const auto *const end = p + Text.Size;
    while (p != end) {
      const unsigned char *run = p;
      // Eight plain bytes at a time, then byte by byte to the next that is not.
      for (std::uint64_t v; end - p >= 8; p += 8) {
        std::memcpy(&v, p, 8);
        if ((v & kHighBits) | HasByteBelow(v, 0x20) | HasByte(v, '&') | HasByte(v, '<') |
            HasByte(v, '>') | HasByte(v, '"'))
          break;
      }
      while (p != end && kinds[*p] == Plain)
        ++p;
      std::memcpy(w, run, size_t(p - run));
      w += p - run;
      if (p == end)
        break;
      switch (kinds[*p]) {
      case Reference:
        w = PutReference(w, *p);
        break;
      case TwoBytes:
        *w++ = char(0xC0 | (*p >> 6));
        *w++ = char(0x80 | (*p & 0x3F));
        break;
      default:
        return false;
      }
      ++p;
    }
  } else {
    const auto *p = static_cast<const char16_t *>(Text.Data);
    for (qsizetype i = 0; i < Text.Size; ++i) {
      char32_t c = p[i];
      if (QChar::isHighSurrogate(c) && i + 1 < Text.Size && QChar::isLowSurrogate(p[i + 1]))
        c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
      if (c < 0x80) {
        switch (ByteKinds()[c]) {
        case Plain:
          *w++ = char(c);
          break;
        case Reference:
          w = PutReference(w, c);
          break;
        default:
          return false;
        }
      } else if (c < 0x800) {
        *w++ = char(0xC0 | (c >> 6));
        *w++ = char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
          return false;
        *w++ = char(0xE0 | (c >> 12));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
      } else {
        *w++ = char(0xF0 | (c >> 18));
        *w++ = char(0x80 | ((c >> 12) & 0x3F));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
      }
    }
  }
  Out.Done(w);
  return true;
}

bool PutAttribute(TByteOut &Out, const char *Prefix, const lists::TListRows::TTextIn &Text) {
  Out.Put(Prefix);
  const bool ok = PutAttributeText(Out, Text);
  Out.Put("\"", 1);
  return ok;
}

// A number as QString::number writes it.
qsizetype FormatNumber(char *Out, int Value) {
  char digits[12];
  qsizetype n = 0;
  std::int64_t v = Value;
  const bool negative = v < 0;
  if (negative)
    v = -v;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  qsizetype at = 0;
  if (negative)
    Out[at++] = '-';
  while (n)
    Out[at++] = digits[--n];
  return at;
}

} // namespace

std::optional<QByteArray> TListWriter::Direct(const TXMLProfileDocument &Doc) {
  TByteOut out;
  if (Doc.FDeclaration)
    out.Put(Declaration(*Doc.FDeclaration));
  // The writer opens the root on a new line, even at the very start.
  out.Put("\n<ProfileSettings");
  bool ok = true;
  if (const QString *maxID = FindAttribute(Doc.FRootAttributes, kMaxIDAttr))
    ok = PutAttribute(out, " MaxID=\"", lists::TListRows::TTextIn::Of(*maxID));
  if (Doc.Count() == 0) {
    out.Put("/>\n");
    return ok ? std::optional<QByteArray>(out.Take()) : std::nullopt;
  }
  out.Put(">");
  char number[16];
  for (int i = 0; i < Doc.Count() && ok; ++i) {
    const TXMLProfileDocument::TEntryInfo &info = Doc.FInfo[size_t(i)];
    out.Put("\n <Profile");
    if (info.IDState == TXMLProfileDocument::NumberID)
      ok = PutAttribute(out, " ID=\"",
                        lists::TListRows::TTextIn::OfLatin1(number, FormatNumber(number, info.ID)));
    if (Doc.FTexts.HasPath(i))
      ok = PutAttribute(out, " filename=\"", Doc.FTexts.PathIn(i)) && ok;
    if (Doc.FTexts.HasTitle(i))
      ok = PutAttribute(out, " title=\"", Doc.FTexts.TitleIn(i)) && ok;
    out.Put("/>");
  }
  out.Put("\n</ProfileSettings>\n");
  if (!ok)
    return std::nullopt;
  return out.Take();
}

void TListWriter::WriteNode(QXmlStreamWriter &Writer, const TXmlNode &Node) {
  switch (Node.Kind) {
  case TXmlNode::Element:
    Writer.writeStartElement(Node.Name);
    for (size_t i : AttributeOrder(Node.Name, Node.Attributes))
      Writer.writeAttribute(Node.Attributes[i].first, Node.Attributes[i].second);
    // The depth of what is written is bounded by the reading's depth check.
    for (const TXmlNode &child : Node.Children)
      WriteNode(Writer, child);
    Writer.writeEndElement();
    break;
  case TXmlNode::Text:
    Writer.writeCharacters(Node.Value);
    break;
  case TXmlNode::CData:
    Writer.writeCDATA(Node.Value);
    break;
  case TXmlNode::Comment:
    Writer.writeComment(Node.Value);
    break;
  case TXmlNode::Instruction:
    Writer.writeProcessingInstruction(Node.Name, Node.Value);
    break;
  case TXmlNode::EntityReference:
    Writer.writeEntityReference(Node.Name);
    break;
  }
}

void TListWriter::WriteEntry(QXmlStreamWriter &Writer, const TXMLProfileDocument &Doc, int Index) {
  const TXMLProfileDocument::TEntryInfo &info = Doc.FInfo[size_t(Index)];
  const TXMLProfileDocument::TEntryExtra *extra = Doc.ExtraOf(Index);
  Writer.writeStartElement(kEntryTag);
  if (info.IDState == TXMLProfileDocument::NumberID)
    Writer.writeAttribute(kIDAttr, QString::number(info.ID));
  else if (info.IDState == TXMLProfileDocument::TextID)
    Writer.writeAttribute(kIDAttr, extra->IDText);
  if (Doc.FTexts.HasPath(Index))
    Writer.writeAttribute(kFilenameAttr, Doc.FTexts.Path(Index));
  if (Doc.FTexts.HasTitle(Index))
    Writer.writeAttribute(kTitleAttr, Doc.FTexts.Title(Index));
  if (extra) {
    for (size_t i : AttributeOrder(QString(), extra->Attributes))
      Writer.writeAttribute(extra->Attributes[i].first, extra->Attributes[i].second);
    for (const TXmlNode &child : extra->Children)
      WriteNode(Writer, child);
  }
  Writer.writeEndElement();
}

QByteArray TListWriter::General(const TXMLProfileDocument &Doc) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QXmlStreamWriter writer(&buffer);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(1);
  if (Doc.FDeclaration)
    buffer.write(Declaration(*Doc.FDeclaration));
  if (Doc.FDocType && !Doc.FDocType->Name.isEmpty())
    writer.writeDTD(DocumentType(Doc.FDocType->Name, Doc.FDocType->PublicId, Doc.FDocType->SystemId,
                                 Doc.FDocType->InternalSubset));
  for (const TXmlNode &node : Doc.FBeforeRoot)
    WriteNode(writer, node);
  writer.writeStartElement(kRootTag);
  for (size_t i : AttributeOrder(kRootTag, Doc.FRootAttributes))
    writer.writeAttribute(Doc.FRootAttributes[i].first, Doc.FRootAttributes[i].second);
  size_t next = 0;
  for (int i = 0; i <= Doc.Count(); ++i) {
    for (; next < Doc.FRootNodes.size() && Doc.FRootNodes[next].Before == i; ++next)
      WriteNode(writer, Doc.FRootNodes[next].Node);
    if (i < Doc.Count())
      WriteEntry(writer, Doc, i);
  }
  writer.writeEndElement();
  for (const TXmlNode &node : Doc.FAfterRoot)
    WriteNode(writer, node);
  writer.writeEndDocument();
  if (writer.hasError())
    throw EListFileError(Doc.FFileName,
                         QStringLiteral("the document holds text that XML can't carry"),
                         TListFileFault::Refused);
  return bytes;
}

// ---- The document --------------------------------------------------------------

TXMLProfileDocument::TXMLProfileDocument(QString FileName) : FFileName(std::move(FileName)) {}

std::shared_ptr<TXMLProfileDocument>
TXMLProfileDocument::Parse(const QByteArray &Data, const QString &FileName, TListCodec Codec) {
  if (Codec == TListCodec::DirectOnly)
    return TListReader::Direct(Data, FileName);
  if (Codec == TListCodec::Auto)
    if (std::shared_ptr<TXMLProfileDocument> doc = TListReader::Direct(Data, FileName))
      return doc;
  return TListReader::General(Data, FileName);
}

std::shared_ptr<TXMLProfileDocument> TXMLProfileDocument::New(const QString &FileName) {
  auto doc = std::make_shared<TXMLProfileDocument>(FileName);
  doc->FDeclaration = QStringLiteral("version=\"1.0\"");
  return doc;
}

void TXMLProfileDocument::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range(
        lists::ListFileErrorText(
            FFileName,
            QStringLiteral("there is no entry %1; the list holds %2").arg(Index).arg(Count()))
            .toStdString());
}

QString TXMLProfileDocument::Describe(int Index) const {
  if (Index < 0)
    return QStringLiteral("the root");
  return QStringLiteral("entry %1").arg(Index);
}

TXMLProfileDocument::TEntryExtra &TXMLProfileDocument::ExtraOf(int Index) {
  TEntryInfo &info = FInfo[size_t(Index)];
  if (info.Extra == 0) {
    FExtras.emplace_back();
    info.Extra = std::uint32_t(FExtras.size());
  }
  return FExtras[info.Extra - 1];
}

const TXMLProfileDocument::TEntryExtra *TXMLProfileDocument::ExtraOf(int Index) const {
  const TEntryInfo &info = FInfo[size_t(Index)];
  return info.Extra ? &FExtras[info.Extra - 1] : nullptr;
}

const QString *TXMLProfileDocument::EntryAttribute(int Index, const QString &Name) const {
  const TEntryExtra *extra = ExtraOf(Index);
  return extra ? FindAttribute(extra->Attributes, Name) : nullptr;
}

void TXMLProfileDocument::SetEntryAttribute(int Index, const QString &Name, const QString *Value) {
  if (!Value && !EntryAttribute(Index, Name))
    return;
  SetAttribute(ExtraOf(Index).Attributes, Name, Value);
}

int TXMLProfileDocument::ReadInteger(const QString *Text, const QString &Name,
                                     const QString &Subject) const {
  const QString subject = QStringLiteral("\"%1\" of %2").arg(Name, Subject);
  if (!Text)
    throw EListFileError(FFileName, subject + QStringLiteral(" is missing"),
                         TListFileFault::Broken);
  if (Text->isEmpty())
    throw EListFileError(FFileName, subject + QStringLiteral(" is empty"), TListFileFault::Broken);
  const auto value = ParseWholeNumber(*Text);
  if (!value)
    throw EListFileError(FFileName,
                         subject + QStringLiteral(" is \"%1\", not a whole number").arg(*Text),
                         TListFileFault::Broken);
  return *value;
}

int TXMLProfileDocument::ID(int Index) const {
  CheckIndex(Index);
  const TEntryInfo &info = FInfo[size_t(Index)];
  if (info.IDState == NumberID)
    return info.ID;
  return ReadInteger(info.IDState == TextID ? &ExtraOf(Index)->IDText : nullptr, kIDAttr,
                     Describe(Index));
}

void TXMLProfileDocument::SetID(int Index, int Value) {
  CheckIndex(Index);
  TEntryInfo &info = FInfo[size_t(Index)];
  if (info.IDState == TextID)
    ExtraOf(Index).IDText.clear();
  info.IDState = NumberID;
  info.ID = Value;
}

QString TXMLProfileDocument::ReadText(int Index, bool Title) const {
  const QString text = Title ? FTexts.Title(Index) : FTexts.Path(Index);
  const QString bytesName = (Title ? kTitleAttr : kFilenameAttr) + kBytesSuffix;
  const QString *bytes = EntryAttribute(Index, bytesName);
  if (!bytes)
    return text;
  const QByteArray hex = bytes->toLatin1();
  const QString exact = desktop::PathFromBytes(QByteArray::fromHex(hex));
  // Only while the readable text still says what the bytes say: a name
  // changed by hand (or by a program that knows nothing of the bytes) reads
  // as what it now says.
  if (ReadableText(exact) == text && QByteArray::fromHex(hex).toHex() == hex.toLower())
    return exact;
  qCWarning(lcLists).noquote() << lists::ListFileErrorText(
      FFileName, QStringLiteral("\"%1\" does not match \"%2\"; the text is used")
                     .arg(bytesName, Title ? kTitleAttr : kFilenameAttr));
  return text;
}

void TXMLProfileDocument::WriteText(int Index, bool Title, const QString &Value) {
  const QString &name = Title ? kTitleAttr : kFilenameAttr;
  const bool escaped = desktop::HasEscapedBytes(Value);
  const QString text = escaped ? ReadableText(Value) : Value;
  if (const auto bad = FirstNonXmlChar(text))
    throw EListFileError(FFileName,
                         QStringLiteral("\"%1\" of %2 can't hold the character %3 (XML can't "
                                        "carry it); the text was: %4")
                             .arg(name, Describe(Index), CodePointName(*bad), Printable(text)),
                         TListFileFault::Refused);
  if (Title)
    FTexts.SetTitle(Index, &text);
  else
    FTexts.SetPath(Index, &text);
  const QString bytes = QString::fromLatin1(desktop::PathToBytes(Value).toHex());
  SetEntryAttribute(Index, name + kBytesSuffix, escaped ? &bytes : nullptr);
}

QString TXMLProfileDocument::Filename(int Index) const {
  CheckIndex(Index);
  return ReadText(Index, false);
}

void TXMLProfileDocument::SetFilename(int Index, const QString &Value) {
  CheckIndex(Index);
  WriteText(Index, false, Value);
}

QString TXMLProfileDocument::Title(int Index) const {
  CheckIndex(Index);
  return ReadText(Index, true);
}

void TXMLProfileDocument::SetTitle(int Index, const QString &Value) {
  CheckIndex(Index);
  WriteText(Index, true, Value);
}

int TXMLProfileDocument::MaxID() const {
  return ReadInteger(FindAttribute(FRootAttributes, kMaxIDAttr), kMaxIDAttr, Describe(-1));
}

void TXMLProfileDocument::SetMaxID(int Value) {
  const QString text = QString::number(Value);
  SetAttribute(FRootAttributes, kMaxIDAttr, &text);
}

int TXMLProfileDocument::Add() {
  FTexts.Append(lists::TListRows::TTextIn{}, lists::TListRows::TTextIn{});
  TEntryInfo info;
  info.Key = FNextKey++;
  FInfo.push_back(info);
  return Count() - 1;
}

void TXMLProfileDocument::Delete(int Index) {
  CheckIndex(Index);
  FTexts.Delete(Index);
  FInfo.erase(FInfo.begin() + Index);
  // Nodes between entries keep their place among the ones left.
  for (TAnchoredNode &n : FRootNodes)
    if (n.Before > Index)
      --n.Before;
}

std::uint32_t TXMLProfileDocument::Key(int Index) const {
  CheckIndex(Index);
  return FInfo[size_t(Index)].Key;
}

int TXMLProfileDocument::IndexOfKey(std::uint32_t Key, int Hint) const {
  if (Hint >= 0 && Hint < Count() && FInfo[size_t(Hint)].Key == Key)
    return Hint;
  // Keys rise in document order: entries are only appended and deleted.
  const auto it = std::lower_bound(FInfo.begin(), FInfo.end(), Key,
                                   [](const TEntryInfo &e, std::uint32_t k) { return e.Key < k; });
  if (it == FInfo.end() || it->Key != Key)
    return -1;
  return int(it - FInfo.begin());
}

lists::TListRows TXMLProfileDocument::Entries() const {
  lists::TListRows rows = FTexts;
  for (int i = 0; i < Count(); ++i) {
    if (FInfo[size_t(i)].Extra == 0)
      continue;
    const QString path = ReadText(i, false);
    const QString title = ReadText(i, true);
    rows.SetPath(i, &path);
    rows.SetTitle(i, &title);
  }
  return rows;
}

void TXMLProfileDocument::AppendEntry(int ID, const lists::TListRows &Rows, int Row) {
  lists::TListRows::TTextIn path = Rows.PathIn(Row);
  lists::TListRows::TTextIn title = Rows.TitleIn(Row);
  if (title.Size == 0)
    title = {};
  // Text that is plainly fit for the file goes in as it is stored; anything
  // else (escaped bytes of a name, or a refusal to report) the long way.
  const auto plain = [](const lists::TListRows::TTextIn &t) {
    if (t.Kind == t.Latin1) {
      const auto *p = static_cast<const unsigned char *>(t.Data);
      for (qsizetype i = 0; i < t.Size; ++i)
        if (p[i] < 0x20 && p[i] != 0x9 && p[i] != 0xA && p[i] != 0xD)
          return false;
      return true;
    }
    return t.Kind == t.Absent ||
           !FirstNonXmlChar(QStringView(static_cast<const char16_t *>(t.Data), t.Size));
  };
  if (path.Kind != path.Absent && plain(path) && plain(title)) {
    FTexts.Append(path, title);
    TEntryInfo info;
    info.Key = FNextKey++;
    info.ID = ID;
    info.IDState = NumberID;
    FInfo.push_back(info);
    return;
  }
  const QString pathText = Rows.Path(Row);
  const QString titleText = Rows.Title(Row);
  CheckListText(FFileName, kFilenameAttr, pathText);
  CheckListText(FFileName, kTitleAttr, titleText);
  const int index = Add();
  SetID(index, ID);
  WriteText(index, false, pathText);
  if (!titleText.isEmpty())
    WriteText(index, true, titleText);
}

bool TXMLProfileDocument::IsPlain() const {
  if ((FDocType && !FDocType->Name.isEmpty()) || !FBeforeRoot.empty() || !FAfterRoot.empty() ||
      !FRootNodes.empty())
    return false;
  for (const auto &a : FRootAttributes)
    if (a.first != kMaxIDAttr)
      return false;
  for (const TEntryInfo &info : FInfo)
    if (info.Extra != 0 || info.IDState == TextID)
      return false;
  return true;
}

QByteArray TXMLProfileDocument::XML(TListCodec Codec) const {
  if (Codec != TListCodec::General && IsPlain())
    if (std::optional<QByteArray> bytes = TListWriter::Direct(*this))
      return *std::move(bytes);
  if (Codec == TListCodec::DirectOnly)
    return QByteArray();
  return TListWriter::General(*this);
}

// ---- The binding ---------------------------------------------------------------

TXMLProfileType::TXMLProfileType(std::shared_ptr<TXMLProfileDocument> Document, int Index)
    : FDocument(std::move(Document)), FKey(FDocument->Key(Index)), FHint(Index) {}

int TXMLProfileType::Index() const {
  FHint = FDocument->IndexOfKey(FKey, FHint);
  if (FHint < 0)
    throw std::out_of_range(
        lists::ListFileErrorText(FDocument->FileName(), QStringLiteral("the entry was deleted"))
            .toStdString());
  return FHint;
}

int TXMLProfileType::ID() const {
  return FDocument->ID(Index());
}

void TXMLProfileType::SetID(int Value) {
  FDocument->SetID(Index(), Value);
}

QString TXMLProfileType::Filename() const {
  return FDocument->Filename(Index());
}

void TXMLProfileType::SetFilename(const QString &Value) {
  FDocument->SetFilename(Index(), Value);
}

QString TXMLProfileType::Title() const {
  return FDocument->Title(Index());
}

void TXMLProfileType::SetTitle(const QString &Value) {
  FDocument->SetTitle(Index(), Value);
}

TXMLProfileSettingsType::TXMLProfileSettingsType(std::shared_ptr<TXMLProfileDocument> Document)
    : FDocument(std::move(Document)) {}

int TXMLProfileSettingsType::Count() const {
  return FDocument->Count();
}

IXMLProfileTypePtr TXMLProfileSettingsType::Profile(int Index) const {
  return std::make_shared<TXMLProfileType>(FDocument, Index);
}

int TXMLProfileSettingsType::MaxID() const {
  return FDocument->MaxID();
}

void TXMLProfileSettingsType::SetMaxID(int Value) {
  FDocument->SetMaxID(Value);
}

IXMLProfileTypePtr TXMLProfileSettingsType::Add() {
  return std::make_shared<TXMLProfileType>(FDocument, FDocument->Add());
}

void TXMLProfileSettingsType::Delete(int Index) {
  FDocument->Delete(Index);
}

QByteArray TXMLProfileSettingsType::XML() const {
  return FDocument->XML();
}

QString ListTextFault(const QString &Value) {
  if (const auto bad = FirstNonXmlChar(ReadableText(Value)))
    return QStringLiteral("it holds the character %1, which a list file can't carry")
        .arg(CodePointName(*bad));
  return QString();
}

void CheckListText(const QString &FileName, const QString &Name, const QString &Value) {
  if (const auto bad = FirstNonXmlChar(ReadableText(Value)))
    throw EListFileError(FileName,
                         QStringLiteral("\"%1\" can't hold the character %2 (XML can't carry "
                                        "it); the text was: %3")
                             .arg(Name, CodePointName(*bad), PrintableListText(Value)),
                         TListFileFault::Refused);
}

QString PrintableListText(const QString &Value) {
  return Printable(ReadableText(Value));
}

IXMLProfileSettingsTypePtr LoadProfileSettings(const QByteArray &Data, const QString &FileName) {
  return std::make_shared<TXMLProfileSettingsType>(TXMLProfileDocument::Parse(Data, FileName));
}

IXMLProfileSettingsTypePtr NewProfileSettings(const QString &FileName) {
  return std::make_shared<TXMLProfileSettingsType>(TXMLProfileDocument::New(FileName));
}
