// The Favorites menu over "Favorites.xml": adding under a name, the start-up
// fill, opening an item, and the rebuild after Organize Favorites.

#include "Favorites.h"
#include "ListFileTestUtil.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using listtest::Entry;
using listtest::ListState;
using listtest::ParseList;
using listtest::ReadBytes;
using listtest::WriteBytes;

namespace {

class FavoritesMenu : public ::testing::Test {
protected:
  void SetUp() override {
    Clicks.HistoryClick = [this](QObject *s) { HistoryClicks.push_back(s); };
    Clicks.FavoriteClick = [this](QObject *s) { FavoriteClicks.push_back(s); };
    NewMenu();
  }
  // The form's three items: the two commands (the window's) and its separator.
  void NewMenu() {
    MenuPop4 = std::make_unique<QMenu>();
    Add = new QAction(QStringLiteral("&Add to Favorites"), &Window);
    Organize = new QAction(QStringLiteral("&Organize Favorites"), &Window);
    MenuPop4->addActions({Add, Organize});
    MenuPop4->addSeparator();
  }
  void Restart() {
    NewMenu();
    lists::LoadFavoritesMenu(MenuPop4.get(), File, Clicks);
  }
  lists::TSaveFavorite Save(const QString &Path, const QString &Title) {
    return lists::SaveFavoritesMenu(MenuPop4.get(), File, Path, Title, Clicks);
  }
  // The menu below the two commands: "-" for a separator, a favorite as
  // "title=path", a history-style item as its caption.
  QStringList Items() const {
    const QList<QAction *> items = MenuPop4->actions();
    QStringList out;
    if (items.size() < 2 || items[0] != Add || items[1] != Organize) {
      ADD_FAILURE() << "the two commands are not at the top";
      return out;
    }
    for (qsizetype i = 2; i < items.size(); ++i) {
      const QAction *a = items[i];
      if (a->isSeparator())
        out << QStringLiteral("-");
      else if (lists::ListItemHint(a).isEmpty())
        out << lists::ListItemCaption(a);
      else
        out << lists::ListItemCaption(a) + u'=' + lists::ListItemHint(a);
    }
    return out;
  }
  std::optional<ListState> FileState() const {
    if (!QFileInfo::exists(File))
      return std::nullopt;
    return ParseList(ReadBytes(File));
  }

  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("Favorites.xml"));
  QObject Window;
  QAction *Add = nullptr, *Organize = nullptr;
  std::unique_ptr<QMenu> MenuPop4;
  lists::TListMenuClicks Clicks;
  std::vector<QObject *> HistoryClicks, FavoriteClicks;
};

TEST_F(FavoritesMenu, NamesAreRefusedByExactTextAndTheFirstBringsASeparator) {
  EXPECT_TRUE(Save("/v/a.flv", "Clip").Added);
  EXPECT_EQ(Items(), QStringList({"-", "-", "Clip=/v/a.flv"}));
  // The same path under a second name, a name in other letters, a URL.
  EXPECT_TRUE(Save("/v/a.flv", "Clip again").Added);
  EXPECT_TRUE(Save("/v/b.flv", "clip").Added);
  EXPECT_TRUE(Save("http://h/live.flv", "Live & late").Added);
  // A name already there, whatever the path: nothing added, nothing said.
  const QByteArray before = ReadBytes(File);
  EXPECT_FALSE(Save("/v/c.flv", "Clip").Added);
  EXPECT_EQ(ParseList(ReadBytes(File)), ParseList(before));
  EXPECT_EQ(Items(), QStringList({"-", "-", "Clip=/v/a.flv", "Clip again=/v/a.flv", "clip=/v/b.flv",
                                  "Live & late=http://h/live.flv"}));
  // The menu shows "&" literally.
  EXPECT_EQ(MenuPop4->actions().last()->text(), QStringLiteral("Live && late"));
  EXPECT_EQ(FileState(), (ListState{"3",
                                    {{"0", "/v/a.flv", "Clip"},
                                     {"1", "/v/a.flv", "Clip again"},
                                     {"2", "/v/b.flv", "clip"},
                                     {"3", "http://h/live.flv", "Live & late"}}}));
}

TEST_F(FavoritesMenu, StartUpFillsTheMenuRenumbersAndOpens) {
  // No file: nothing shown, nothing created.
  Restart();
  EXPECT_EQ(Items(), QStringList({"-"}));
  EXPECT_FALSE(QFileInfo::exists(File));
  // An entry without a name (written by other means) shows its path and
  // opens as a history item does.
  WriteBytes(File, "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"9\">"
                   "<Profile ID=\"4\" filename=\"http://h/s.flv\" title=\"Stream\"/>"
                   "<Profile ID=\"7\" filename=\"/v/untitled.flv\"/>"
                   "<Profile ID=\"9\" filename=\"HTTP://h/x.flv\" title=\"Caps\"/>"
                   "</ProfileSettings>");
  Restart();
  EXPECT_EQ(Items(), QStringList({"-", "-", "Stream=http://h/s.flv", "/v/untitled.flv",
                                  "Caps=HTTP://h/x.flv"}));
  EXPECT_EQ(FileState(), (ListState{"2",
                                    {{"0", "http://h/s.flv", "Stream"},
                                     {"1", "/v/untitled.flv", std::nullopt},
                                     {"2", "HTTP://h/x.flv", "Caps"}}}));
  const QList<QAction *> items = MenuPop4->actions();
  for (int i = 4; i < 7; ++i)
    items[i]->trigger();
  EXPECT_EQ(FavoriteClicks, (std::vector<QObject *>{items[4], items[6]}));
  EXPECT_EQ(HistoryClicks, (std::vector<QObject *>{items[5]}));

  // What a click opens: the item's path, a stream only with "http://" in
  // lower case.
  std::vector<std::pair<QString, bool>> opened;
  const lists::TOpenMedia open = [&](const QString &t, bool f) { opened.push_back({t, f}); };
  lists::FavoriteClickExecute(items[4], open);
  lists::FavoriteClickExecute(items[6], open);
  lists::FavoriteClickExecute(Add, open);
  EXPECT_EQ(opened, (std::vector<std::pair<QString, bool>>{{"http://h/s.flv", false},
                                                           {"HTTP://h/x.flv", true}}));
}

TEST_F(FavoritesMenu, TheRebuildReplacesFileAndMenuAndAFailedOneNeither) {
  Save("/v/a.flv", "A");
  Save("/v/a.flv", "A twice");
  Save("/v/b.flv", "B");
  // Two rows with one path and a row without a name all come back, also
  // after a restart.
  lists::RebuildFavoritesMenu(
      MenuPop4.get(), File,
      {{"/v/b.flv", "B"}, {"/v/a.flv", "A"}, {"/v/a.flv", "A twice"}, {"/v/c.flv", ""}}, Clicks);
  const QStringList rebuilt{"-", "B=/v/b.flv", "A=/v/a.flv", "A twice=/v/a.flv", "/v/c.flv"};
  EXPECT_EQ(Items(), rebuilt);
  EXPECT_EQ(FileState(), (ListState{"3",
                                    {{"0", "/v/b.flv", "B"},
                                     {"1", "/v/a.flv", "A"},
                                     {"2", "/v/a.flv", "A twice"},
                                     {"3", "/v/c.flv", std::nullopt}}}));
  Restart();
  EXPECT_EQ(Items(), QStringList({"-"}) + rebuilt);

  // A list the file can't hold: the write fails before the old file is
  // touched, and the menu stays as it was.
  const QByteArray before = ReadBytes(File);
  const QStringList menuBefore = Items();
  EXPECT_ANY_THROW(lists::RebuildFavoritesMenu(
      MenuPop4.get(), File, {{"/v/a.flv", "A"}, {"/v/d.flv", QString(QChar(0x0001))}}, Clicks));
  EXPECT_EQ(ReadBytes(File), before);
  EXPECT_EQ(Items(), menuBefore);
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{"Favorites.xml"});

  // No rows: no file and the two commands alone; the next favorite brings
  // its separator again.
  lists::RebuildFavoritesMenu(MenuPop4.get(), File, {}, Clicks);
  EXPECT_FALSE(QFileInfo::exists(File));
  EXPECT_EQ(MenuPop4->actions().size(), 2);
  EXPECT_EQ(Items(), QStringList());
  EXPECT_TRUE(Save("/v/e.flv", "E").First);
  EXPECT_EQ(Items(), QStringList({"-", "E=/v/e.flv"}));
}

} // namespace
