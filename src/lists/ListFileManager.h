#pragma once

// The short-lived manager of one profile list file. Every use of a list is
// one transaction:
//
//   tXMLInfoMgr mgr(path);             // reads the file, or creates it at once
//   mgr.AddProfile(target, title, true);
//   mgr.Root()->SetMaxID(mgr.Root()->Count() - 1); // where the caller renumbers
//   mgr.Save();                        // only Save and construction touch the file
//   // destruction drops unsaved changes
//
// Failures throw EListFileError (ListFileXml.h): the text names the file and the
// cause. Nothing that fails leaves a half-written or truncated list behind.

#include "ListFileXml.h"
#include "ListFiles.h"

#include <QString>

class tXMLInfoMgr {
public:
  // Reads the list file at FileName. Where no file exists, makes a document
  // with the declaration and an empty "ProfileSettings" root and writes it at
  // once. Throws when the existing file can't be read or isn't a list file
  // (ReadListFile and LoadProfileSettings say what is refused), or when the
  // new one can't be written. A file that is refused is never written.
  explicit tXMLInfoMgr(const QString &FileName);
  // A new, empty list that replaces FileName only when saved: a rewrite never
  // passes through a moment with no list on disk. Reads and writes nothing.
  struct TReplace {};
  tXMLInfoMgr(const QString &FileName, TReplace);
  ~tXMLInfoMgr();
  tXMLInfoMgr(const tXMLInfoMgr &) = delete;
  tXMLInfoMgr &operator=(const tXMLInfoMgr &) = delete;

  const QString &FileName() const { return FFileName; }
  const IXMLProfileSettingsTypePtr &Root() const { return FRoot; }
  // The document behind Root, for what goes over every entry at once.
  TXMLProfileDocument &Document() const { return *FDocument; }

  // Appends an entry (Path, and Title when it isn't empty) unless
  // CheckDuplicates finds an entry whose "filename" is exactly Path. The new
  // entry's "ID" is one more than "MaxID", or 0 when the list was empty.
  // True when an entry was appended. Does not save. A Path or Title that a
  // list file can't hold (CheckListText) throws before anything changes.
  bool AddProfile(const QString &Path, const QString &Title, bool CheckDuplicates);
  // Removes entry Index when 0 <= Index < Count; anything else does nothing.
  // "MaxID" and the other IDs stay. Does not save.
  void DeleteProfile(int Index);
  // Writes the whole document over the file: into a temporary file in the
  // same directory first, flushed to the disk, which then replaces the old
  // file in one rename (WriteListFile).
  void Save();

private:
  QString FFileName;
  std::shared_ptr<TXMLProfileDocument> FDocument;
  IXMLProfileSettingsTypePtr FRoot;
};

// Whether "MaxID" (or an entry's "ID") reads as Value; false when it is
// absent or not a number, which a renumbering then sets.
bool HasMaxID(const IXMLProfileSettingsType &Root, int Value);
bool HasID(const IXMLProfileType &Entry, int Value);

// Rewrites a list file whole from rows, in order, with IDs 0, 1, ... and
// "MaxID" the number of rows less one; no rows leaves no file. With
// SkipRepeatedPaths a second row for a path already written is left out. A
// file that is there but is not a list is never replaced: the rows given were
// not read from it (throws EListFileError, the file as it was).
void ReplaceListFile(const QString &FileName, const lists::TListRows &Rows, bool SkipRepeatedPaths);
