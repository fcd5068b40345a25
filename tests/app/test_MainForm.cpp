#include "MainFormFixture.h"

#include "AtomicFile.h"
#include "HostileFiles.h"
#include "ImagePanel.h"
#include "ListBox.h"
#include "MediaItem.h"

#include <QDir>
#include <QFile>
#include <QMenu>

#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QStringList captions(const QMenu *menu) {
  QStringList r;
  for (const QAction *a : menu->actions())
    r.append(a->isSeparator() ? QStringLiteral("-") : a->text());
  return r;
}

// ---- Creation, actions and menus -------------------------------------------

TEST_F(MainFormTest, StartsIdleWithItsFieldsSet) {
  TfrmMain &w = make();
  EXPECT_EQ(w.size(), QSize(565, 423));
  EXPECT_TRUE(idleLook());
  EXPECT_TRUE(w.CurrentMedia().isEmpty());
  EXPECT_EQ(w.PlayIndex(), -1);
  EXPECT_EQ(w.LastPlayIndex(), -1);
  EXPECT_TRUE(w.MoviePath().endsWith(QStringLiteral("/ControlBar.swf")));
  EXPECT_EQ(w.flashPlayer->PopupMenu(), w.ControlPop);
  EXPECT_FALSE(w.flashPlayer->Menu());
  // The idle picture is our own 300 x 100, centred on black.
  EXPECT_EQ(w.imgBackground->Image().size(), QSize(300, 100));
  EXPECT_TRUE(w.imgBackground->ImgCenter());
  EXPECT_TRUE(dialogs.shown.empty());
}

struct ActionRow {
  const char *name, *caption, *category, *shortcut;
  int tag, group;
};

TEST_F(MainFormTest, ActionTable) {
  // Every action of the window, in table order.
  const ActionRow rows[] = {
      {"actOpenFile", "&Open File", "File", "Ctrl+O", 0, 0},
      {"actOpenUrl", "Open &URL", "File", "Ctrl+U", 0, 0},
      {"actExit", "E&xit", "File", "Alt+X", 0, 0},
      {"actFLVInfo", "FLV &Info...", "View", "", 0, 0},
      {"actOriginal", "Ori&ginal Size (100%)", "View", "Ctrl+G", 2, 5},
      {"actDouble", "&Double Size (200%)", "View", "Ctrl+D", 3, 5},
      {"actFixSize", "Fixed Size", "View", "Ctrl+I", 1, 5},
      {"actFullScreen", "Full Screen", "View", "Alt+Return", 4, 5},
      {"actAbout", "&About", "Help", "", 0, 0},
      {"actAlignTop", "&Always on top", "View", "Ctrl+T", 0, 0},
      {"actUpdate", "&Update", "Help", "", 0, 0},
      {"actSupportedForum", "&Support", "Help", "", 0, 0},
      {"actPlay", "&Play", "Run", "Ctrl+P", 0, 0},
      {"actStop", "&Stop", "Run", "Ctrl+S", 0, 0},
      {"actPause", "Paus&e", "Run", "Ctrl+E", 0, 0},
      {"actAssociateFlvFile", "A&ssociate .flv Files", "File", "", 0, 0},
      {"actContent", "&Content", "Help", "F1", 0, 0},
      {"actAutoReplay", "Auto &Replay", "Run", "Ctrl+R", 0, 0},
      {"Add2Favorites", "&Add to Favorites", "Favorites", "Ctrl+W", 0, 0},
      {"OrganizeFavorites", "&Organize Favorites", "Favorites", "Ctrl+N", 0, 0},
      {"ActThumbnail", "Thu&mbnail", "Run", "Ctrl+M", 0, 0},
      {"actAddPlayList", "Add Files to Pla&ylist", "View", "Ctrl+Y", 0, 0},
      {"MenuClick", "MenuClick", "", "", 0, 0},
      {"SFormCreate", "SFormCreate", "", "", 0, 0},
      {"SFormShow", "SFormShow", "", "", 0, 0},
      {"SFormDistory", "SFormDistory", "", "", 0, 0},
      {"SFormReSize", "SFormReSize", "", "", 0, 0},
      {"SFormPaint", "SFormPaint", "", "", 0, 0},
      {"ReSetSinImage", "ReSetSinImage", "", "", 0, 0},
      {"ClearImgState", "ClearImgState", "", "", 0, 0},
      {"SFormMin", "SFormMin", "", "", 0, 0},
      {"ViewSizeControl", "ViewSizeControl", "", "", 0, 0},
      {"SFormDoubleClick", "SFormDoubleClick", "", "", 0, 0},
      {"HistoryClick", "HistoryClick", "", "", 0, 0},
      {"FavoriteClick", "FavoriteClick", "", "", 0, 0},
      {"actPlayList", "Display Play&list", "View", "Ctrl+L", 0, 0},
      {"XPMenuPop", "XPMenuPop", "", "", 0, 0},
      {"ListControl", "ListControl", "", "", 0, 0},
      {"ConfigSave", "ConfigSave", "", "", 0, 0},
      {"ConfigLoad", "ConfigLoad", "", "", 0, 0},
      {"MFile", "MFile", "", "Alt+F", 0, 0},
      {"MView", "MView", "", "Alt+V", 1, 0},
      {"MControl", "MControl", "", "Alt+C", 2, 0},
      {"MFavourites", "MFavourites", "", "Alt+A", 3, 0},
      {"MHelp", "MHelp", "", "Alt+H", 4, 0},
      {"MenuClickAction", "MenuClickAction", "", "", 0, 0},
      {"actClearHistory", "Clear &History", "File", "Ctrl+H", 0, 0},
      {"SysMenuEx", "SysMenuEx", "", "", 0, 0},
      {"actConvertMp4", "Convert to &MP4...", "File", "", 0, 0},
      {"actSaveRepaired", "Save &Repaired Copy...", "File", "", 0, 0},
      {"actKeyboardShortcuts", "&Keyboard Shortcuts", "Help", "", 0, 0},
  };
  TfrmMain &w = make();
  ASSERT_EQ(w.atlMain.Actions().size(), std::size(rows));
  ASSERT_EQ(app::MainActionRows().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ActionRow &r = rows[i];
    const TAction *a = w.atlMain.Actions()[qsizetype(i)];
    EXPECT_EQ(a->objectName(), QString::fromLatin1(r.name)) << "row " << i;
    EXPECT_STREQ(app::MainActionRows()[i].Name, r.name);
    EXPECT_EQ(w.*(app::MainActionRows()[i].Field), a) << r.name;
    EXPECT_EQ(a->text(), QString::fromLatin1(r.caption)) << r.name;
    EXPECT_EQ(a->Category(), QString::fromLatin1(r.category)) << r.name;
    EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(r.shortcut)) << r.name;
    EXPECT_EQ(a->Tag(), r.tag) << r.name;
    EXPECT_EQ(a->GroupIndex(), r.group) << r.name;
    // Every shortcut works anywhere in the window.
    EXPECT_TRUE(w.actions().contains(const_cast<TAction *>(a))) << r.name;
  }
  for (const TAction *a : w.atlMain.Actions()) {
    EXPECT_EQ(a->Checked(), a == w.actPlayList) << a->objectName().toStdString();
  }
  // Without a handler an action shows disabled and its execution does nothing.
  EXPECT_FALSE(w.actUpdate->isEnabled());
  EXPECT_FALSE(w.actUpdate->Execute());
  EXPECT_TRUE(w.actExit->isEnabled());
}

TEST_F(MainFormTest, PopupMenusHoldTheirItemsInOrder) {
  TfrmMain &w = make();
  EXPECT_EQ(captions(w.MenuPop1),
            QStringList({"&Open File", "Open &URL", "-", "Clear &History", "-",
                         "Convert to &MP4...", "Save &Repaired Copy...", "E&xit"}));
  EXPECT_EQ(captions(w.MenuPop2),
            QStringList({"FLV &Info...", "-", "Add Files to Pla&ylist", "Display Play&list", "-",
                         "Ori&ginal Size (100%)", "&Double Size (200%)", "&Fixed Size",
                         "F&ull Screen", "-", "&Always on top", "A&ssociate .flv Files"}));
  EXPECT_EQ(captions(w.MenuPop3),
            QStringList({"&Play", "Paus&e", "&Stop", "-", "Thu&mbnail", "Auto &Replay"}));
  EXPECT_EQ(captions(w.MenuPop4), QStringList({"&Add to Favorites", "&Organize Favorites", "-"}));
  EXPECT_EQ(captions(w.MenuPop5),
            QStringList({"&Content", "&Keyboard Shortcuts", "&Update", "&Support", "&About"}));
  EXPECT_EQ(
      captions(w.ControlPop),
      QStringList({"&Full Screen", "Ori&ginal Size (100%)", "&Double Size (200%)", "F&ixed Size",
                   "-", "&Always on top", "-", "&Open File", "Open &URL", "Display Play&list"}));
  EXPECT_EQ(captions(w.PlayListPop),
            QStringList({"&Add", "-", "&Delete", "&Clear", "-", "&Move Up", "M&ove Down", "-",
                         "Co&nvert to MP4...", "&Save Repaired Copy..."}));
  EXPECT_EQ(captions(w.SysPop),
            QStringList({"Restor(&R)", "Minimize(&N)", "Maximize(&X)", "-", "Close(&C)"}));
  // Items bound to an action show its state: the menu holds the action itself.
  EXPECT_TRUE(w.MenuPop2->actions().contains(w.actPlayList));
  EXPECT_EQ(w.PlayListPanel->PopupItem(4)->shortcut(), w.actAddPlayList->shortcut());
  EXPECT_EQ(w.PlayListPanel->PopupItem(3)->shortcut().toString(), QStringLiteral("Ctrl+D"));
  EXPECT_EQ(w.PlayListPanel->PopupItem(0)->shortcut().toString(), QStringLiteral("Ctrl+Alt+C"));
  EXPECT_EQ(w.Restor1->property("Tag").toInt(), 61728);
  EXPECT_EQ(w.CloseC1->property("Tag").toInt(), 61536);
}

// ---- Settings file ---------------------------------------------------------

QByteArray bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v)
    b.append(char(x));
  return b;
}

struct SettingsCase {
  const char *name;
  std::optional<QByteArray> file; // nothing: no file
  int width;
  bool playList, autoReplay, onTop;
};

class MainFormSettings : public MainFormTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(MainFormSettings, AppliedAtShow) {
  const SettingsCase &c = GetParam();
  if (c.file)
    writeFile(data("vevuredu.dat"), *c.file);
  TfrmMain &w = make();
  w.show();
  EXPECT_EQ(w.PlayListWidth(), c.width);
  EXPECT_EQ(w.actPlayList->Checked(), c.playList);
  // Switched off, the panel is down to its size bar, still there to open it.
  EXPECT_EQ(w.PlayListPanel->Collapsed(), !c.playList);
  EXPECT_TRUE(w.PlayListPanel->isVisible());
  EXPECT_EQ(w.PlayListPanel->width(), c.playList ? c.width : w.PlayListPanel->SizeBarWidth());
  EXPECT_EQ(w.actAutoReplay->Checked(), c.autoReplay);
  EXPECT_EQ(w.actAlignTop->Checked(), c.onTop);
  EXPECT_EQ(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.size(), QSize(565, 423));
  // Every normal exit writes the seven bytes, changed or not.
  form.reset();
  QByteArray out = readAll(data("vevuredu.dat"));
  ASSERT_EQ(out.size(), 7);
  EXPECT_EQ(uint8_t(out[0]) | uint8_t(out[1]) << 8, c.width);
  EXPECT_EQ(out.mid(4), bytes({c.playList, c.autoReplay, c.onTop}));
}

const SettingsCase kSettings[] = {
    {"NoFileKeepsTheDesign", std::nullopt, 136, true, false, false},
    {"AllOn", bytes({0xB4, 0, 0, 0, 1, 1, 1}), 180, true, true, true},
    {"FiveBytesSwitchOff", bytes({170, 0, 0, 0, 0}), 170, false, false, false},
    {"FiveBytesSwitchOn", bytes({170, 0, 0, 0, 1}), 170, true, true, true},
    // A width beyond a third of the window is held there; the window keeps its size.
    {"AbsurdWidthHeldToAThird", bytes({0x88, 0x13, 0, 0, 1, 0, 0}), 565 / 3, true, false, false},
    // The panel is never narrower than its 6-pixel size bar.
    {"NegativeWidthIsTheBar", bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0}), 6, true, false, false},
    {"SwitchByteTwoRunsOnce", bytes({150, 0, 0, 0, 2, 2, 2}), 150, false, true, true},
    {"EmptyFile", QByteArray(), 6, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, MainFormSettings, ::testing::ValuesIn(kSettings),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(MainFormTest, SettingsSurviveARestart) {
  {
    TfrmMain &w = make();
    w.show();
    w.actAutoReplay->Execute();
    w.actPlayList->Execute(); // collapsed: the width before collapsing is kept
    form.reset();
  }
  TfrmMain &w = make();
  w.show();
  EXPECT_TRUE(w.actAutoReplay->Checked());
  EXPECT_FALSE(w.actPlayList->Checked());
  EXPECT_EQ(w.PlayListWidth(), 136);
  EXPECT_FALSE(w.actAlignTop->Checked());
}

TEST_F(MainFormTest, SettingsWriteErrorIsShownAndEndsShutdown) {
  TfrmMain &w = make();
  w.show();
  // A directory where the file should go makes every write fail, even for root.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vevuredu.dat")));
  w.ListControlExecute(nullptr); // the playlist would be rewritten at exit
  QFile::remove(data("PlayList.xml"));
  form.reset();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, desktop::ApplicationTitle());
  EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("vevuredu.dat")));
  EXPECT_FALSE(QFile::exists(data("PlayList.xml"))) << "the rest of shutdown must be skipped";
}

// ---- Opening media -------------------------------------------------------------

TEST_F(MainFormTest, CommandLineFileOpensLoaded) {
  TfrmMain &w = make(fx("h263_mp3.flv"));
  EXPECT_TRUE(loadedLook());
  EXPECT_EQ(w.CurrentMedia(), fx("h263_mp3.flv"));
  EXPECT_EQ(w.flashPlayer->Movie(), w.MoviePath());
  EXPECT_EQ(w.flashPlayer->FlashVars(),
            QStringLiteral("playerOpts=targetClip*") + fx("h263_mp3.flv") +
                QStringLiteral("*s||pauseAtFirstFrame*false*b||fscEvent*true*b||autoLoad*true*b||"
                               "panelColor*204,222,242*c||keepAspect*true*b||bufferTime*10.00*f||"
                               "autoRewind*false*b||minWidth*240*i||videoWidth*320*i||"
                               "videoHeight*240*i||"));
  EXPECT_TRUE(w.actPlay->isEnabled());
  EXPECT_TRUE(w.actStop->isEnabled());
  // A command-line file is neither history nor playlist.
  EXPECT_EQ(w.PlayList().size(), 0);
  EXPECT_FALSE(QFile::exists(data("History.xml")));
  EXPECT_FALSE(QFile::exists(data("PlayList.xml")));
}

// Media given from outside the window, on its command line or by a second
// start: a stream URL is opened as a stream, anything else as a local file.
struct GivenMediaCase {
  const char *name;
  bool handedOver;    // by a second start, else on the command line
  const char *target; // a fixture's name, or a URL as it stands
  bool stream;
};

class MainFormGivenMedia : public MainFormTest,
                           public ::testing::WithParamInterface<GivenMediaCase> {};

TEST_P(MainFormGivenMedia, OpensAsTheStreamRuleSays) {
  const GivenMediaCase &c = GetParam();
  const QString target = c.stream ? QString::fromLatin1(c.target) : fx(c.target);
  TfrmMain &w = make(c.handedOver ? QString() : target);
  if (c.handedOver)
    w.OpenHandedOverMedia(target);
  EXPECT_TRUE(loadedLook());
  EXPECT_EQ(w.CurrentMedia(), target);
  EXPECT_EQ(w.FLVItem().IsUrl, c.stream);
  EXPECT_TRUE(w.IdleLine().isEmpty()) << w.IdleLine().toStdString();
  EXPECT_TRUE(w.actPlay->isEnabled());
  // Neither history nor playlist.
  EXPECT_FALSE(QFile::exists(data("History.xml")));
  EXPECT_FALSE(QFile::exists(data("PlayList.xml")));
}

const GivenMediaCase kGivenMedia[] = {
    {"CommandLineUrl", false, "http://127.0.0.1:9/clip.flv", true},
    {"CommandLineFile", false, "h263_mp3.flv", false},
    {"HandedOverUrl", true, "http://127.0.0.1:9/clip.flv", true},
    {"HandedOverFile", true, "h263_mp3.flv", false},
};

INSTANTIATE_TEST_SUITE_P(Table, MainFormGivenMedia, ::testing::ValuesIn(kGivenMedia),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(MainFormTest, RejectedFileAfterAGoodOneLeavesIdleAndKeepsTheTarget) {
  TfrmMain &w = make();
  ASSERT_TRUE(w.OpenMedia(fx("h263_adpcm.flv"), true));
  EXPECT_TRUE(loadedLook());
  for (const char *bad : {"notflv.flv", "empty.flv", "no-such-file.flv"}) {
    EXPECT_FALSE(w.OpenMedia(fx(bad), true)) << bad;
    EXPECT_TRUE(idleLook()) << bad;
    EXPECT_FALSE(w.flashPlayer->isMovieLoaded()) << bad;
    EXPECT_EQ(w.flashPlayer->Movie(), QStringLiteral(" ")) << bad;
    EXPECT_EQ(w.CurrentMedia(), fx("h263_adpcm.flv")) << bad;
    EXPECT_FALSE(w.actPlay->isEnabled()) << bad;
  }
}

TEST_F(MainFormTest, StreamUrlLoadsWithoutSizeAndWithoutInfo) {
  TfrmMain &w = make();
  w.actFLVInfo->SetOnExecute([](QObject *) {});
  ASSERT_TRUE(w.OpenMedia(fx("h263_mp3.flv"), true));
  EXPECT_TRUE(w.actFLVInfo->isEnabled());
  const QString url = QStringLiteral("http://127.0.0.1:9/live stream.flv");
  ASSERT_TRUE(w.OpenMedia(url, false));
  EXPECT_TRUE(loadedLook());
  EXPECT_EQ(w.CurrentMedia(), url);
  EXPECT_TRUE(w.FLVItem().IsUrl);
  EXPECT_FALSE(w.actFLVInfo->isEnabled());
  EXPECT_TRUE(w.actPlay->isEnabled());
  EXPECT_TRUE(w.flashPlayer->FlashVars().startsWith(
      QStringLiteral("playerOpts=targetClip*http://127.0.0.1:9/live+stream.flv*s||")));
  EXPECT_TRUE(w.flashPlayer->FlashVars().endsWith(QStringLiteral("minWidth*240*i||")));
}

struct PlayStateCase {
  const char *name;
  bool loaded, url;
  bool info, media;
};

class MainFormPlayState : public MainFormTest,
                          public ::testing::WithParamInterface<PlayStateCase> {};

TEST_P(MainFormPlayState, EnablesTheMediaCommands) {
  const PlayStateCase &c = GetParam();
  TfrmMain &w = make();
  TAction *media[] = {w.actFixSize, w.actFullScreen, w.actOriginal,   w.actDouble,   w.actPlay,
                      w.actPause,   w.actStop,       w.Add2Favorites, w.ActThumbnail};
  // Give every command a handler, so only the look decides.
  w.actFLVInfo->SetOnExecute([](QObject *) {});
  for (TAction *a : media)
    a->SetOnExecute([](QObject *) {});
  if (c.url)
    w.FLVItem().AssignUrl("http://h/x.flv");
  w.SetPlayState(c.loaded);
  EXPECT_EQ(w.actFLVInfo->isEnabled(), c.info);
  for (TAction *a : media)
    EXPECT_EQ(a->isEnabled(), c.media) << a->objectName().toStdString();
  EXPECT_EQ(w.imgBackground->isVisibleTo(&w), !c.loaded);
  EXPECT_EQ(w.flashPlayer->isVisibleTo(&w), c.loaded);
  // The commands that are not the look's stay as they were.
  EXPECT_TRUE(w.actOpenFile->isEnabled() == w.actOpenFile->HasHandler());
  EXPECT_TRUE(w.actAutoReplay->isEnabled());
  EXPECT_TRUE(w.actAddPlayList->isEnabled());
}

const PlayStateCase kPlayStates[] = {
    {"IdleFile", false, false, false, false},
    {"IdleUrl", false, true, false, false},
    {"LoadedFile", true, false, true, true},
    {"LoadedUrl", true, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Table, MainFormPlayState, ::testing::ValuesIn(kPlayStates),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(MainFormTest, IdleShortcutsDoNothing) {
  TfrmMain &w = make();
  int ran = 0;
  w.actDouble->SetOnExecute([&](QObject *) { ++ran; });
  w.SetPlayState(false);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(ran, 0);
  w.SetPlayState(true);
  QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(ran, 1);
}

TEST_F(MainFormTest, ABrokenHistoryIsShownAndTheLaterStepsStillRun) {
  const QByteArray history = "<ProfileSettings><Profile ID=";
  writeFile(data("History.xml"), history);
  writeFile(data("PlayList.xml"),
            "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"0\"><Profile ID=\"0\" "
            "filename=\"/v/a.flv\" title=\"a.flv\"/></ProfileSettings>");
  TfrmMain &w = make();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].icon, desktop::MessageIcon::Error);
  EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("History.xml")))
      << dialogs.shown[0].text.toStdString();
  // The playlist, a later step, was read all the same.
  EXPECT_EQ(w.PlayListPanel->Lv->Items().Count(), 1);
  w.show();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(idleLook());
  // Nothing touches the broken file until the list changes.
  form.reset();
  EXPECT_EQ(readAll(data("History.xml")), history);
  EXPECT_FALSE(QFile::exists(data("History.xml.broken")));
}

// A list that failed to load keeps the user's file: its first change moves
// the file aside beside itself (numbered when the name is taken), says so
// once, and the list is saved normally from then on.
TEST_F(MainFormTest, ABrokenListIsKeptAsideAtItsFirstChangeAndSavedFromThenOn) {
  const QByteArray broken = "<ProfileSettings><Profile ID=\"0\" filename=";
  const QString clip = fx("h263_mp3.flv");
  struct Row {
    const char *name;
    const char *file;
    bool asideTaken; // a ".broken" of an earlier run is there already
    std::function<void(TfrmMain &)> change;
    // What the list file holds after the change, then after a second one.
    std::function<void(TfrmMain &, const QByteArray &)> check;
  };
  const auto holdsOnly = [&](const QStringList &paths) {
    return [=](TfrmMain &, const QByteArray &file) {
      for (const QString &p : paths)
        EXPECT_TRUE(file.contains(p.toUtf8())) << file.toStdString();
      EXPECT_EQ(file.count("<Profile "), paths.size()) << file.toStdString();
    };
  };
  const auto noFile = [&](TfrmMain &, const QByteArray &file) { EXPECT_EQ(file, "<missing>"); };
  const Row rows[] = {
      {"record history", "History.xml", false,
       [&](TfrmMain &w) { w.RecordListEntry(data("History.xml"), clip); }, holdsOnly({clip})},
      {"clear history", "History.xml", true, [&](TfrmMain &w) { w.actClearHistory->Execute(); },
       noFile},
      {"open file", "PlayList.xml", false,
       [&](TfrmMain &w) {
         dialogs.openNames = {{clip}};
         w.actOpenFile->Execute();
       },
       holdsOnly({clip})},
      {"add to playlist", "PlayList.xml", true,
       [&](TfrmMain &w) {
         dialogs.openNames = {{clip}};
         w.actAddPlayList->Execute();
       },
       holdsOnly({clip})},
      {"clear playlist", "PlayList.xml", false,
       [&](TfrmMain &w) { w.PlayListPanel->PopupItem(app::kListClear)->trigger(); }, noFile},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const QString file = data(QString::fromLatin1(r.file));
    writeFile(file, broken);
    const QString aside = file + (r.asideTaken ? ".broken-2" : ".broken");
    if (r.asideTaken)
      writeFile(file + ".broken", "an earlier run's");
    TfrmMain &w = make();
    ASSERT_EQ(dialogs.shown.size(), 1u) << "the failed load is said";
    r.change(w);
    EXPECT_EQ(readAll(aside), broken) << "the user's file is kept";
    if (r.asideTaken) {
      EXPECT_EQ(readAll(file + ".broken"), QByteArray("an earlier run's"));
    }
    r.check(w, readAll(file));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(dialogs.shown[1].text.contains(aside)) << dialogs.shown[1].text.toStdString();
    // Once: a second change saves without a word.
    r.change(w);
    r.check(w, readAll(file));
    form.reset();
    r.check(w, readAll(file));
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(readAll(aside), broken);
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(data(name));
    dialogs.shown.clear();
  }
}

// A full disk at exit: every file stays as it was, and each failed save is
// said. On a small tmpfs where the test may mount one, and through the write
// seam everywhere.
TEST_F(MainFormTest, AFullDiskAtExitKeepsEveryFileAndSaysSo) {
  const QByteArray prefs = R"({"volume": 0.25, "muted": false, "lastFolder": "", "positions": []})";
  const QByteArray settings("\x2c\x01\x00\x00\x01\x00\x00", 7);
  const QByteArray playList = "<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"0\">\n"
                              " <Profile ID=\"0\" filename=\"/v/a.flv\" title=\"a.flv\"/>\n"
                              "</ProfileSettings>\n";
  for (const bool mounted : {true, false}) {
    SCOPED_TRACE(mounted ? "a full tmpfs" : "a write seam that finds no space");
    QString folder = dir.path();
    QByteArray mountPoint;
    if (mounted) {
      folder = data("disk");
      ASSERT_TRUE(QDir().mkpath(folder));
      mountPoint = QFile::encodeName(folder);
      if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
        std::cout << "no tmpfs here (" << std::strerror(errno) << "); the seam alone\n";
        continue;
      }
    }
    SetDataDirectory(folder);
    const QString files[] = {folder + "/orlanview-preferences.json", folder + "/vevuredu.dat",
                             folder + "/PlayList.xml"};
    writeFile(files[0], prefs);
    writeFile(files[1], settings);
    writeFile(files[2], playList);
    TfrmMain &w = make();
    w.show();
    ASSERT_EQ(w.PlayListPanel->Lv->Items().Count(), 1);
    w.flashPlayer->setSoundLevel(0.75, true);
    w.PlayListPanel->SetPanelWidth(200);
    if (mounted) {
      // Filled to the last byte.
      const int fd = ::open((mountPoint + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0);
      const QByteArray page(4096, 'f');
      while (::write(fd, page.constData(), size_t(page.size())) > 0) {
      }
      while (::write(fd, "f", 1) > 0) {
      }
      ::close(fd);
    } else {
      desktop::SetFileWriteHooksForTest({[](int, const char *, size_t) -> ssize_t {
                                           errno = ENOSPC;
                                           return -1;
                                         },
                                         {}});
    }
    form.reset();
    desktop::SetFileWriteHooksForTest({});
    EXPECT_EQ(readAll(files[0]), prefs);
    EXPECT_EQ(readAll(files[1]), settings);
    EXPECT_EQ(readAll(files[2]), playList);
    QStringList said;
    for (const auto &m : dialogs.shown)
      said << m.text;
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("orlanview-preferences.json") &&
                said[0].contains("No space left on device"))
        << said[0].toStdString();
    EXPECT_TRUE(said[1].contains("vevuredu.dat") && said[1].contains("No space left on device"))
        << said[1].toStdString();
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
      EXPECT_FALSE(name.contains(".tmp-")) << "a temporary file was left: " << name.toStdString();
    dialogs.shown.clear();
    SetDataDirectory(dir.path());
    if (mounted) {
      ASSERT_EQ(::umount(mountPoint.constData()), 0);
    }
  }
}

TEST_F(MainFormTest, TheStartRemovesTheTemporariesOfAKilledRun) {
  const QString dead = QString::number(ov::test::DeadPid()), alive = QString::number(::getppid());
  const QStringList stale = {"History.xml.tmp-" + dead + "-0", "vevuredu.dat.tmp-" + dead + "-2",
                             "orlanview-preferences.json.tmp-" + dead + "-0"};
  const QStringList kept = {"PlayList.xml.tmp-" + alive + "-0", "notes.txt.tmp-" + dead + "-0"};
  for (const QString &n : stale + kept)
    writeFile(data(n), "half a file");
  make();
  for (const QString &n : stale)
    EXPECT_FALSE(QFile::exists(data(n))) << n.toStdString();
  for (const QString &n : kept)
    EXPECT_TRUE(QFile::exists(data(n))) << n.toStdString();
}

// A damaged preferences file is not replaced by the defaults at exit: it is
// kept aside and said once.
TEST_F(MainFormTest, ADamagedPreferencesFileIsKeptAsideAndSaidOnce) {
  const QByteArray damaged = "{\"volume\": 0.3, \"positions\": [{\"target\": \"/v/a.fl";
  writeFile(data("orlanview-preferences.json"), damaged);
  make();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].text.contains(data("orlanview-preferences.json.broken")))
      << dialogs.shown[0].text.toStdString();
  EXPECT_EQ(readAll(data("orlanview-preferences.json.broken")), damaged);
  form.reset();
  make();
  form.reset();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(readAll(data("orlanview-preferences.json.broken")), damaged);
  EXPECT_TRUE(readAll(data("orlanview-preferences.json")).contains("\"volume\""));
}

// ---- History in the File menu ------------------------------------------------

QByteArray historyFile(int n) {
  QByteArray x =
      "<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"" + QByteArray::number(n - 1) + "\">";
  for (int i = 0; i < n; ++i)
    x += "<Profile ID=\"" + QByteArray::number(i) + "\" filename=\"/v/" + QByteArray::number(i) +
         ".flv\"/>";
  return x + "</ProfileSettings>\n";
}

TEST_F(MainFormTest, HistoryMenuAtStartUp) {
  const std::pair<int, int> rows[] = {{0, 0}, {8, 7}, {12, 7}};
  for (const auto &[entries, shown] : rows) {
    if (entries > 0)
      writeFile(data("History.xml"), historyFile(entries));
    TfrmMain &w = make();
    const QStringList c = captions(w.MenuPop1);
    ASSERT_EQ(c.size(), 8 + shown) << entries;
    EXPECT_EQ(c[2], QStringLiteral("-"));
    EXPECT_EQ(c[3 + shown], QStringLiteral("Clear &History"));
    if (shown > 0) {
      EXPECT_EQ(c[3], QStringLiteral("/v/%1.flv").arg(entries - shown));
      EXPECT_EQ(c[2 + shown], QStringLiteral("/v/%1.flv").arg(entries - 1));
    }
    form.reset();
    QFile::remove(data("History.xml"));
  }
}

TEST_F(MainFormTest, HistoryItemOpensAndClearHistoryEmptiesFileAndMenu) {
  const QString clip = fx("h263_mp3.flv");
  writeFile(data("History.xml"), "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"0\"><Profile "
                                 "ID=\"0\" filename=\"" +
                                     clip.toUtf8() + "\"/></ProfileSettings>");
  TfrmMain &w = make();
  QAction *item = w.MenuPop1->actions().at(3);
  ASSERT_EQ(item->text(), clip);
  item->trigger();
  EXPECT_EQ(w.CurrentMedia(), clip);
  EXPECT_TRUE(loadedLook());
  w.actClearHistory->Execute();
  EXPECT_FALSE(QFile::exists(data("History.xml")));
  EXPECT_EQ(captions(w.MenuPop1),
            QStringList({"&Open File", "Open &URL", "-", "Clear &History", "-",
                         "Convert to &MP4...", "Save &Repaired Copy...", "E&xit"}));
}

} // namespace
