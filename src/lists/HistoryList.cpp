#include "HistoryList.h"

#include "ListFileIO.h"
#include "ListFileManager.h"

namespace lists {

bool THistoryList::Load(const QString &HistoryFile) {
  if (!ListFileExists(HistoryFile))
    return false;
  tXMLInfoMgr mgr(HistoryFile);
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  if (root->Count() == 0)
    return true;
  // From the last entry up, with Count read afresh: an entry is kept while
  // its position is above Count - 8, which keeps the newest 7 (not 8).
  std::vector<TListEntry> kept;
  bool changed = false;
  for (int i = root->Count() - 1; i >= 0; --i) {
    if (i > root->Count() - kMaxHistoryEntries) {
      const IXMLProfileTypePtr entry = root->Profile(i);
      kept.insert(kept.begin(), {entry->Filename(), QString()});
      changed = changed || !HasID(*entry, i);
      entry->SetID(i);
    } else {
      mgr.DeleteProfile(i);
      changed = true;
    }
  }
  FEntries = std::move(kept);
  // Written back only when the trim or the numbering changed something: a
  // history the user keeps read-only, or formatted by hand, stays as it is.
  if (changed || !HasMaxID(*root, root->Count() - 1)) {
    root->SetMaxID(root->Count() - 1);
    mgr.Save();
  }
  return true;
}

THistoryList::TRecord THistoryList::Record(const QString &FileName, const QString &Path) {
  tXMLInfoMgr mgr(FileName);
  TRecord record;
  record.Added = mgr.AddProfile(Path, QString(), true);
  if (record.Added && mgr.Root()->Count() > kMaxHistoryEntries)
    mgr.DeleteProfile(0);
  mgr.Save();
  if (record.Added) {
    FEntries.push_back({Path, QString()});
    // The list keeps its own bound: had it not been loaded, dropping by the
    // file's count would take the entry just added.
    record.DroppedOldest = FEntries.size() > size_t(kMaxHistoryEntries);
    if (record.DroppedOldest)
      FEntries.erase(FEntries.begin());
  }
  return record;
}

void THistoryList::Clear(const QString &HistoryFile) {
  RemoveListFile(HistoryFile);
  FEntries.clear();
}

} // namespace lists
