#include "uSortCol.h"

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
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    if (Rows[size_t(i)].Selected) {
      if (first < 0)
        first = i;
      last = i;
    }
  }
  if (first < 0)
    return;
  if (Target <= first) {
    for (int i = 0; i < n; ++i)
      if (Rows[size_t(i)].Selected)
        MoveItemBy(Rows, i, Target - first);
  } else {
    for (int i = n - 1; i >= 0; --i)
      if (Rows[size_t(i)].Selected)
        MoveItemBy(Rows, i, Target - last);
  }
}

bool NameTakenByAnotherRow(const std::vector<TSortRow> &Rows, int Item, const QString &Name) {
  for (int i = 0; i < int(Rows.size()); ++i)
    if (i != Item && Rows[size_t(i)].Caption == Name)
      return true;
  return false;
}

} // namespace lists
