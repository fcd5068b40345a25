#pragma once

// Moving rows of the Organize Favorites list, as pure functions over the
// rows, so the dialog's list view only shows what these decide.

#include <QString>

#include <vector>

namespace lists {

// One row: the name shown, the path and the ID beside it, and whether it is
// selected.
struct TSortRow {
  QString Caption;
  QString Path;
  QString ID;
  bool Selected = false;
  bool operator==(const TSortRow &) const = default;
};

struct tSortCol {
  // Moves row Item by Offset places; a move that would leave the list does
  // nothing. The moved row is selected, the others keep their selection.
  // Returns the row's new index, or -1 when nothing moved.
  static int MoveItemBy(std::vector<TSortRow> &Rows, int Item, int Offset);
  static int MoveItem(std::vector<TSortRow> &Rows, int Item, bool Up) {
    return MoveItemBy(Rows, Item, Up ? -1 : 1);
  }

  // Every selected row one place up (from the top) or down (from the
  // bottom); a selected row that can't move stays and the ones behind it
  // pass it.
  static void MoveSelected(std::vector<TSortRow> &Rows, bool Up);

  // The selected rows dropped on row Target: dropped at or above the first
  // selected row, they move so that the first begins at Target; below it, so
  // that the last ends at Target. Rows that would leave the list stay.
  static void DropSelected(std::vector<TSortRow> &Rows, int Target);
};

// Whether renaming row Item to Name clashes with another row's name (exact
// text, letter case counts).
bool NameTakenByAnotherRow(const std::vector<TSortRow> &Rows, int Item, const QString &Name);

} // namespace lists
