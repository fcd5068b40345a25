// Moving rows of the Organize Favorites list.

#include "FavoritesRowMoves.h"

#include <gtest/gtest.h>

namespace {

using lists::tSortCol;
using lists::TSortRow;

// Rows named by letters; upper case is selected.
std::vector<TSortRow> Rows(const char *Text) {
  std::vector<TSortRow> rows;
  for (const char *c = Text; *c; ++c) {
    const QChar name = QChar::fromLatin1(*c).toLower();
    rows.push_back({QString(name), QStringLiteral("/v/") + name, QString(), QChar(*c).isUpper()});
  }
  return rows;
}

std::string Letters(const std::vector<TSortRow> &Rows) {
  std::string s;
  for (const TSortRow &r : Rows)
    s += r.Selected ? char(std::toupper(r.Caption.toLatin1()[0])) : r.Caption.toLatin1()[0];
  return s;
}

TEST(SortCol, MoveItemByKeepsRowsInsideTheList) {
  struct Case {
    const char *Before;
    int Item, Offset;
    const char *After;
    int Result;
  } cases[] = {
      {"abcd", 2, -1, "aCbd", 1},  // the moved row becomes selected
      {"abcd", 0, 3, "bcdA", 3},   //
      {"abcd", 0, -1, "abcd", -1}, // would leave the list
      {"abcd", 3, 1, "abcd", -1},  //
      {"aBcd", 3, -3, "DaBc", 0},  // the others keep their selection
      {"abcd", 1, 0, "aBcd", 1},   // in place, and selected
  };
  for (const Case &c : cases) {
    auto rows = Rows(c.Before);
    EXPECT_EQ(tSortCol::MoveItemBy(rows, c.Item, c.Offset), c.Result) << c.Before;
    EXPECT_EQ(Letters(rows), c.After) << c.Before << " " << c.Item << " by " << c.Offset;
  }
  auto rows = Rows("abc");
  EXPECT_EQ(tSortCol::MoveItem(rows, 1, true), 0);
  EXPECT_EQ(tSortCol::MoveItem(rows, 0, false), 1);
  EXPECT_EQ(rows[1].Path, QStringLiteral("/v/b"));
}

TEST(SortCol, SelectedRowsMoveOnePlaceAndPassOneThatCannot) {
  struct Case {
    const char *Before;
    bool Up;
    const char *After;
  } cases[] = {
      {"AbCd", true, "ACbd"},  // the first can't move; the third goes to second place
      {"ABcd", true, "BAcd"},  // the second passes the first that stays
      {"aBcD", false, "acBD"}, // down from the bottom
      {"abcd", true, "abcd"},  // nothing selected
  };
  for (const Case &c : cases) {
    auto rows = Rows(c.Before);
    tSortCol::MoveSelected(rows, c.Up);
    EXPECT_EQ(Letters(rows), c.After) << c.Before << (c.Up ? " up" : " down");
  }
}

TEST(SortCol, ADroppedBlockStartsOrEndsAtTheDropRow) {
  struct Case {
    const char *Before;
    int Target;
    const char *After;
  } cases[] = {
      {"abCDef", 0, "CDabef"}, // above: the block begins at the drop row
      {"abCDef", 5, "abefCD"}, // below: it ends there
      {"abCDef", 2, "abCDef"}, // on its own first row
      {"AbcDef", 4, "bAceDf"}, // scattered rows each move by the last one's offset
      // Dropped inside their own span the rows move up, into places the walk
      // from the bottom has still to visit: each still moves once.
      {"AbcdeF", 4, "AbcdFe"},
      {"abCdEF", 3, "CabEFd"},
      {"abcdef", 3, "abcdef"}, // nothing selected
  };
  for (const Case &c : cases) {
    auto rows = Rows(c.Before);
    tSortCol::DropSelected(rows, c.Target);
    EXPECT_EQ(Letters(rows), c.After) << c.Before << " on " << c.Target;
  }
}

TEST(SortCol, RenameClashIsExactTextAgainstOtherRows) {
  const auto rows = Rows("abc");
  EXPECT_TRUE(lists::NameTakenByAnotherRow(rows, 0, "b"));
  EXPECT_FALSE(lists::NameTakenByAnotherRow(rows, 1, "b")) << "its own name";
  EXPECT_FALSE(lists::NameTakenByAnotherRow(rows, 0, "B"));
  EXPECT_FALSE(lists::NameTakenByAnotherRow(rows, 0, ""));
}

} // namespace
