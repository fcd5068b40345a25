#include "History.h"
#include "ListFileManager.h"
#include "ListFileTestUtil.h"

#include <StreamUrl.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

using listtest::History;
using listtest::ListState;
using listtest::ParseList;
using listtest::ReadBytes;
using listtest::WriteBytes;

namespace {

struct Opened {
  QString Target;
  bool IsFile;
  bool operator==(const Opened &) const = default;
};

void PrintTo(const Opened &O, std::ostream *Os) {
  *Os << "OpenMedia(\"" << O.Target.toStdString() << "\", " << (O.IsFile ? "file" : "url") << ")";
}

// The File menu as the main window builds it: its five fixed items are the
// window's actions, and history items go between the separator and Clear History.
class HistoryMenu : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    actOpenFile = new QAction(QStringLiteral("&Open File"), &Window);
    actOpenUrl = new QAction(QStringLiteral("Open &URL"), &Window);
    actClearHistory = new QAction(QStringLiteral("Clear &History"), &Window);
    actExit = new QAction(QStringLiteral("E&xit"), &Window);
    Clicks.HistoryClick = [this](QObject *Sender) {
      lists::HistoryClickExecute(Sender, [this](const QString &Target, bool IsFile) {
        Opens.push_back({Target, IsFile});
      });
    };
    Clicks.FavoriteClick = [this](QObject *Sender) { FavoriteClicks.push_back(Sender); };
    NewMenu();
  }

  // A fresh window's File menu, as at the next start of the program.
  void NewMenu() {
    MenuPop1 = std::make_unique<QMenu>();
    MenuPop1->addActions({actOpenFile, actOpenUrl});
    N1 = MenuPop1->addSeparator(); // the menu's own, as the window makes it
    MenuPop1->addActions({actClearHistory, actExit});
  }

  void Restart() {
    NewMenu();
    lists::LoadHistoryMenu(MenuPop1.get(), HistoryFile, Clicks);
  }

  void Open(const QString &Path) {
    lists::RecordListEntry(MenuPop1.get(), HistoryFile, Path, Clicks);
  }

  // The history items' stored captions; fails the test if the fixed items
  // are not where they belong or an item does not show its caption literally.
  QStringList HistoryItems() const {
    const QList<QAction *> items = MenuPop1->actions();
    QStringList captions;
    if (items.size() < lists::kFixedFileMenuItems) {
      ADD_FAILURE() << "the menu lost fixed items: " << items.size() << " left";
      return captions;
    }
    EXPECT_EQ(items[0], actOpenFile);
    EXPECT_EQ(items[1], actOpenUrl);
    EXPECT_EQ(items[2], N1);
    EXPECT_EQ(items[items.size() - 2], actClearHistory);
    EXPECT_EQ(items[items.size() - 1], actExit);
    for (qsizetype i = lists::kFirstHistoryItem; i < items.size() - 2; ++i) {
      const QString caption = lists::ListItemCaption(items[i]);
      EXPECT_EQ(items[i]->text(), desktop::RedactUrl(caption).replace("&", "&&"))
          << caption.toStdString();
      EXPECT_EQ(lists::ListItemHint(items[i]), QString());
      EXPECT_EQ(items[i]->parent(), MenuPop1.get());
      captions << caption;
    }
    return captions;
  }

  std::optional<ListState> FileState() const {
    if (!QFileInfo::exists(HistoryFile))
      return std::nullopt;
    return ParseList(ReadBytes(HistoryFile));
  }

  void ClickItem(int Position) { MenuPop1->actions().at(Position)->trigger(); }

  QTemporaryDir Dir;
  const QString HistoryFile = Dir.filePath(QStringLiteral("History.xml"));
  QObject Window; // owns the fixed commands, as the main window does
  QAction *actOpenFile = nullptr;
  QAction *actOpenUrl = nullptr;
  QAction *N1 = nullptr;
  QAction *actClearHistory = nullptr;
  QAction *actExit = nullptr;
  std::unique_ptr<QMenu> MenuPop1;
  lists::TListMenuClicks Clicks;
  std::vector<Opened> Opens;
  std::vector<QObject *> FavoriteClicks;
};

QString P(const char *Name) {
  return QStringLiteral("/media/films/") + QString::fromUtf8(Name);
}

// The worked example of the history, run step by step from a start without
// "History.xml".
TEST_F(HistoryMenu, WorkedExampleStepByStep) {
  const QString A = P("a.flv"), B = QStringLiteral("http://example.org/live/b.flv"), C = P("c.flv"),
                D = P("d.flv"), E = P("e.flv"), F = P("f.flv"), G = P("g.flv"), H = P("h.flv"),
                J = P("j.flv"), K = P("k.flv"), L = P("l.flv");
  struct Open {
    QString path;
  };
  struct Restart {};
  struct Clear {};
  using Action = std::variant<Open, Restart, Clear>;
  struct Row {
    const char *name;
    std::vector<Action> actions;
    std::optional<ListState> file; // nullopt: no file
    QStringList menu;
  };
  const Row rows[] = {
      {"open A", {Open{A}}, History(0, {{0, A}}), {A}},
      {"open B, then C", {Open{B}, Open{C}}, History(2, {{0, A}, {1, B}, {2, C}}), {A, B, C}},
      {"open B again", {Open{B}}, History(2, {{0, A}, {1, B}, {2, C}}), {A, B, C}},
      {"open D to H",
       {Open{D}, Open{E}, Open{F}, Open{G}, Open{H}},
       History(7, {{0, A}, {1, B}, {2, C}, {3, D}, {4, E}, {5, F}, {6, G}, {7, H}}),
       {A, B, C, D, E, F, G, H}},
      {"open J",
       {Open{J}},
       History(8, {{1, B}, {2, C}, {3, D}, {4, E}, {5, F}, {6, G}, {7, H}, {8, J}}),
       {B, C, D, E, F, G, H, J}},
      {"restart",
       {Restart{}},
       History(6, {{1, C}, {2, D}, {3, E}, {4, F}, {5, G}, {6, H}, {7, J}}),
       {C, D, E, F, G, H, J}},
      {"open K",
       {Open{K}},
       History(7, {{1, C}, {2, D}, {3, E}, {4, F}, {5, G}, {6, H}, {7, J}, {7, K}}),
       {C, D, E, F, G, H, J, K}},
      {"clear history", {Clear{}}, std::nullopt, {}},
      {"open L after clearing", {Open{L}}, History(0, {{0, L}}), {L}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const Action &action : row.actions) {
      if (const auto *open = std::get_if<Open>(&action))
        this->Open(open->path);
      else if (std::holds_alternative<Restart>(action))
        this->Restart();
      else
        lists::actClearHistoryExecute(MenuPop1.get(), HistoryFile);
      EXPECT_LE(HistoryItems().size(), lists::kMaxHistoryEntries);
    }
    EXPECT_EQ(FileState(), row.file);
    EXPECT_EQ(HistoryItems(), row.menu);
  }
}

// Start-up with files written by other means: the newest 7 are kept in file
// order, each keeping its position before the trim as its ID.
TEST_F(HistoryMenu, StartUpTrimsToTheNewestSeven) {
  struct Case {
    const char *name;
    int entries;
    int firstKept;
  };
  const Case cases[] = {
      {"one entry", 1, 0},
      {"seven entries", 7, 0},
      {"eight entries", 8, 1},
      {"twelve entries", 12, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray xml = "<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"99\">\n";
    for (int i = 0; i < c.entries; ++i)
      xml += QStringLiteral("<Profile ID=\"%1\" filename=\"%2\"/>\n")
                 .arg(40 + i)
                 .arg(P("") + QString::number(i))
                 .toUtf8();
    WriteBytes(HistoryFile, xml + "</ProfileSettings>\n");
    Restart();

    std::vector<std::pair<int, QString>> kept;
    QStringList menu;
    for (int i = c.firstKept; i < c.entries; ++i) {
      kept.emplace_back(i, P("") + QString::number(i));
      menu << P("") + QString::number(i);
    }
    EXPECT_EQ(FileState(), History(int(kept.size()) - 1, kept));
    EXPECT_EQ(HistoryItems(), menu);
  }
}

TEST_F(HistoryMenu, StartUpWithoutEntriesChangesNothing) {
  Restart();
  EXPECT_FALSE(QFileInfo::exists(HistoryFile)) << "a missing history was created";
  EXPECT_EQ(HistoryItems(), QStringList());

  const QByteArray empty = "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"5\"/>";
  WriteBytes(HistoryFile, empty);
  Restart();
  EXPECT_EQ(ReadBytes(HistoryFile), empty);
  EXPECT_EQ(HistoryItems(), QStringList());
}

TEST_F(HistoryMenu, NinthItemDropsTheOldestFromFileAndMenu) {
  QStringList expected;
  for (int i = 0; i < 20; ++i) {
    Open(P("") + QString::number(i));
    expected << P("") + QString::number(i);
    if (expected.size() > lists::kMaxHistoryEntries)
      expected.removeFirst();
    ASSERT_EQ(HistoryItems(), expected) << "after opening " << i;
  }
  tXMLInfoMgr mgr(HistoryFile);
  ASSERT_EQ(mgr.Root()->Count(), lists::kMaxHistoryEntries);
  for (int i = 0; i < mgr.Root()->Count(); ++i)
    EXPECT_EQ(mgr.Root()->Profile(i)->Filename(), expected[i]);
}

TEST_F(HistoryMenu, ReopeningKeepsThePlaceAndLetterCaseCounts) {
  Open(P("A.flv"));
  Open(P("b.flv"));
  const QByteArray before = ReadBytes(HistoryFile);
  Open(P("A.flv"));
  EXPECT_EQ(ReadBytes(HistoryFile), before);
  Open(P("a.flv"));
  EXPECT_EQ(HistoryItems(), (QStringList{P("A.flv"), P("b.flv"), P("a.flv")}));
}

// A click opens the caption exactly as stored; only a lower-case "http://"
// at the very start makes it a stream.
TEST_F(HistoryMenu, ClickOpensTheStoredCaption) {
  const Opened cases[] = {
      {P("Tom & Jerry/&a&&b.flv"), true},
      {QStringLiteral("http://example.org/a&b.flv"), false},
      {QStringLiteral("HTTP://example.org/a.flv"), true},
      {QStringLiteral("Http://example.org/a.flv"), true},
      {QStringLiteral("https://example.org/a.flv"), false},
      {QStringLiteral(" http://example.org/a.flv"), true},
      {QString::fromUtf8("/home/用户/视频.flv"), true},
  };
  for (const Opened &c : cases)
    Open(c.Target);
  const QByteArray before = ReadBytes(HistoryFile);
  std::vector<Opened> expected;
  for (int i = 0; i < int(std::size(cases)); ++i) {
    ClickItem(lists::kFirstHistoryItem + i);
    expected.push_back(cases[i]);
  }
  EXPECT_EQ(Opens, expected);
  EXPECT_EQ(MenuPop1->actions().at(lists::kFirstHistoryItem)->text(),
            P("Tom && Jerry/&&a&&&&b.flv"));
  EXPECT_EQ(ReadBytes(HistoryFile), before) << "a click changed the history";
  EXPECT_TRUE(FavoriteClicks.empty());

  // A window action handed to the handler by mistake opens nothing.
  Clicks.HistoryClick(actOpenFile);
  EXPECT_EQ(Opens.size(), expected.size());
}

TEST_F(HistoryMenu, APasswordIsKeptToOpenWithButNeverShownAndTheFileIsPrivate) {
  const auto mode = [&] {
    QFile::Permissions p = QFileInfo(HistoryFile).permissions();
    return p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
  };
  Open(P("a.flv"));
  ASSERT_TRUE(QFile::setPermissions(HistoryFile, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
  const QString secret = QStringLiteral("https://user:s3cr%3At@example.org/live.flv");
  Open(secret);
  // The newest item comes after the older one.
  const int at = lists::kFirstHistoryItem + 1;
  EXPECT_EQ(MenuPop1->actions().at(at)->text(),
            QStringLiteral("https://user@example.org/live.flv"));
  ClickItem(at);
  EXPECT_EQ(Opens, (std::vector<Opened>{{secret, false}}));
  EXPECT_TRUE(ReadBytes(HistoryFile).contains("s3cr%3At")) << "the list must open it again";
  EXPECT_EQ(mode(), QFile::Permissions()) << "others could read the password";
  // After a restart the same.
  Restart();
  EXPECT_EQ(MenuPop1->actions().at(at)->text(),
            QStringLiteral("https://user@example.org/live.flv"));
  EXPECT_EQ(HistoryItems().value(1), secret);
}

TEST_F(HistoryMenu, ClearHistoryKeepsTheFixedItems) {
  for (const char *name : {"a.flv", "b.flv", "c.flv"})
    Open(P(name));
  QPointer<QAction> item = MenuPop1->actions().at(lists::kFirstHistoryItem);
  lists::actClearHistoryExecute(MenuPop1.get(), HistoryFile);
  EXPECT_FALSE(QFileInfo::exists(HistoryFile));
  EXPECT_EQ(HistoryItems(), QStringList());
  EXPECT_TRUE(item.isNull()) << "a history item outlived Clear History";

  // Clearing an empty history with no file is harmless.
  lists::actClearHistoryExecute(MenuPop1.get(), HistoryFile);
  EXPECT_EQ(MenuPop1->actions().size(), lists::kFixedFileMenuItems);
}

TEST_F(HistoryMenu, ClearHistoryThatCannotDeleteTheFileChangesNothing) {
  Open(P("a.flv"));
  // A non-empty directory where the file should be can't be deleted, even by root.
  ASSERT_TRUE(QFile::remove(HistoryFile));
  ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("History.xml/x")));
  try {
    lists::actClearHistoryExecute(MenuPop1.get(), HistoryFile);
    ADD_FAILURE() << "clearing succeeded";
  } catch (const EListFileError &e) {
    EXPECT_NE(std::string(e.what()).find(HistoryFile.toStdString()), std::string::npos);
  }
  EXPECT_EQ(HistoryItems(), QStringList{P("a.flv")});
}

TEST_F(HistoryMenu, UnreadableHistoryFailsAndLeavesMenuAndFile) {
  const QByteArray broken = "<?xml version=\"1.0\"?>\n<ProfileSettings>\n<Profile";
  WriteBytes(HistoryFile, broken);
  EXPECT_THROW(Restart(), EListFileError);
  EXPECT_EQ(HistoryItems(), QStringList());
  EXPECT_THROW(Open(P("a.flv")), EListFileError);
  EXPECT_EQ(HistoryItems(), QStringList());
  EXPECT_EQ(ReadBytes(HistoryFile), broken);
}

// Where AddListMenuItem puts an item in the File menu's five fixed items.
TEST_F(HistoryMenu, AddListMenuItemPositions) {
  struct Case {
    int index;
    int position; // -1: refused
  };
  const Case cases[] = {
      {0, 0},  {3, 3},   {4, 5}, // the last item's position appends after it
      {5, 5},                    // the item count appends too
      {6, -1}, {-1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    NewMenu();
    if (c.position < 0) {
      EXPECT_THROW(lists::AddListMenuItem(c.index, MenuPop1.get(), P("x.flv"), QString(), Clicks),
                   std::out_of_range);
      EXPECT_EQ(MenuPop1->actions().size(), lists::kFixedFileMenuItems);
      continue;
    }
    QAction *item = lists::AddListMenuItem(c.index, MenuPop1.get(), P("x.flv"), QString(), Clicks);
    EXPECT_EQ(MenuPop1->actions().indexOf(item), c.position);
    EXPECT_EQ(MenuPop1->actions().size(), lists::kFixedFileMenuItems + 1);
  }
  // An empty menu's "last item" is -1: that appends.
  QMenu empty;
  QAction *first = lists::AddListMenuItem(-1, &empty, P("x.flv"), QString(), Clicks);
  EXPECT_EQ(empty.actions(), QList<QAction *>{first});
}

TEST_F(HistoryMenu, AddListMenuItemKinds) {
  QMenu menu;
  QAction *history = lists::AddListMenuItem(0, &menu, P("a&b.flv"), QString(), Clicks);
  QAction *favorite = lists::AddListMenuItem(1, &menu, QStringLiteral("http://h/x.flv"),
                                             QStringLiteral("My & Co"), Clicks);
  QAction *line = lists::AddListMenuItem(2, &menu, QStringLiteral("-"), QString(), Clicks);

  EXPECT_EQ(history->text(), P("a&&b.flv"));
  EXPECT_EQ(lists::ListItemHint(history), QString());
  EXPECT_EQ(favorite->text(), QStringLiteral("My && Co"));
  EXPECT_EQ(lists::ListItemCaption(favorite), QStringLiteral("My & Co"));
  EXPECT_EQ(lists::ListItemHint(favorite), QStringLiteral("http://h/x.flv"));
  EXPECT_EQ(favorite->statusTip(), QStringLiteral("http://h/x.flv"));
  EXPECT_TRUE(line->isSeparator());
  EXPECT_FALSE(history->isSeparator());
  for (QAction *a : {history, favorite, line})
    EXPECT_EQ(a->parent(), &menu);

  history->trigger();
  favorite->trigger();
  EXPECT_EQ(Opens, (std::vector<Opened>{{P("a&b.flv"), true}}));
  EXPECT_EQ(FavoriteClicks, std::vector<QObject *>{favorite});
}

TEST_F(HistoryMenu, DestroyingAWindowActionOnlyTakesItOut) {
  QPointer<QAction> exit = actExit;
  QAction *item = lists::AddListMenuItem(3, MenuPop1.get(), P("a.flv"), QString(), Clicks);
  QPointer<QAction> own = item;
  lists::DestroyMenuItem(MenuPop1.get(), 3);
  EXPECT_TRUE(own.isNull());
  lists::DestroyMenuItem(MenuPop1.get(), 4);
  EXPECT_FALSE(exit.isNull());
  EXPECT_FALSE(MenuPop1->actions().contains(actExit));
  EXPECT_THROW(lists::DestroyMenuItem(MenuPop1.get(), 9), std::out_of_range);
}

} // namespace
