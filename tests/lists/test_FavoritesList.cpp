// The favorites' file: adding under a name, the start-up renumbering, and the
// rebuild after Organize Favorites.

#include "AtomicFile.h"
#include "FavoritesList.h"
#include "ListFileIO.h"
#include "ListFileTestUtil.h"
#include "ListFileXml.h"
#include "PathBytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using lists::TListEntry;
using listtest::Entry;
using listtest::ListState;
using listtest::ParseList;
using listtest::ReadBytes;
using listtest::WriteBytes;

namespace {

class Favorites : public ::testing::Test {
protected:
  void TearDown() override { desktop::SetFileWriteHooksForTest({}); }
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QString::fromLatin1(lists::kFavoritesFileName));
};

TEST_F(Favorites, NamesAreUniqueByExactTextAndPathsMayRepeat) {
  struct Step {
    QString Path, Title;
    bool Added, First;
  };
  const Step steps[] = {
      {"/v/a.flv", "Film", true, true},        // the first brings the separator
      {"/v/a.flv", "Film again", true, false}, // the same path under another name
      {"/v/b.flv", "Film", false, false},      // a name that is there: refused silently
      {"/v/b.flv", "film", true, false},       // letter case counts
      {"http://h/live.flv", "Live", true, false},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.Title.toStdString());
    const lists::TSaveFavorite r = lists::SaveFavorites(File, s.Path, s.Title);
    EXPECT_EQ(r.Added, s.Added);
    EXPECT_EQ(r.First, s.First);
  }
  EXPECT_EQ(ParseList(ReadBytes(File)),
            (ListState{"3",
                       {Entry{"0", "/v/a.flv", "Film"}, Entry{"1", "/v/a.flv", "Film again"},
                        Entry{"2", "/v/b.flv", "film"}, Entry{"3", "http://h/live.flv", "Live"}}}));
}

TEST_F(Favorites, StartUpRenumbersAndCreatesNothing) {
  EXPECT_FALSE(lists::LoadFavorites(File).has_value());
  EXPECT_FALSE(QFile::exists(File));
  WriteBytes(File, "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"9\">"
                   "<Profile ID=\"4\" filename=\"/v/a.flv\" title=\"A\"/>"
                   "<Profile ID=\"9\" filename=\"/v/b.flv\"/></ProfileSettings>");
  const auto entries = lists::LoadFavorites(File);
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, (std::vector<TListEntry>{{"/v/a.flv", "A"}, {"/v/b.flv", ""}}));
  EXPECT_EQ(ParseList(ReadBytes(File)),
            (ListState{"1", {Entry{"0", "/v/a.flv", "A"}, Entry{"1", "/v/b.flv", std::nullopt}}}));

  // A file without entries is left as it is.
  const QByteArray empty = "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"3\"/>";
  WriteBytes(File, empty);
  EXPECT_EQ(lists::LoadFavorites(File)->size(), 0u);
  EXPECT_EQ(ReadBytes(File), empty);
}

// The rebuild keeps every row, the same path under two names included, and
// replaces the old file only once the new one is whole.
TEST_F(Favorites, RebuildKeepsEveryRowAndReplacesTheFileInOneStep) {
  lists::SaveFavorites(File, "/v/a.flv", "A");
  lists::SaveFavorites(File, "/v/a.flv", "A2");
  const std::vector<TListEntry> rows = {{"/v/a.flv", "A2"}, {"/v/b.flv", ""}, {"/v/a.flv", "A"}};
  lists::RebuildFavorites(File, rows);
  EXPECT_EQ(ParseList(ReadBytes(File)),
            (ListState{"2",
                       {Entry{"0", "/v/a.flv", "A2"}, Entry{"1", "/v/b.flv", std::nullopt},
                        Entry{"2", "/v/a.flv", "A"}}}));
  EXPECT_EQ(*lists::LoadFavorites(File), rows) << "a row was lost at the next start";

  // A rebuild that fails part-way keeps the old file whole.
  const QByteArray before = ReadBytes(File);
  desktop::SetFileWriteHooksForTest({{}, [](int) {
                                       errno = ENOSPC;
                                       return -1;
                                     }});
  EXPECT_THROW(lists::RebuildFavorites(File, {{"/v/c.flv", "C"}}), EListFileError);
  desktop::SetFileWriteHooksForTest({});
  EXPECT_EQ(ReadBytes(File), before);
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{"Favorites.xml"});

  lists::RebuildFavorites(File, {});
  EXPECT_FALSE(QFile::exists(File)) << "no rows left means no file";
}

TEST_F(Favorites, ReadForTheDialogNeedsWholeNumberIdsAndWritesNothing) {
  EXPECT_TRUE(lists::ReadFavorites(File).empty());
  EXPECT_FALSE(QFile::exists(File));
  lists::SaveFavorites(File, "/v/a.flv", "A");
  lists::SaveFavorites(File, "/v/b.flv", "B");
  const QByteArray before = ReadBytes(File);
  EXPECT_EQ(lists::ReadFavorites(File),
            (std::vector<lists::TFavoriteRow>{{"A", "/v/a.flv", 0}, {"B", "/v/b.flv", 1}}));
  EXPECT_EQ(ReadBytes(File), before);
  WriteBytes(File, QByteArray(before).replace("ID=\"1\"", "ID=\"one\""));
  EXPECT_THROW(lists::ReadFavorites(File), EListFileError);
}

TEST_F(Favorites, NamesThatAreNotTextSurviveSaveLoadAndRebuild) {
  const QString path = desktop::PathFromBytes("/films/\xCA\xD3\xC6\xB5.flv");
  const QString title = desktop::PathFromBytes("\xCA\xD3\xC6\xB5.flv"); // the proposed name
  EXPECT_TRUE(lists::SaveFavorites(File, path, title).Added);
  EXPECT_FALSE(lists::SaveFavorites(File, "/v/x.flv", title).Added) << "the same name";
  EXPECT_EQ(*lists::LoadFavorites(File), (std::vector<TListEntry>{{path, title}}));
  lists::RebuildFavorites(File, {{path, title}, {"/v/b.flv", "B"}});
  const auto rows = lists::ReadFavorites(File);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(desktop::PathToBytes(rows[0].Path), QByteArray("/films/\xCA\xD3\xC6\xB5.flv"));
  EXPECT_EQ(rows[0].Title, title);
}

} // namespace
