#include "ListFileManager.h"

#include "ListFileIO.h"

#include <StreamUrl.h>

#include <limits>

tXMLInfoMgr::tXMLInfoMgr(const QString &FileName) : FFileName(FileName) {
  // The file's bytes are let go as soon as the document is read.
  if (std::optional<QByteArray> data = lists::ReadListFile(FFileName)) {
    FDocument = TXMLProfileDocument::Parse(*data, FFileName);
    data.reset();
    FRoot = std::make_shared<TXMLProfileSettingsType>(FDocument);
  } else {
    FDocument = TXMLProfileDocument::New(FFileName);
    FRoot = std::make_shared<TXMLProfileSettingsType>(FDocument);
    Save();
  }
}

tXMLInfoMgr::tXMLInfoMgr(const QString &FileName, TReplace)
    : FFileName(FileName), FDocument(TXMLProfileDocument::New(FileName)),
      FRoot(std::make_shared<TXMLProfileSettingsType>(FDocument)) {}

tXMLInfoMgr::~tXMLInfoMgr() = default;

bool tXMLInfoMgr::AddProfile(const QString &Path, const QString &Title, bool CheckDuplicates) {
  // Refused before the document changes, so a refused entry leaves no trace.
  CheckListText(FFileName, QStringLiteral("filename"), Path);
  CheckListText(FFileName, QStringLiteral("title"), Title);
  if (CheckDuplicates) {
    for (int i = 0, n = FRoot->Count(); i < n; ++i)
      if (FRoot->Profile(i)->Filename() == Path)
        return false;
  }
  const IXMLProfileTypePtr entry = FRoot->Add();
  if (FRoot->Count() == 1) {
    FRoot->SetMaxID(0);
  } else {
    const int maxID = FRoot->MaxID();
    if (maxID == std::numeric_limits<int>::max())
      throw EListFileError(
          FFileName, QStringLiteral("\"MaxID\" is %1, so no further ID can be given").arg(maxID),
          TListFileFault::Broken);
    FRoot->SetMaxID(maxID + 1);
  }
  entry->SetID(FRoot->MaxID());
  entry->SetFilename(Path);
  if (!Title.isEmpty())
    entry->SetTitle(Title);
  return true;
}

void tXMLInfoMgr::DeleteProfile(int Index) {
  if (Index >= 0 && Index < FRoot->Count())
    FRoot->Delete(Index);
}

void tXMLInfoMgr::Save() {
  // A URL with a password must open again, so the list keeps it whole, and
  // is then no one else's to read.
  bool secret = false;
  for (int i = 0, n = FRoot->Count(); i < n && !secret; ++i)
    secret = desktop::UrlHasPassword(FRoot->Profile(i)->Filename());
  lists::WriteListFile(FFileName, FRoot->XML(), secret);
}

bool HasMaxID(const IXMLProfileSettingsType &Root, int Value) {
  try {
    return Root.MaxID() == Value;
  } catch (const EListFileError &) {
    return false;
  }
}

bool HasID(const IXMLProfileType &Entry, int Value) {
  try {
    return Entry.ID() == Value;
  } catch (const EListFileError &) {
    return false;
  }
}

void ReplaceListFile(const QString &FileName, const lists::TListRows &Rows,
                     bool SkipRepeatedPaths) {
  if (std::optional<QByteArray> old = lists::ReadListFile(FileName))
    TXMLProfileDocument::Parse(*old, FileName);
  if (Rows.IsEmpty()) {
    lists::RemoveListFile(FileName);
    return;
  }
  // What adding the rows one by one to a new list gives: IDs 0, 1, ... for
  // the rows written, every text checked before the file is touched.
  tXMLInfoMgr mgr(FileName, tXMLInfoMgr::TReplace{});
  TXMLProfileDocument &doc = mgr.Document();
  std::optional<lists::TPathSet> written;
  if (SkipRepeatedPaths)
    written.emplace(Rows);
  int id = 0;
  for (int i = 0; i < Rows.Count(); ++i) {
    if (written && !written->Insert(i))
      continue;
    doc.AppendEntry(id++, Rows, i);
  }
  doc.SetMaxID(Rows.Count() - 1);
  mgr.Save();
}
