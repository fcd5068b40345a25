#include "uPlayList.h"
#include "uXMLInfoMgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using lists::TPlayListEntry;

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PlayListNext, FollowsThePlayedEntryAndWrapsAround) {
  struct Row {
    int playIndex, count, next;
  } rows[] = {
      {2, 3, 0},   // after the last the first
      {0, 3, 1},   // the one after
      {1, 3, 2},   //
      {0, 1, 0},   // a single entry plays again
      {-1, 3, -1}, // nothing played from the list yet
      {-1, 0, -1}, // empty list
      {5, 3, -1},  // beyond the end after deletions
      {3, 3, -1},  //
      {0, 0, -1},  // everything deleted after the first played
  };
  for (const Row &r : rows)
    EXPECT_EQ(lists::NextPlayListIndex(r.playIndex, r.count), r.next)
        << r.playIndex << " of " << r.count;
}

TEST(PlayListDrop, AcceptsExistingFlvFilesInAnyLetterCase) {
  QTemporaryDir dir;
  const auto touch = [&](const QString &name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return dir.filePath(name);
  };
  EXPECT_TRUE(lists::IsPlayListDrop(touch("a.flv")));
  EXPECT_TRUE(lists::IsPlayListDrop(touch("B.FLV")));
  EXPECT_TRUE(lists::IsPlayListDrop(touch("c.Flv")));
  EXPECT_TRUE(lists::IsPlayListDrop(touch("two.dots.flv")));
  EXPECT_FALSE(lists::IsPlayListDrop(touch("d.mp4")));
  EXPECT_FALSE(lists::IsPlayListDrop(touch("e.flv.bak")));
  EXPECT_FALSE(lists::IsPlayListDrop(touch("flv")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.flv"));
  EXPECT_FALSE(lists::IsPlayListDrop(dir.filePath("folder.flv")));
  EXPECT_FALSE(lists::IsPlayListDrop(dir.filePath("missing.flv")));
}

TEST(PlayListFile, ManyAtOnceEndsExactlyLikeOneByOne) {
  QTemporaryDir one, many;
  std::vector<TPlayListEntry> entries;
  for (int i = 0; i < 300; ++i)
    entries.push_back({QStringLiteral("/v/clip %1.flv").arg(i % 250),
                       QStringLiteral("clip %1.flv").arg(i % 250)});
  entries.push_back({QStringLiteral("/v/CLIP 1.flv"), QStringLiteral("CLIP 1.flv")});
  const QString a = one.filePath(lists::kPlayListFileName);
  const QString b = many.filePath(lists::kPlayListFileName);
  std::vector<bool> singly;
  for (const TPlayListEntry &e : entries)
    singly.push_back(lists::AddToPlayListFile(a, {e}).front());
  const std::vector<bool> together = lists::AddToPlayListFile(b, entries);
  EXPECT_EQ(together, singly);
  EXPECT_EQ(std::count(together.begin(), together.end(), true), 251);
  EXPECT_EQ(readAll(a), readAll(b));
  // And a second batch against the existing file refuses what is there.
  EXPECT_EQ(lists::AddToPlayListFile(b, {{"/v/clip 3.flv", "x"}, {"/v/new.flv", "new.flv"}}),
            std::vector<bool>({false, true}));
  tXMLInfoMgr mgr(b);
  EXPECT_EQ(mgr.Root()->Count(), 252);
  EXPECT_EQ(mgr.Root()->Profile(251)->ID(), 251);
}

TEST(PlayListFile, LoadReadsEntriesRenumbersMaxIdAndCreatesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  EXPECT_FALSE(lists::LoadPlayListFile(path).has_value());
  EXPECT_FALSE(QFile::exists(path));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><ProfileSettings MaxID=\"40\">"
            "<Profile ID=\"7\" filename=\"/v/a.flv\" title=\"a.flv\"/>"
            "<Profile ID=\"9\" filename=\"/v/a.flv\" title=\"again\"/></ProfileSettings>");
  }
  const auto entries = lists::LoadPlayListFile(path);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].Path, QStringLiteral("/v/a.flv"));
  EXPECT_EQ((*entries)[1].Title, QStringLiteral("again"));
  tXMLInfoMgr mgr(path);
  EXPECT_EQ(mgr.Root()->MaxID(), 1);
}

TEST(PlayListFile, SaveRewritesFromRowsDroppingRepeatsAndEmptyMeansNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  lists::SavePlayListFile(path,
                          {{"/v/b.flv", "b.flv"}, {"/v/a.flv", "a.flv"}, {"/v/b.flv", "b.flv"}});
  {
    tXMLInfoMgr mgr(path);
    ASSERT_EQ(mgr.Root()->Count(), 2);
    EXPECT_EQ(mgr.Root()->Profile(0)->Filename(), QStringLiteral("/v/b.flv"));
    EXPECT_EQ(mgr.Root()->Profile(1)->ID(), 1);
    EXPECT_EQ(mgr.Root()->Profile(1)->Title(), QStringLiteral("a.flv"));
    EXPECT_EQ(mgr.Root()->MaxID(), 2); // the number of rows less one
  }
  lists::SavePlayListFile(path, {});
  EXPECT_FALSE(QFile::exists(path));
  lists::SavePlayListFile(path, {}); // nothing to delete is fine too
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST(PlayListFile, FailedRewriteKeepsTheOldList) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  lists::SavePlayListFile(path, {{"/v/a.flv", "a.flv"}});
  const QByteArray before = readAll(path);
  // A title no list file can hold makes the rewrite fail before it writes.
  EXPECT_THROW(lists::SavePlayListFile(path, {{"/v/b.flv", QString(QChar(0x0001))}}),
               std::exception);
  EXPECT_EQ(readAll(path), before);
}

} // namespace
