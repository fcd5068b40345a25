#include "PlayListModel.h"

namespace app {

void TPlayListModel::Append(const lists::TPlayListEntry &Entry) {
  FPaths.append(Entry.Path);
  FTitles.append(Entry.Title);
}

void TPlayListModel::Clear() {
  FPaths.clear();
  FTitles.clear();
  FPlaying = -1;
}

void TPlayListModel::Exchange(int Index1, int Index2) {
  FPaths.swapItemsAt(Index1, Index2);
  FTitles.swapItemsAt(Index1, Index2);
  if (FPlaying == Index1)
    FPlaying = Index2;
  else if (FPlaying == Index2)
    FPlaying = Index1;
}

void TPlayListModel::Delete(int Index) {
  FPaths.removeAt(Index);
  FTitles.removeAt(Index);
  if (FPlaying == Index)
    FPlaying = -1;
  else if (FPlaying > Index)
    --FPlaying;
}

std::vector<lists::TPlayListEntry> TPlayListModel::Rows() const {
  std::vector<lists::TPlayListEntry> rows;
  rows.reserve(size_t(Count()));
  for (int i = 0; i < Count(); ++i)
    rows.push_back({FPaths[i], FTitles[i]});
  return rows;
}

} // namespace app
