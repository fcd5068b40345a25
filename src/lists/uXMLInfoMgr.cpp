#include "uXMLInfoMgr.h"

#include "ListFileIO.h"

#include <StreamUrl.h>

#include <QSet>

#include <limits>

tXMLInfoMgr::tXMLInfoMgr(const QString &FileName) : FFileName(FileName) {
  if (const std::optional<QByteArray> data = lists::ReadListFile(FFileName)) {
    FRoot = LoadProfileSettings(*data, FFileName);
  } else {
    FRoot = NewProfileSettings(FFileName);
    Save();
  }
}

tXMLInfoMgr::tXMLInfoMgr(const QString &FileName, TReplace)
    : FFileName(FileName), FRoot(NewProfileSettings(FileName)) {}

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

void ReplaceListFile(const QString &FileName, const std::vector<lists::TListEntry> &Rows,
                     bool SkipRepeatedPaths) {
  if (const std::optional<QByteArray> old = lists::ReadListFile(FileName))
    LoadProfileSettings(*old, FileName);
  if (Rows.empty()) {
    lists::RemoveListFile(FileName);
    return;
  }
  tXMLInfoMgr mgr(FileName, tXMLInfoMgr::TReplace{});
  QSet<QString> written;
  for (const lists::TListEntry &row : Rows) {
    if (SkipRepeatedPaths && written.contains(row.Path))
      continue;
    mgr.AddProfile(row.Path, row.Title, false);
    written.insert(row.Path);
  }
  mgr.Root()->SetMaxID(int(Rows.size()) - 1);
  mgr.Save();
}
