#include "FavoritesRowMoves.h"

#include <algorithm>
#include <numeric>

namespace lists {

int tSortCol::MoveItemBy(std::vector<TSortRow> &Rows, int Item, int Offset) {
  const int n = int(Rows.size());
  if (Item < 0 || Item >= n)
    return -1;
  if ((Offset <= 0 && Item + Offset < 0) || (Offset > 0 && Item + Offset >= n))
    return -1;
  TSortRow row = Rows[size_t(Item)];
  row.Selected = true;
  Rows.erase(Rows.begin() + Item);
  Rows.insert(Rows.begin() + Item + Offset, row);
  return Item + Offset;
}

void tSortCol::MoveSelected(std::vector<TSortRow> &Rows, bool Up) {
  const int n = int(Rows.size());
  if (Up) {
    for (int i = 0; i < n; ++i)
      if (Rows[size_t(i)].Selected)
        MoveItem(Rows, i, true);
  } else {
    for (int i = n - 1; i >= 0; --i)
      if (Rows[size_t(i)].Selected)
        MoveItem(Rows, i, false);
  }
}

void tSortCol::DropSelected(std::vector<TSortRow> &Rows, int Target) {
  const int n = int(Rows.size());
  std::vector<int> picked; // the selected rows' places, first to last
  for (int i = 0; i < n; ++i)
    if (Rows[size_t(i)].Selected)
      picked.push_back(i);
  if (picked.empty())
    return;
  const int first = picked.front(), last = picked.back();
  const bool above = Target <= first;
  const int offset = above ? Target - first : Target - last;
  if (!above)
    std::reverse(picked.begin(), picked.end());
  // Each selected row moves once. Dropped between the first and the last
  // selected row, the rows move up while the walk goes down, onto places it
  // has still to visit; so the walk follows the rows by where they started,
  // not by the places.
  std::vector<int> origin(static_cast<size_t>(n));
  std::iota(origin.begin(), origin.end(), 0);
  for (const int row : picked) {
    const int at = int(std::find(origin.begin(), origin.end(), row) - origin.begin());
    const int to = MoveItemBy(Rows, at, offset);
    if (to < 0)
      continue;
    origin.erase(origin.begin() + at);
    origin.insert(origin.begin() + to, row);
  }
}

bool NameTakenByAnotherRow(const std::vector<TSortRow> &Rows, int Item, const QString &Name) {
  for (int i = 0; i < int(Rows.size()); ++i)
    if (i != Item && Rows[size_t(i)].Caption == Name)
      return true;
  return false;
}

} // namespace lists
