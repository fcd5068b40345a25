#pragma once

// The typed binding of the profile list file, the one XML format of the three
// media lists ("History.xml", "Favorites.xml", "PlayList.xml"):
//
//   <?xml version="1.0"?>
//   <ProfileSettings MaxID="1">
//     <Profile ID="0" filename="/films/a.flv"/>
//     <Profile ID="1" filename="http://host/b.flv" title="B"/>
//   </ProfileSettings>
//
// Every member reads or writes the document directly; no value is cached, so
// what a caller reads is what Save would write. Only child elements named
// "Profile" are entries; every other child node of the root stays where it
// is and is written back untouched.
//
// The document keeps no tree of the entries: each is one compact row (its
// "filename" and "title" in a TListRows, its ID beside them), so a list of a
// million entries costs some hundred bytes each. Whatever else a file holds
// (comments, other elements, other attributes, a document type) is kept as
// read and written back where it was. Reading and writing go through
// QXmlStreamReader and QXmlStreamWriter, and give the bytes a DOM parser and
// writer over the same file would; a file of exactly the shape this program
// writes takes a direct path that gives the same document and the same bytes
// several times faster.
//
// Failures throw EListFileError, whose text names the file and the cause.

#include "ListRows.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// What went wrong with a list file.
enum class TListFileFault {
  Read,    // present, but it can't be read: no permission, not a regular file, too large
  Broken,  // read, but it is not a list file: not well-formed, wrong root, too deep, a bad number
  Write,   // it can't be written or deleted
  Refused, // a text XML can't carry was given to be stored; the file is as it was
};

// A list file that can't be read, parsed, interpreted or written. what() is
// UTF-8 text fit for the error box: the file's path and the cause, with the
// parser's line and column where there is one.
class EListFileError : public std::runtime_error {
public:
  EListFileError(const QString &FileName, const QString &Cause, TListFileFault Fault);

  const QString &FileName() const { return FFileName; }
  const QString &Cause() const { return FCause; }
  TListFileFault Fault() const { return FFault; }
  // The file is there but could not be loaded (Read or Broken): a list shown
  // empty because of this must not be written back over the file.
  bool IsLoadFailure() const {
    return FFault == TListFileFault::Read || FFault == TListFileFault::Broken;
  }

private:
  QString FFileName;
  QString FCause;
  TListFileFault FFault;
};

// One "Profile" element.
class IXMLProfileType {
public:
  virtual ~IXMLProfileType() = default;

  // "ID" as a whole decimal number; absent, empty or anything else throws.
  virtual int ID() const = 0;
  virtual void SetID(int Value) = 0;
  // "filename" and "title" as text; an absent attribute reads as "".
  // Writing text that XML 1.0 cannot hold (control characters other than
  // tab, line feed and carriage return; lone surrogates; U+FFFE, U+FFFF)
  // throws (TListFileFault::Refused) and leaves the entry as it was, so a
  // saved file always parses.
  //
  // A file name that is not valid text carries its raw bytes as escapes
  // (PathBytes.h), which XML can't hold either. Such a value is stored as
  // readable text (U+FFFD for each escaped byte) in the attribute itself and,
  // beside it, the exact bytes as hex in "filenameBytes" or "titleBytes".
  // Reading gives the bytes back while the readable text still matches them,
  // so an entry edited by hand reads as what it now says. Valid text is
  // stored exactly as it is and no bytes attribute is written.
  //
  // An entry taken before it was deleted throws std::out_of_range on every
  // member.
  virtual QString Filename() const = 0;
  virtual void SetFilename(const QString &Value) = 0;
  virtual QString Title() const = 0;
  virtual void SetTitle(const QString &Value) = 0;
};
using IXMLProfileTypePtr = std::shared_ptr<IXMLProfileType>;

// The "ProfileSettings" root: a collection of its "Profile" children.
class IXMLProfileSettingsType {
public:
  virtual ~IXMLProfileSettingsType() = default;

  virtual int Count() const = 0;
  // Entry Index, counted from 0 in document order; out of range throws
  // std::out_of_range. The returned entry keeps the document alive.
  virtual IXMLProfileTypePtr Profile(int Index) const = 0;
  IXMLProfileTypePtr operator[](int Index) const { return Profile(Index); }
  // "MaxID" as a whole decimal number; absent, empty or anything else throws.
  virtual int MaxID() const = 0;
  virtual void SetMaxID(int Value) = 0;
  // Appends a "Profile" element without attributes after the root's last
  // child and returns it.
  virtual IXMLProfileTypePtr Add() = 0;
  // Removes entry Index; the later entries move up by one. Out of range
  // throws std::out_of_range.
  virtual void Delete(int Index) = 0;

  // The whole document as the bytes of a UTF-8 file: the declaration (if the
  // document has one; any "encoding" in it is made to say UTF-8), the root
  // with "MaxID" first and its children in order, entry attributes in the
  // order "ID", "filename", "title", then any others by name. Throws if the
  // document holds text XML cannot carry.
  virtual QByteArray XML() const = 0;
};
using IXMLProfileSettingsTypePtr = std::shared_ptr<IXMLProfileSettingsType>;

// How a list file is read and written. Auto takes the direct route for a
// file of this program's own shape and the general one for anything else;
// General always goes through QXmlStreamReader and QXmlStreamWriter. Both
// give the same document and the same bytes: tests hold them side by side,
// and DirectOnly (the direct route alone: Parse gives nullptr and XML an
// empty array where it does not apply) shows them which files take it.
enum class TListCodec { Auto, General, DirectOnly };

// A node of a list file that is not an entry, nor an entry's own attribute,
// kept as read: an element with its attributes and children, text, CDATA, a
// comment, a processing instruction or an entity reference.
struct TXmlNode {
  enum TKind : std::uint8_t { Element, Text, CData, Comment, Instruction, EntityReference };
  TKind Kind = Element;
  QString Name;  // the tag, the instruction's target, the entity's name
  QString Value; // the text, the comment, the instruction's data
  std::vector<std::pair<QString, QString>> Attributes;
  std::vector<TXmlNode> Children;
};

// The document of one list file.
class TXMLProfileDocument {
public:
  explicit TXMLProfileDocument(QString FileName);

  // Parses the bytes of a list file (any encoding the XML parser accepts);
  // FileName only names the file in errors. Throws (TListFileFault::Broken)
  // when the bytes are not well-formed XML, the root is not
  // "ProfileSettings", or elements nest deeper than kMaxListDepth. The depth
  // is checked as the file is read, so no tree of any depth is ever built,
  // and a file too deep is refused as that even where it breaks later.
  static std::shared_ptr<TXMLProfileDocument> Parse(const QByteArray &Data, const QString &FileName,
                                                    TListCodec Codec = TListCodec::Auto);
  // The declaration with version "1.0" and nothing else, and an empty root.
  static std::shared_ptr<TXMLProfileDocument> New(const QString &FileName);

  const QString &FileName() const { return FFileName; }

  // Entries by position, as the bindings read and write them; a position
  // out of range throws std::out_of_range.
  int Count() const { return int(FInfo.size()); }
  int ID(int Index) const;
  void SetID(int Index, int Value);
  QString Filename(int Index) const;
  void SetFilename(int Index, const QString &Value);
  QString Title(int Index) const;
  void SetTitle(int Index, const QString &Value);
  int MaxID() const;
  void SetMaxID(int Value);
  // Appends an entry without attributes; returns its position.
  int Add();
  void Delete(int Index);
  // Each entry keeps its key from its creation to its deletion; the position
  // of a key, -1 once deleted.
  std::uint32_t Key(int Index) const;
  int IndexOfKey(std::uint32_t Key, int Hint) const;

  // Every entry's Filename and Title, in order, as those members read them.
  lists::TListRows Entries() const;
  // Appends row Row of Rows as an entry with the given ID, the path as
  // "filename" and the title, unless empty, as "title": what AddProfile does
  // after its checks. Text a list file can't hold throws (Refused) and adds
  // nothing.
  void AppendEntry(int ID, const lists::TListRows &Rows, int Row);

  // The file's bytes (IXMLProfileSettingsType::XML).
  QByteArray XML(TListCodec Codec = TListCodec::Auto) const;

  // Why entry Index or the root is named in an error.
  QString Describe(int Index) const;

private:
  friend class TListReader;
  friend class TListBuilder;
  friend class TListWriter;

  enum TIDState : std::uint8_t { NoID, NumberID, TextID };
  struct TEntryInfo {
    std::uint32_t Key = 0;
    std::int32_t ID = 0;
    std::uint32_t Extra = 0; // 1 + index into FExtras, 0 for none
    TIDState IDState = NoID;
  };
  // What few entries have: an ID that is not a plain number, other
  // attributes (the bytes of a name among them), content.
  struct TEntryExtra {
    QString IDText;
    std::vector<std::pair<QString, QString>> Attributes;
    std::vector<TXmlNode> Children;
  };
  struct TAnchoredNode {
    int Before = 0; // the entry this node stands before; Count() for after the last
    TXmlNode Node;
  };
  struct TDocType {
    QString Name, PublicId, SystemId, InternalSubset;
  };

  void CheckIndex(int Index) const;
  TEntryExtra &ExtraOf(int Index);
  const TEntryExtra *ExtraOf(int Index) const;
  const QString *EntryAttribute(int Index, const QString &Name) const;
  void SetEntryAttribute(int Index, const QString &Name, const QString *Value);
  QString ReadText(int Index, bool Title) const;
  void WriteText(int Index, bool Title, const QString &Value);
  int ReadInteger(const QString *Text, const QString &Name, const QString &Subject) const;
  bool IsPlain() const;

  QString FFileName;
  // The declaration's pseudo-attributes as read ("version='1.0' ..."), if any.
  std::optional<QString> FDeclaration;
  std::optional<TDocType> FDocType;
  std::vector<TXmlNode> FBeforeRoot, FAfterRoot;
  std::vector<std::pair<QString, QString>> FRootAttributes;
  std::vector<TAnchoredNode> FRootNodes; // in document order
  // Entry i: its "filename" and "title" in FTexts row i, the rest in FInfo[i].
  lists::TListRows FTexts;
  std::vector<TEntryInfo> FInfo;
  std::vector<TEntryExtra> FExtras;
  std::uint32_t FNextKey = 0;
};

class TXMLProfileType : public IXMLProfileType {
public:
  TXMLProfileType(std::shared_ptr<TXMLProfileDocument> Document, int Index);

  int ID() const override;
  void SetID(int Value) override;
  QString Filename() const override;
  void SetFilename(const QString &Value) override;
  QString Title() const override;
  void SetTitle(const QString &Value) override;

private:
  int Index() const;
  std::shared_ptr<TXMLProfileDocument> FDocument;
  std::uint32_t FKey;
  mutable int FHint;
};

class TXMLProfileSettingsType : public IXMLProfileSettingsType {
public:
  explicit TXMLProfileSettingsType(std::shared_ptr<TXMLProfileDocument> Document);

  int Count() const override;
  IXMLProfileTypePtr Profile(int Index) const override;
  int MaxID() const override;
  void SetMaxID(int Value) override;
  IXMLProfileTypePtr Add() override;
  void Delete(int Index) override;
  QByteArray XML() const override;

  const std::shared_ptr<TXMLProfileDocument> &Document() const { return FDocument; }

private:
  std::shared_ptr<TXMLProfileDocument> FDocument;
};

// Why Value can't be stored in a list file (a character XML can't carry that
// is not an escaped byte of a file name), or an empty text when it can.
QString ListTextFault(const QString &Value);
// Throws EListFileError (TListFileFault::Refused) naming the attribute
// Name of FileName when ListTextFault(Value) is not empty.
void CheckListText(const QString &FileName, const QString &Name, const QString &Value);
// Value fit to quote in a message: what a list file can't carry as U+FFFD.
QString PrintableListText(const QString &Value);

// TXMLProfileDocument::Parse bound as the root.
IXMLProfileSettingsTypePtr LoadProfileSettings(const QByteArray &Data, const QString &FileName);
// TXMLProfileDocument::New bound as the root.
IXMLProfileSettingsTypePtr NewProfileSettings(const QString &FileName);
