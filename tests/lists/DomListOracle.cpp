// The list file binding as it stood on a DOM (QDomDocument): the oracle the
// compact document is held against. Each member reads and writes a
// QDomDocument; XML() is the DOM writer. Only tests use it.

#include "DomListOracle.h"

#include "ListFiles.h"
#include "PathBytes.h"

#include <QBuffer>
#include <QDomDocument>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace domoracle {

namespace {

const QString kRootTag = QStringLiteral("ProfileSettings");
const QString kEntryTag = QStringLiteral("Profile");
const QString kMaxIDAttr = QStringLiteral("MaxID");
const QString kIDAttr = QStringLiteral("ID");
const QString kFilenameAttr = QStringLiteral("filename");
const QString kTitleAttr = QStringLiteral("title");
// Beside "filename" and "title": the exact bytes of a name that is not valid text.
const QString kBytesSuffix = QStringLiteral("Bytes");

// A whole decimal number with an optional sign that fits 32 bits; nothing else.
std::optional<int> ParseWholeNumber(const QString &Text) {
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
std::optional<char32_t> FirstNonXmlChar(const QString &Text) {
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

// The order attributes are written in: the known ones of the format first, in
// the order the format gives them, then any others by name so that the output
// does not depend on hash order.
QStringList AttributeOrder(const QDomElement &Element) {
  static const QStringList kRootOrder{kMaxIDAttr};
  static const QStringList kEntryOrder{kIDAttr, kFilenameAttr, kTitleAttr};
  const QStringList &preferred = Element.tagName() == kRootTag    ? kRootOrder
                                 : Element.tagName() == kEntryTag ? kEntryOrder
                                                                  : QStringList();
  const QDomNamedNodeMap attributes = Element.attributes();
  QStringList rest;
  for (int i = 0; i < attributes.count(); ++i) {
    const QString name = attributes.item(i).nodeName();
    if (!preferred.contains(name))
      rest << name;
  }
  rest.sort();
  QStringList order;
  for (const QString &name : preferred)
    if (Element.hasAttribute(name))
      order << name;
  return order + rest;
}

// Writes one node without its children; an element is left open.
void WriteNodeStart(QXmlStreamWriter &Writer, const QDomNode &Node) {
  switch (Node.nodeType()) {
  case QDomNode::ElementNode: {
    const QDomElement element = Node.toElement();
    Writer.writeStartElement(element.tagName());
    for (const QString &name : AttributeOrder(element))
      Writer.writeAttribute(name, element.attribute(name));
    break;
  }
  case QDomNode::TextNode:
    Writer.writeCharacters(Node.nodeValue());
    break;
  case QDomNode::CDATASectionNode:
    Writer.writeCDATA(Node.nodeValue());
    break;
  case QDomNode::CommentNode:
    Writer.writeComment(Node.nodeValue());
    break;
  case QDomNode::ProcessingInstructionNode:
    Writer.writeProcessingInstruction(Node.nodeName(), Node.nodeValue());
    break;
  case QDomNode::EntityReferenceNode:
    Writer.writeEntityReference(Node.nodeName());
    break;
  default: // attributes, entities and notations live inside the nodes above; the
           // document type is written by XML()
    break;
  }
}

// Node and everything below it, in document order. A loop over the tree, not
// a recursion: the depth of what is written never touches the stack.
void WriteNode(QXmlStreamWriter &Writer, const QDomNode &Node) {
  QDomNode node = Node;
  for (;;) {
    WriteNodeStart(Writer, node);
    if (node.isElement() && node.hasChildNodes()) {
      node = node.firstChild();
      continue;
    }
    if (node.isElement())
      Writer.writeEndElement();
    // Up to the first ancestor with a next sibling, closing what is done.
    while (node != Node && node.nextSibling().isNull()) {
      node = node.parentNode();
      Writer.writeEndElement();
    }
    if (node == Node)
      return;
    node = node.nextSibling();
  }
}

// Whether elements nest deeper than kMaxListDepth. Stops at the first one
// too deep, so a file of any depth costs no more than that many levels; a
// file that is not well-formed reads as not too deep and the parser that
// follows names its fault.
bool TooDeep(const QByteArray &Data) {
  QXmlStreamReader reader(Data);
  int depth = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement:
      if (++depth > lists::kMaxListDepth)
        return true;
      break;
    case QXmlStreamReader::EndElement:
      --depth;
      break;
    default:
      break;
    }
  }
  return false;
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

// The document type declaration as read. QDom keeps it out of the document's
// children, and its own writer drops the internal subset.
QString DocumentType(const QDomDocumentType &Type) {
  QString text = QStringLiteral("<!DOCTYPE ") + Type.name();
  if (!Type.publicId().isEmpty())
    text += QStringLiteral(" PUBLIC \"%1\" \"%2\"").arg(Type.publicId(), Type.systemId());
  else if (!Type.systemId().isEmpty())
    text += QStringLiteral(" SYSTEM \"%1\"").arg(Type.systemId());
  if (!Type.internalSubset().isEmpty())
    text += QStringLiteral(" [") + Type.internalSubset() + QStringLiteral("]");
  return text + QStringLiteral(">");
}

} // namespace

class DomProfileDocument;

class DomProfileType : public IXMLProfileType {
public:
  DomProfileType(std::shared_ptr<DomProfileDocument> Document, QDomElement Element);

  int ID() const override;
  void SetID(int Value) override;
  QString Filename() const override;
  void SetFilename(const QString &Value) override;
  QString Title() const override;
  void SetTitle(const QString &Value) override;

private:
  std::shared_ptr<DomProfileDocument> FDocument;
  QDomElement FElement;
};

class DomProfileSettingsType : public IXMLProfileSettingsType {
public:
  explicit DomProfileSettingsType(std::shared_ptr<DomProfileDocument> Document);

  int Count() const override;
  IXMLProfileTypePtr Profile(int Index) const override;
  int MaxID() const override;
  void SetMaxID(int Value) override;
  IXMLProfileTypePtr Add() override;
  void Delete(int Index) override;
  QByteArray XML() const override;

private:
  std::shared_ptr<DomProfileDocument> FDocument;
};

// The document behind one root binding and all entry bindings taken from it.
class DomProfileDocument {
public:
  explicit DomProfileDocument(QString FileName) : FileName(std::move(FileName)) {}

  QDomElement Root() const { return Doc.documentElement(); }

  // The "Profile" children in document order. Only this binding changes the
  // document, and Add and Delete keep the list in step, so indexed access
  // stays linear over a whole list instead of quadratic.
  std::vector<QDomElement> &Entries() {
    if (!FEntriesValid) {
      FEntries.clear();
      for (QDomElement e = Root().firstChildElement(kEntryTag); !e.isNull();
           e = e.nextSiblingElement(kEntryTag))
        FEntries.push_back(e);
      FEntriesValid = true;
    }
    return FEntries;
  }

  void CheckIndex(int Index) {
    const auto count = Entries().size();
    if (Index < 0 || size_t(Index) >= count)
      throw std::out_of_range(
          lists::ListFileErrorText(
              FileName,
              QStringLiteral("there is no entry %1; the list holds %2").arg(Index).arg(count))
              .toStdString());
  }

  QString Describe(const QDomElement &Element) {
    if (Element == Root())
      return QStringLiteral("the root");
    const auto &entries = Entries();
    const auto it = std::find(entries.begin(), entries.end(), Element);
    if (it == entries.end())
      return QStringLiteral("a deleted entry");
    return QStringLiteral("entry %1").arg(it - entries.begin());
  }

  int ReadInteger(const QDomElement &Element, const QString &Name) {
    const QString subject = QStringLiteral("\"%1\" of %2").arg(Name, Describe(Element));
    if (!Element.hasAttribute(Name))
      throw EListFileError(FileName, subject + QStringLiteral(" is missing"),
                           TListFileFault::Broken);
    const QString text = Element.attribute(Name);
    if (text.isEmpty())
      throw EListFileError(FileName, subject + QStringLiteral(" is empty"), TListFileFault::Broken);
    const auto value = ParseWholeNumber(text);
    if (!value)
      throw EListFileError(FileName,
                           subject + QStringLiteral(" is \"%1\", not a whole number").arg(text),
                           TListFileFault::Broken);
    return *value;
  }

  QString ReadText(const QDomElement &Element, const QString &Name) const {
    const QString text = Element.attribute(Name);
    const QString bytesName = Name + kBytesSuffix;
    if (!Element.hasAttribute(bytesName))
      return text;
    const QByteArray hex = Element.attribute(bytesName).toLatin1();
    const QString exact = desktop::PathFromBytes(QByteArray::fromHex(hex));
    // Only while the readable text still says what the bytes say: a name
    // changed by hand (or by a program that knows nothing of the bytes) reads
    // as what it now says.
    if (ReadableText(exact) == text && QByteArray::fromHex(hex).toHex() == hex.toLower())
      return exact;
    qCWarning(lcLists).noquote() << lists::ListFileErrorText(
        FileName,
        QStringLiteral("\"%1\" does not match \"%2\"; the text is used").arg(bytesName, Name));
    return text;
  }

  void WriteText(QDomElement &Element, const QString &Name, const QString &Value) {
    const bool escaped = desktop::HasEscapedBytes(Value);
    const QString text = escaped ? ReadableText(Value) : Value;
    if (const auto bad = FirstNonXmlChar(text))
      throw EListFileError(FileName,
                           QStringLiteral("\"%1\" of %2 can't hold the character %3 (XML can't "
                                          "carry it); the text was: %4")
                               .arg(Name, Describe(Element), CodePointName(*bad), Printable(text)),
                           TListFileFault::Refused);
    Element.setAttribute(Name, text);
    const QString bytesName = Name + kBytesSuffix;
    if (escaped)
      Element.setAttribute(bytesName, QString::fromLatin1(desktop::PathToBytes(Value).toHex()));
    else
      Element.removeAttribute(bytesName);
  }

  QDomDocument Doc;
  const QString FileName;

private:
  std::vector<QDomElement> FEntries;
  bool FEntriesValid = false;
};

DomProfileType::DomProfileType(std::shared_ptr<DomProfileDocument> Document, QDomElement Element)
    : FDocument(std::move(Document)), FElement(std::move(Element)) {}

int DomProfileType::ID() const {
  return FDocument->ReadInteger(FElement, kIDAttr);
}

void DomProfileType::SetID(int Value) {
  FElement.setAttribute(kIDAttr, QString::number(Value));
}

QString DomProfileType::Filename() const {
  return FDocument->ReadText(FElement, kFilenameAttr);
}

void DomProfileType::SetFilename(const QString &Value) {
  FDocument->WriteText(FElement, kFilenameAttr, Value);
}

QString DomProfileType::Title() const {
  return FDocument->ReadText(FElement, kTitleAttr);
}

void DomProfileType::SetTitle(const QString &Value) {
  FDocument->WriteText(FElement, kTitleAttr, Value);
}

DomProfileSettingsType::DomProfileSettingsType(std::shared_ptr<DomProfileDocument> Document)
    : FDocument(std::move(Document)) {}

int DomProfileSettingsType::Count() const {
  return int(FDocument->Entries().size());
}

IXMLProfileTypePtr DomProfileSettingsType::Profile(int Index) const {
  FDocument->CheckIndex(Index);
  return std::make_shared<DomProfileType>(FDocument, FDocument->Entries()[size_t(Index)]);
}

int DomProfileSettingsType::MaxID() const {
  return FDocument->ReadInteger(FDocument->Root(), kMaxIDAttr);
}

void DomProfileSettingsType::SetMaxID(int Value) {
  FDocument->Root().setAttribute(kMaxIDAttr, QString::number(Value));
}

IXMLProfileTypePtr DomProfileSettingsType::Add() {
  auto &entries = FDocument->Entries();
  QDomElement element = FDocument->Doc.createElement(kEntryTag);
  FDocument->Root().appendChild(element);
  entries.push_back(element);
  return std::make_shared<DomProfileType>(FDocument, element);
}

void DomProfileSettingsType::Delete(int Index) {
  FDocument->CheckIndex(Index);
  auto &entries = FDocument->Entries();
  FDocument->Root().removeChild(entries[size_t(Index)]);
  entries.erase(entries.begin() + Index);
}

QByteArray DomProfileSettingsType::XML() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QXmlStreamWriter writer(&buffer);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(1);
  QDomNode node = FDocument->Doc.firstChild();
  if (node.isProcessingInstruction() && node.nodeName() == u"xml") {
    buffer.write(Declaration(node.nodeValue()));
    node = node.nextSibling();
  }
  const QDomDocumentType doctype = FDocument->Doc.doctype();
  if (!doctype.isNull() && !doctype.name().isEmpty())
    writer.writeDTD(DocumentType(doctype));
  for (; !node.isNull(); node = node.nextSibling())
    WriteNode(writer, node);
  writer.writeEndDocument();
  if (writer.hasError())
    throw EListFileError(FDocument->FileName,
                         QStringLiteral("the document holds text that XML can't carry"),
                         TListFileFault::Refused);
  return bytes;
}

IXMLProfileSettingsTypePtr LoadProfileSettings(const QByteArray &Data, const QString &FileName) {
  if (TooDeep(Data))
    throw EListFileError(FileName,
                         QStringLiteral("not a list file: its elements nest deeper than %1 levels")
                             .arg(lists::kMaxListDepth),
                         TListFileFault::Broken);
  auto document = std::make_shared<DomProfileDocument>(FileName);
  QString message;
  int line = 0;
  int column = 0;
  if (!document->Doc.setContent(Data, &message, &line, &column))
    throw EListFileError(FileName,
                         QStringLiteral("not well-formed XML (line %1, column %2): %3")
                             .arg(line)
                             .arg(column)
                             .arg(message),
                         TListFileFault::Broken);
  const QDomElement root = document->Root();
  if (root.tagName() != kRootTag)
    throw EListFileError(
        FileName,
        QStringLiteral("the root element is \"%1\", not \"%2\"").arg(root.tagName(), kRootTag),
        TListFileFault::Broken);
  return std::make_shared<DomProfileSettingsType>(document);
}

IXMLProfileSettingsTypePtr NewProfileSettings(const QString &FileName) {
  auto document = std::make_shared<DomProfileDocument>(FileName);
  document->Doc.appendChild(document->Doc.createProcessingInstruction(
      QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
  document->Doc.appendChild(document->Doc.createElement(kRootTag));
  return std::make_shared<DomProfileSettingsType>(document);
}

} // namespace domoracle
