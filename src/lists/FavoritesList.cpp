#include "FavoritesList.h"

#include "ListFileIO.h"
#include "ListFileManager.h"

namespace lists {

TSaveFavorite SaveFavorites(const QString &FileName, const QString &Path, const QString &Title) {
  tXMLInfoMgr mgr(FileName);
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  TSaveFavorite result;
  bool taken = false;
  for (int i = 0, n = root->Count(); i < n && !taken; ++i)
    taken = root->Profile(i)->Title() == Title;
  if (!taken) {
    mgr.AddProfile(Path, Title, false);
    result.Added = true;
    result.First = root->Count() == 1;
  }
  mgr.Save();
  return result;
}

std::optional<std::vector<TListEntry>> LoadFavorites(const QString &FileName) {
  if (!ListFileExists(FileName))
    return std::nullopt;
  tXMLInfoMgr mgr(FileName);
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  std::vector<TListEntry> entries;
  for (int i = 0, n = root->Count(); i < n; ++i) {
    const IXMLProfileTypePtr p = root->Profile(i);
    entries.push_back({p->Filename(), p->Title()});
    p->SetID(i);
  }
  if (!entries.empty()) {
    root->SetMaxID(root->Count() - 1);
    mgr.Save();
  }
  return entries;
}

std::vector<TFavoriteRow> ReadFavorites(const QString &FileName) {
  std::vector<TFavoriteRow> rows;
  if (!ListFileExists(FileName))
    return rows;
  tXMLInfoMgr mgr(FileName);
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  for (int i = 0, n = root->Count(); i < n; ++i) {
    const IXMLProfileTypePtr p = root->Profile(i);
    rows.push_back({p->Title(), p->Filename(), p->ID()});
  }
  return rows;
}

void RebuildFavorites(const QString &FileName, const std::vector<TListEntry> &Rows) {
  // Every row is kept, two with one path under two names too; the dialog's
  // rows came from the file, so what is replaced must have been a list.
  ReplaceListFile(FileName, TListRows(Rows), false);
}

} // namespace lists
