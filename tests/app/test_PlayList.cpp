#include "MainFormFixture.h"
#include "ModalDialog.h"

#include "OpenDialogs.h"

#include "ListBox.h"
#include "ListFileManager.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>

namespace {

class PlayListTest : public MainFormTest {
protected:
  // A copy of a fixture under a chosen name, in its own folder.
  QString copy(const char *fixture, const QString &name) {
    const QString path = media.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(QFile::copy(fx(fixture), path)) << name.toStdString();
    return path;
  }
  QStringList rows() const { return form->PlayListPanel->Lv->Items().List(); }
  int fileEntries() {
    if (!QFile::exists(data("PlayList.xml")))
      return -1;
    tXMLInfoMgr mgr(data("PlayList.xml"));
    return mgr.Root()->Count();
  }
  void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
    const ov::TRect r = form->PlayListPanel->Lv->ItemRect(row);
    QTest::mouseClick(form->PlayListPanel->Lv, Qt::LeftButton, mods,
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  void runList(int tag) { form->PlayListPanel->PopupItem(tag)->trigger(); }
  void showForm() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  QTemporaryDir media;
};

TEST_F(PlayListTest, AddByDialogSkipsRepeatsAndPlaysTheLastRowWhenIdle) {
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "sub/B clip.flv");
  TfrmMain &w = make();
  dialogs.openNames = {{a, b, a}, {}};
  w.actAddPlayList->Execute();
  ASSERT_FALSE(dialogs.asked.empty());
  EXPECT_EQ(dialogs.asked[0], (ScriptedDialogs::Asked{
                                  ScriptedDialogs::Kind::OpenFiles, QStringLiteral("Open FLV File"),
                                  QStringLiteral("FLV File(*.flv);;All File(*.*)"), QString()}));
  EXPECT_EQ(rows(), QStringList({"a.flv", "B clip.flv"}));
  EXPECT_EQ(w.PlayList(), QStringList({a, b}));
  EXPECT_EQ(fileEntries(), 2);
  // Nothing was playing: the last row became current and plays.
  EXPECT_EQ(w.PlayListPanel->Lv->ItemIndex(), 1);
  EXPECT_EQ(w.PlayIndex(), 1);
  EXPECT_EQ(w.CurrentMedia(), b);
  EXPECT_TRUE(loadedLook());
  // Cancel changes nothing; while playing, adding does not switch media.
  w.actAddPlayList->Execute();
  dialogs.openNames = {{copy("flashsv.flv", "c.flv")}};
  w.actAddPlayList->Execute();
  EXPECT_EQ(rows().size(), 3);
  EXPECT_EQ(w.CurrentMedia(), b);
}

TEST_F(PlayListTest, DropsFilterAndKeepTheirOrder) {
  const QString a = copy("h263_mp3.flv", "a.flv");
  const QString upper = copy("h263_adpcm.flv", "LOUD.FLV");
  const QString other = copy("h263_mp3.flv", "movie.mp4");
  ASSERT_TRUE(QDir(media.path()).mkdir("folder.flv"));
  TfrmMain &w = make();
  w.DropfilesMessage({media.filePath("folder.flv"), media.filePath("missing.flv"), other});
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_TRUE(idleLook()) << "a drop without an accepted file plays nothing";
  EXPECT_EQ(fileEntries(), -1);
  w.DropfilesMessage({upper, other, a, upper});
  EXPECT_EQ(rows(), QStringList({"LOUD.FLV", "a.flv"}));
  EXPECT_EQ(w.CurrentMedia(), a);
  EXPECT_EQ(w.PlayIndex(), 1);
}

TEST_F(PlayListTest, DroppingAFileAlreadyThereStillPlaysTheLastRow) {
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "b.flv");
  TfrmMain &w = make();
  w.DropfilesMessage({a, b});
  w.actStop->Execute();
  ASSERT_TRUE(idleLook());
  w.DropfilesMessage({a});
  EXPECT_EQ(rows().size(), 2);
  EXPECT_EQ(w.CurrentMedia(), b);
}

TEST_F(PlayListTest, DropEventFromTheDesktopReachesThePlayList) {
  const QString a = copy("h263_mp3.flv", "a.flv");
  TfrmMain &w = make();
  showForm();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("http://h/x.flv"))});
  // As the desktop delivers a drop: the drag enters, then it is dropped.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &drop);
  EXPECT_EQ(w.PlayList(), QStringList({a}));
}

TEST_F(PlayListTest, AThousandFilesAtOnceAsIfOneByOne) {
  TfrmMain &w = make();
  QStringList paths;
  for (int i = 0; i < 1000; ++i) {
    const QString p = media.filePath(QStringLiteral("clip%1.flv").arg(i, 4, 10, QChar('0')));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    paths.append(p);
  }
  w.DropfilesMessage(paths);
  EXPECT_EQ(rows().size(), 1000);
  EXPECT_EQ(rows().front(), QStringLiteral("clip0000.flv"));
  EXPECT_EQ(rows().back(), QStringLiteral("clip0999.flv"));
  EXPECT_EQ(fileEntries(), 1000);
  tXMLInfoMgr mgr(data("PlayList.xml"));
  EXPECT_EQ(mgr.Root()->MaxID(), 999);
  EXPECT_EQ(mgr.Root()->Profile(500)->Filename(), paths[500]);
}

TEST_F(PlayListTest, EndOfMediaPlaysTheNextEntryForReal) {
  const QString a = copy("h263_adpcm.flv", "a.flv"), b = copy("flashsv.flv", "b.flv");
  TfrmMain &w = make();
  w.DropfilesMessage({a, b});
  w.PlayListEntry(0);
  ASSERT_EQ(w.CurrentMedia(), a);
  // The engine's test clock runs the clip to its end; the report opens b.
  ASSERT_TRUE(waitFor([&] { return w.CurrentMedia() == b; }));
  EXPECT_EQ(w.PlayIndex(), 1);
  EXPECT_EQ(w.LastPlayIndex(), 0);
  // And after the last, the first again.
  ASSERT_TRUE(waitFor([&] { return w.CurrentMedia() == a; }));
  EXPECT_EQ(w.PlayIndex(), 0);
}

TEST_F(PlayListTest, OnlyTheExactEndReportAdvances) {
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "b.flv");
  TfrmMain &w = make();
  w.DropfilesMessage({a, b});
  w.PlayListEntry(0);
  w.flashPlayerFSCommand(w.flashPlayer, QStringLiteral("x"), QStringLiteral("onplayend"));
  w.flashPlayerFSCommand(w.flashPlayer, QStringLiteral("onPlayEnd"), QString());
  w.flashPlayerFSCommand(w.flashPlayer, QStringLiteral("x"), QStringLiteral("onPlayEnd "));
  EXPECT_EQ(w.PlayIndex(), 0);
  w.flashPlayerFSCommand(w.flashPlayer, QStringLiteral("anything"), QStringLiteral("onPlayEnd"));
  EXPECT_EQ(w.PlayIndex(), 1);
  EXPECT_EQ(w.CurrentMedia(), b);
}

TEST_F(PlayListTest, CommandLineMediaHasNoSuccessorAndASingleEntryRepeats) {
  const QString a = copy("h263_mp3.flv", "a.flv");
  {
    TfrmMain &w = make();
    w.DropfilesMessage({a});
    form.reset();
  }
  TfrmMain &w = make(fx("h263_adpcm.flv"));
  ASSERT_EQ(rows().size(), 1);
  w.PlayNext();
  EXPECT_EQ(w.CurrentMedia(), fx("h263_adpcm.flv"));
  w.PlayListEntry(0);
  w.PlayNext();
  EXPECT_EQ(w.PlayIndex(), 0);
  EXPECT_EQ(w.LastPlayIndex(), 0);
  EXPECT_EQ(w.CurrentMedia(), a);
}

// Media that did not come from a row plays alone: the play mark leaves the
// playlist (Open File's own row may keep it), and at its end nothing starts.
// The playlist's files are gone by then, so a row that started would fail
// and show the idle look.
enum class Route { PlayListRow, LiveRow, CommandLine, History, Favorites, OpenUrl, OpenFile };

struct AloneCase {
  const char *name;
  Route route;
  int playIndex; // the play mark while it plays
  bool follows;  // the end starts the next row
};

class PlayAlone : public PlayListTest, public ::testing::WithParamInterface<AloneCase> {
protected:
  void writeList(const char *file, const QString &path) {
    QFile f(data(QString::fromLatin1(file)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<?xml version=\"1.0\"?><ProfileSettings MaxID=\"0\"><Profile ID=\"0\" filename=\"" +
             path + "\" title=\"c\"/></ProfileSettings>")
                .toUtf8());
  }
};

TEST_P(PlayAlone, NothingFollowsMediaFromElsewhere) {
  const AloneCase &c = GetParam();
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "b.flv");
  const QString other = copy("flashsv.flv", "other/c.flv");
  const QString url = QStringLiteral("http://127.0.0.1:9/live.flv");
  writeList("History.xml", other);
  writeList("Favorites.xml", other);
  TfrmMain &w = make(c.route == Route::CommandLine ? other : QString());
  w.PlayListGlue().AddFilesToPlayList({a, b});
  if (c.route != Route::CommandLine)
    w.PlayListEntry(0);
  QString expected = other;
  switch (c.route) {
  case Route::PlayListRow:
  case Route::CommandLine:
    expected = c.route == Route::PlayListRow ? a : other;
    break;
  case Route::LiveRow:
    // A stream whose length is not known yet: live.
    w.PlayListGlue().AddFilesToPlayList({url});
    w.PlayListEntry(2);
    expected = url;
    break;
  case Route::History:
    ASSERT_EQ(w.MenuPop1->actions().at(3)->text(), other);
    w.MenuPop1->actions().at(3)->trigger();
    break;
  case Route::Favorites:
    w.MenuPop4->actions().last()->trigger();
    break;
  case Route::OpenUrl:
    ovtest::WhenModal<TfrmInputUrl>([url](TfrmInputUrl *d) {
      d->cboURL->setFocus();
      QTest::keyClicks(d->cboURL, url);
      QTest::keyClick(d->cboURL, Qt::Key_Return);
    });
    w.actOpenUrl->Execute();
    expected = url;
    break;
  case Route::OpenFile:
    dialogs.openNames = {{other}};
    w.actOpenFile->Execute();
    break;
  }
  ASSERT_EQ(w.CurrentMedia(), expected);
  ASSERT_TRUE(loadedLook());
  EXPECT_EQ(w.PlayIndex(), c.playIndex);
  EXPECT_EQ(w.PlayListPanel->Lv->PlayingItem(), c.playIndex);

  for (const QString &row : w.PlayList().List()) {
    if (row != other && row != url) {
      ASSERT_TRUE(QFile::remove(row));
    }
  }
  if (c.route == Route::OpenFile) {
    ASSERT_TRUE(QFile::remove(other));
  }
  w.flashPlayerFSCommand(w.flashPlayer, QStringLiteral("x"), QStringLiteral("onPlayEnd"));
  if (c.follows) {
    EXPECT_TRUE(idleLook());
    EXPECT_FALSE(w.IdleLine().isEmpty());
  } else {
    EXPECT_TRUE(loadedLook()) << w.IdleLine().toStdString();
    EXPECT_TRUE(w.IdleLine().isEmpty()) << w.IdleLine().toStdString();
    EXPECT_EQ(w.CurrentMedia(), expected);
  }
}

const AloneCase kAlone[] = {
    {"ARowIsFollowed", Route::PlayListRow, 0, true},
    {"ALiveStreamRowIsNot", Route::LiveRow, 2, false},
    {"CommandLine", Route::CommandLine, -1, false},
    {"History", Route::History, -1, false},
    {"Favorites", Route::Favorites, -1, false},
    {"OpenUrl", Route::OpenUrl, -1, false},
    {"OpenFileKeepsItsMark", Route::OpenFile, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Table, PlayAlone, ::testing::ValuesIn(kAlone),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PlayListTest, StopThenPlayDoesNothing) {
  TfrmMain &w = make();
  ASSERT_TRUE(w.OpenMedia(fx("h263_mp3.flv"), true));
  EXPECT_TRUE(w.actPlay->Execute());
  w.actStop->Execute();
  EXPECT_TRUE(idleLook());
  EXPECT_FALSE(w.actPlay->isEnabled());
  EXPECT_FALSE(w.actPlay->Execute());
  EXPECT_EQ(w.CurrentMedia(), fx("h263_mp3.flv"));
}

TEST_F(PlayListTest, AutoReplayReachesTheMovieOnlyWhenShown) {
  TfrmMain &w = make();
  w.actAutoReplay->Execute();
  EXPECT_TRUE(w.actAutoReplay->Checked());
  ASSERT_TRUE(w.OpenMedia(fx("h263_mp3.flv"), true));
  EXPECT_TRUE(w.flashPlayer->FlashVars().contains(QStringLiteral("autoRewind*true*b||")));
  EXPECT_TRUE(w.flashPlayer->options().autoRewind);
  w.actAutoReplay->Execute();
  EXPECT_FALSE(w.flashPlayer->options().autoRewind);
  EXPECT_EQ(w.flashPlayer->GetVariable(QStringLiteral("varValue")),
            QStringLiteral("autoRewind*false*b"));
}

TEST_F(PlayListTest, MovedRowCarriesItsSelectionSoDeleteTakesIt) {
  QStringList paths;
  for (const char *n : {"a.flv", "b.flv", "c.flv"})
    paths.append(copy("h263_mp3.flv", QString::fromLatin1(n)));
  TfrmMain &w = make();
  showForm();
  w.PlayListGlue().AddFilesToPlayList(paths);
  clickRow(2);
  w.PlayListPanel->Lv->setFocus();
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_Up, Qt::ControlModifier);
  ASSERT_EQ(rows(), QStringList({"a.flv", "c.flv", "b.flv"}));
  EXPECT_EQ(w.PlayListPanel->Lv->ItemIndex(), 1);
  EXPECT_TRUE(w.PlayListPanel->Lv->Selected(1));
  EXPECT_FALSE(w.PlayListPanel->Lv->Selected(2));
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(rows(), QStringList({"a.flv", "b.flv"}));
  EXPECT_EQ(w.PlayList(), QStringList({paths[0], paths[1]}));
  EXPECT_EQ(fileEntries(), 2);
}

TEST_F(PlayListTest, NextFollowsThePlayingEntryThroughMovesAndDeletes) {
  QStringList paths;
  for (const char *n : {"a.flv", "b.flv", "c.flv"})
    paths.append(copy("h263_mp3.flv", QString::fromLatin1(n)));
  TfrmMain &w = make();
  showForm();
  w.PlayListGlue().AddFilesToPlayList(paths);
  w.LvItemDlbClick(w.PlayListPanel->Lv, 0);
  ASSERT_EQ(w.CurrentMedia(), paths[0]);
  // The playing row goes down; the next clip is the one after it, not itself.
  w.PlayListPanel->Lv->SetItemIndex(0);
  runList(2);
  EXPECT_EQ(w.PlayIndex(), 1);
  w.PlayNext();
  EXPECT_EQ(w.CurrentMedia(), paths[2]);
  EXPECT_EQ(w.PlayIndex(), 2);
  // Deleting the playing row leaves nothing next until a row is started.
  clickRow(2);
  runList(3);
  EXPECT_EQ(w.PlayIndex(), -1);
  const QString before = w.CurrentMedia();
  w.PlayNext();
  EXPECT_EQ(w.CurrentMedia(), before);
  EXPECT_EQ(w.PlayIndex(), -1);
}

TEST_F(PlayListTest, CtrlDDeletesInThePlayListAndDoublesElsewhere) {
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "b.flv");
  TfrmMain &w = make();
  int doubled = 0;
  w.actDouble->SetOnExecute([&](QObject *) { ++doubled; });
  showForm();
  w.DropfilesMessage({a, b}); // loaded: Double Size is enabled
  ASSERT_TRUE(w.actDouble->isEnabled());
  w.PlayListPanel->Lv->setFocus();
  clickRow(0);
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(rows(), QStringList({"b.flv"}));
  EXPECT_EQ(doubled, 0);
  w.flashPlayer->setFocus();
  QTest::keyClick(w.flashPlayer, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(doubled, 1);
  EXPECT_EQ(rows().size(), 1);
  // Ctrl+Down and Ctrl+Up act only in the playlist.
  w.DropfilesMessage({a});
  w.PlayListPanel->Lv->setFocus();
  clickRow(0);
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(rows(), QStringList({"a.flv", "b.flv"}));
}

TEST_F(PlayListTest, SurvivesARestartAndRepeatedPathsCollapseOnSave) {
  const QString a = copy("h263_mp3.flv", "a.flv");
  QFile f(data("PlayList.xml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("<?xml version=\"1.0\"?><ProfileSettings MaxID=\"1\"><Profile ID=\"0\" filename=\"" + a +
           "\" title=\"a.flv\"/><Profile ID=\"1\" filename=\"" + a +
           "\" title=\"again.flv\"/></ProfileSettings>")
              .toUtf8());
  f.close();
  {
    TfrmMain &w = make();
    EXPECT_EQ(rows(), QStringList({"a.flv", "again.flv"}));
    EXPECT_EQ(w.PlayList(), QStringList({a, a}));
    // Unchanged during the run: the file is left as it is at exit.
    form.reset();
    EXPECT_EQ(fileEntries(), 2);
  }
  {
    TfrmMain &w = make();
    w.ListControlExecute(nullptr);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(fileEntries(), 1);
    form.reset();
  }
  make();
  EXPECT_EQ(rows(), QStringList({"a.flv"}));
}

} // namespace
