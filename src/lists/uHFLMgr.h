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
// Failures throw EListFileError, whose text names the file and the cause.

#include <QByteArray>
#include <QDomElement>
#include <QString>

#include <memory>
#include <stdexcept>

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
  // order "ID", "filename", "title". Throws if the document holds text XML
  // cannot carry.
  virtual QByteArray XML() const = 0;
};
using IXMLProfileSettingsTypePtr = std::shared_ptr<IXMLProfileSettingsType>;

class TXMLProfileDocument;

class TXMLProfileType : public IXMLProfileType {
public:
  TXMLProfileType(std::shared_ptr<TXMLProfileDocument> Document, QDomElement Element);

  int ID() const override;
  void SetID(int Value) override;
  QString Filename() const override;
  void SetFilename(const QString &Value) override;
  QString Title() const override;
  void SetTitle(const QString &Value) override;

private:
  std::shared_ptr<TXMLProfileDocument> FDocument;
  QDomElement FElement;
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

// Parses the bytes of a list file (any encoding the XML parser accepts).
// FileName only names the file in errors. Throws (TListFileFault::Broken)
// when the bytes are not well-formed XML, the root is not "ProfileSettings",
// or elements nest deeper than kMaxListDepth; the depth is checked first, by
// a scan that stops at the first element too deep, so no tree of any depth
// is ever built.
IXMLProfileSettingsTypePtr LoadProfileSettings(const QByteArray &Data, const QString &FileName);

// A new document: the declaration with version "1.0" and nothing else, and
// an empty "ProfileSettings" root.
IXMLProfileSettingsTypePtr NewProfileSettings(const QString &FileName);
