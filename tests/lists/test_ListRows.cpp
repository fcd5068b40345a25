#include "ListRows.h"

#include "PathBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lists::TListRows;
using lists::TPathSet;

// Paths and titles in every form the rows store: Latin-1 and wider text,
// surrogate pairs, escaped bytes of names that are not text, titles that end
// their path (shared) and titles that do not, empty and long texts.
struct Row {
  const char *Name;
  QString Path;
  QString Title;
};

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"ASCII, title the file name", "/v/a.flv", "a.flv"},
      {"Latin-1", QString::fromUtf8("/v/caf\u00e9 \u00ff.flv"), QString::fromUtf8("\u00ff.flv")},
      {"wide path, Latin-1 title at its end", QString::fromUtf8("/\u89c6\u9891/b.flv"), "b.flv"},
      {"wide title not at the end", "/v/c.flv", QString::fromUtf8("\u89c6\u9891")},
      {"surrogate pairs", QString::fromUtf8("/v/\U0001F3AC.flv"),
       QString::fromUtf8("\U0001F3AC.flv")},
      {"escaped bytes", desktop::PathFromBytes("/v/caf\xE9.flv"),
       desktop::PathFromBytes("caf\xE9.flv")},
      {"title longer than the path", "/a", "/a is longer"},
      {"title the whole path", "/v/whole.flv", "/v/whole.flv"},
      {"empty title", "/v/d.flv", ""},
      {"empty path", "", "t"},
      {"long texts", QString(100000, u'p') + QString::fromUtf8("\u0100"), QString(70000, u't')},
      {"odd length before a wide text", "/odd", QString::fromUtf8("\u0101\u0102")},
  };
  return rows;
}

void ExpectRows(const TListRows &Got, const std::vector<Row> &Expected) {
  ASSERT_EQ(Got.Count(), int(Expected.size()));
  for (int i = 0; i < Got.Count(); ++i) {
    SCOPED_TRACE(Expected[size_t(i)].Name);
    // Exact UTF-16, not a comparison that might fold anything.
    EXPECT_EQ(Got.Path(i).toStdU16String(), Expected[size_t(i)].Path.toStdU16String());
    EXPECT_EQ(Got.Title(i).toStdU16String(), Expected[size_t(i)].Title.toStdU16String());
    EXPECT_TRUE(Got.PathEquals(i, Expected[size_t(i)].Path));
    EXPECT_EQ(Got.PathHash(i), TListRows::HashText(Expected[size_t(i)].Path));
  }
}

TEST(ListRows, EveryKindOfTextReadsBackExactly) {
  TListRows rows;
  for (const Row &r : Rows())
    rows.Append(r.Path, r.Title);
  ExpectRows(rows, Rows());
  // Added from another set of rows, the texts are the same again.
  TListRows copied;
  for (int i = 0; i < rows.Count(); ++i)
    copied.AppendRow(rows, i);
  ExpectRows(copied, Rows());
  EXPECT_EQ(copied, rows);
}

TEST(ListRows, AbsentTextsReadAsNullAndEqualEmptyOnes) {
  TListRows rows;
  rows.Append(TListRows::TTextIn{}, TListRows::TTextIn{});
  rows.Append(QStringView(u"/a"), QStringView(u""));
  EXPECT_FALSE(rows.HasPath(0));
  EXPECT_FALSE(rows.HasTitle(0));
  EXPECT_TRUE(rows.Path(0).isNull());
  EXPECT_TRUE(rows.HasTitle(1));
  EXPECT_TRUE(rows.Title(1).isEmpty());
  TListRows same;
  same.Append(QStringView(u""), QStringView(u""));
  same.Append(TListRows::TTextIn::Of(u"/a"), TListRows::TTextIn{});
  EXPECT_EQ(rows, same);
  TListRows other;
  other.Append(QStringView(u""), QStringView(u""));
  other.Append(QStringView(u"/b"), QStringView(u""));
  EXPECT_FALSE(rows == other);
}

// A title that ends its path takes no room; the text of a million playlist
// rows is what their paths hold.
TEST(ListRows, ATitleThatEndsItsPathSharesItsText) {
  TListRows shared, own;
  for (int i = 0; i < 20000; ++i) {
    const QString path = QStringLiteral("/home/user/Videos/Series %1/Episode %1.flv").arg(i);
    shared.Append(path, path.mid(path.lastIndexOf(u'/') + 1));
    own.Append(path, QStringLiteral("Title %1 of its own, as long as a path").arg(i));
  }
  EXPECT_LT(shared.BlockBytes(), own.BlockBytes() * 3 / 4);
  EXPECT_LT(shared.BlockBytes(), 20000u * 60u);
}

// A copy shares the written text, and neither sees what the other does next.
TEST(ListRows, CopiesShareTextButNotChanges) {
  TListRows original;
  for (const Row &r : Rows())
    original.Append(r.Path, r.Title);
  TListRows copy = original;
  copy.Append(QStringView(u"/copy/only.flv"), QStringView(u"only.flv"));
  original.Append(QStringView(u"/original/only.flv"), QStringView(u"x"));
  copy.Delete(0);
  copy.Exchange(0, 1);
  const QString replaced = QStringLiteral("/replaced");
  copy.SetPath(2, &replaced);

  std::vector<Row> expected = Rows();
  expected.push_back({"original's own", "/original/only.flv", "x"});
  ExpectRows(original, expected);
  EXPECT_EQ(copy.Path(0), Rows()[2].Path);
  EXPECT_EQ(copy.Path(1), Rows()[1].Path);
  EXPECT_EQ(copy.Path(2), replaced);
  EXPECT_EQ(copy.Title(2), Rows()[3].Title) << "the title stays when the path is replaced";
  EXPECT_EQ(copy.Path(copy.Count() - 1), QStringLiteral("/copy/only.flv"));
}

// Deleting most of a large list gives the text back, and what is left still
// reads right.
TEST(ListRows, DeletedTextIsGivenBack) {
  TListRows rows;
  const QString filler(400, u'f');
  for (int i = 0; i < 100000; ++i)
    rows.Append(QStringLiteral("/v/%1/").arg(i) + filler, QStringLiteral("t%1").arg(i));
  const std::uint64_t before = rows.BlockBytes();
  for (int i = rows.Count() - 1; i >= 0; --i)
    if (i % 10 != 3)
      rows.Delete(i);
  ASSERT_EQ(rows.Count(), 10000);
  EXPECT_LT(rows.BlockBytes(), before / 4);
  for (int i = 0; i < rows.Count(); ++i) {
    ASSERT_EQ(rows.Path(i), QStringLiteral("/v/%1/").arg(i * 10 + 3) + filler);
    ASSERT_EQ(rows.Title(i), QStringLiteral("t%1").arg(i * 10 + 3));
  }
}

TEST(PathSet, FindsExactTextWhateverTheStorage) {
  TListRows rows;
  rows.Append(QString::fromUtf8("/\u89c6/a.flv"), QStringLiteral("a.flv"));
  rows.Append(QStringLiteral("a.flv"), QString());
  rows.Append(QStringLiteral("/v/A.flv"), QString());
  rows.Append(QString::fromUtf8("/\u89c6/a.flv"), QString()); // the first again
  TPathSet set(rows);
  EXPECT_TRUE(set.Insert(0));
  EXPECT_TRUE(set.Insert(1));
  EXPECT_TRUE(set.Insert(2));
  EXPECT_FALSE(set.Insert(3));
  EXPECT_TRUE(set.Contains(QString::fromUtf8("/\u89c6/a.flv")));
  EXPECT_TRUE(set.Contains(u"a.flv"));
  EXPECT_FALSE(set.Contains(u"/v/a.flv")) << "letter case counts";
  EXPECT_FALSE(set.Contains(u"a.fl"));
  EXPECT_FALSE(set.Contains(u""));

  // The title stored as the end of a wide path is the same text as a
  // Latin-1 one: a set over titles-turned-paths finds it.
  TListRows titles;
  titles.Append(rows.Title(0), QString());
  EXPECT_TRUE(titles.PathsEqual(0, rows, 1));
}

TEST(PathSet, StaysRightAsItGrows) {
  TListRows rows;
  for (int i = 0; i < 50000; ++i)
    rows.Append(QStringLiteral("/v/%1.flv").arg(i % 30000), QString());
  TPathSet grown(rows);
  int added = 0;
  for (int i = 0; i < rows.Count(); ++i)
    added += grown.Insert(i);
  EXPECT_EQ(added, 30000);
  for (int i = 0; i < 30000; i += 997)
    EXPECT_TRUE(grown.Contains(QStringLiteral("/v/%1.flv").arg(i)));
  EXPECT_FALSE(grown.Contains(u"/v/30000.flv"));
}

} // namespace
