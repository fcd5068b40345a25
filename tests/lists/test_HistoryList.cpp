// The history's entries without a menu: the list the File menu shows.

#include "HistoryList.h"
#include "ListFileTestUtil.h"
#include "PathBytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using listtest::History;
using listtest::ParseList;
using listtest::ReadBytes;

namespace {

QStringList Paths(const lists::THistoryList &List) {
  QStringList paths;
  for (const lists::TListEntry &e : List.Entries()) {
    EXPECT_TRUE(e.Title.isEmpty());
    paths << e.Path;
  }
  return paths;
}

class HistoryListTest : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QString::fromLatin1(lists::kHistoryFileName));
};

// The list follows the file through a run and a restart, oldest first.
TEST_F(HistoryListTest, KeepsTheEntriesInMenuOrderThroughARunAndARestart) {
  lists::THistoryList list;
  EXPECT_FALSE(list.Load(File)) << "a missing history is no file";
  QStringList expected;
  for (const char *name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    const auto r = list.Record(File, QString::fromLatin1(name));
    EXPECT_TRUE(r.Added);
    EXPECT_FALSE(r.DroppedOldest);
    expected << QString::fromLatin1(name);
  }
  const auto again = list.Record(File, "b");
  EXPECT_FALSE(again.Added);
  EXPECT_EQ(Paths(list), expected);
  const auto ninth = list.Record(File, "j");
  EXPECT_TRUE(ninth.Added);
  EXPECT_TRUE(ninth.DroppedOldest);
  expected.removeFirst();
  expected << "j";
  EXPECT_EQ(Paths(list), expected);

  lists::THistoryList restarted;
  EXPECT_TRUE(restarted.Load(File));
  expected.removeFirst(); // seven at a start, not eight
  EXPECT_EQ(Paths(restarted), expected);
  EXPECT_EQ(ParseList(ReadBytes(File)),
            History(6, {{1, "c"}, {2, "d"}, {3, "e"}, {4, "f"}, {5, "g"}, {6, "h"}, {7, "j"}}));

  restarted.Clear(File);
  EXPECT_TRUE(restarted.Entries().empty());
  EXPECT_FALSE(QFile::exists(File));
}

// A list that was never loaded never drops the entry it just took, even
// when the file it records into is full.
TEST_F(HistoryListTest, AnUnloadedListKeepsWhatItRecords) {
  lists::THistoryList first;
  for (int i = 0; i < 8; ++i)
    first.Record(File, QString::number(i));
  lists::THistoryList fresh;
  const auto r = fresh.Record(File, "new");
  EXPECT_TRUE(r.Added);
  EXPECT_FALSE(r.DroppedOldest);
  EXPECT_EQ(Paths(fresh), QStringList{"new"});
  EXPECT_EQ(ParseList(ReadBytes(File)).Entries.size(), 8u);
}

TEST_F(HistoryListTest, NamesThatAreNotTextSurviveARestart) {
  const QString latin1 = desktop::PathFromBytes("/films/caf\xE9.flv");
  const QString gbk = desktop::PathFromBytes("/films/\xCA\xD3\xC6\xB5.flv");
  lists::THistoryList list;
  list.Record(File, latin1);
  list.Record(File, gbk);
  EXPECT_FALSE(list.Record(File, latin1).Added) << "the same bytes are the same entry";
  lists::THistoryList restarted;
  restarted.Load(File);
  EXPECT_EQ(Paths(restarted), (QStringList{latin1, gbk}));
  EXPECT_EQ(desktop::PathToBytes(restarted.Entries()[1].Path),
            QByteArray("/films/\xCA\xD3\xC6\xB5.flv"));
}

} // namespace
