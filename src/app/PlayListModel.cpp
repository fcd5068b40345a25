#include "PlayListModel.h"

namespace app {

QStringList TPlayListPaths::List() const {
  QStringList out;
  out.reserve(size());
  for (int i = 0; i < FRows.Count(); ++i)
    out.append(FRows.Path(i));
  return out;
}

bool TPlayListPaths::operator==(const QStringList &Other) const {
  if (Other.size() != size())
    return false;
  for (int i = 0; i < FRows.Count(); ++i)
    if (!FRows.PathEquals(i, Other[i]))
      return false;
  return true;
}

void TPlayListModel::Append(const lists::TPlayListEntry &Entry) {
  FRows.Append(Entry);
}

void TPlayListModel::Append(const lists::TListRows &Rows) {
  if (FRows.IsEmpty()) {
    FRows = Rows;
    return;
  }
  FRows.Reserve(FRows.Count() + Rows.Count());
  for (int i = 0; i < Rows.Count(); ++i)
    FRows.AppendRow(Rows, i);
}

void TPlayListModel::Clear() {
  FRows.Clear();
  FPlaying = -1;
}

void TPlayListModel::Exchange(int Index1, int Index2) {
  FRows.Exchange(Index1, Index2);
  if (FPlaying == Index1)
    FPlaying = Index2;
  else if (FPlaying == Index2)
    FPlaying = Index1;
}

void TPlayListModel::Delete(int Index) {
  FRows.Delete(Index);
  if (FPlaying == Index)
    FPlaying = -1;
  else if (FPlaying > Index)
    --FPlaying;
}

} // namespace app
