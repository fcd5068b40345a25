// Open File and Open URL through the window: what is opened, what the
// playlist and the history become, and what a failed or cancelled open
// leaves alone.

#include "MainFormFixture.h"
#include "ModalDialog.h"

#include "History.h"
#include "ImageButton.h"
#include "ListBox.h"
#include "ListFileManager.h"
#include "OpenDialogs.h"
#include "SkinDialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class OpenCommandsTest : public MainFormTest {
protected:
  QStringList rows() const { return form->PlayListPanel->Lv->Items().List(); }
  QStringList fileEntries(const QString &name) {
    QStringList paths;
    if (!QFile::exists(data(name)))
      return paths;
    tXMLInfoMgr mgr(data(name));
    for (int i = 0; i < mgr.Root()->Count(); ++i)
      paths.append(mgr.Root()->Profile(i)->Filename());
    return paths;
  }
  QStringList historyItems() const {
    QStringList items;
    for (const lists::TListEntry &e : lists::MenuHistory(form->MenuPop1).Entries())
      items.append(e.Path);
    return items;
  }
  // Opens `path` with Open File as the dialog's answer.
  void openFile(const QString &path) {
    dialogs.openNames = {{path}};
    form->actOpenFile->Execute();
  }
};

TEST_F(OpenCommandsTest, OpenFileMakesThePlaylistThatFileAndRecordsIt) {
  TfrmMain &w = make();
  const QString first = fx("h263_mp3.flv"), second = fx("h263_adpcm.flv");
  dialogs.openNames = {{first, fx("flashsv.flv")}};
  w.actAddPlayList->Execute();
  ASSERT_EQ(rows().size(), 2);

  openFile(second);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1],
            (ScriptedDialogs::Asked{
                ScriptedDialogs::Kind::OpenFile, QStringLiteral("Open FLV File"),
                QStringLiteral("FLV File(*.flv);;All File(*.*)"), QStringLiteral("flv")}));
  EXPECT_TRUE(loadedLook());
  EXPECT_EQ(w.CurrentMedia(), second);
  // Both views of the playlist are that one file, and it is the one playing.
  EXPECT_EQ(rows(), QStringList({"h263_adpcm.flv"}));
  EXPECT_EQ(w.PlayList(), QStringList({second}));
  EXPECT_EQ(w.PlayIndex(), 0);
  EXPECT_EQ(fileEntries("PlayList.xml"), QStringList({second}));
  EXPECT_EQ(fileEntries("History.xml"), QStringList({second}));
  EXPECT_EQ(historyItems(), QStringList({second}));

  // A second file goes to the history's bottom; one already there keeps its place.
  openFile(first);
  openFile(second);
  EXPECT_EQ(fileEntries("History.xml"), QStringList({second, first}));
  EXPECT_EQ(historyItems(), QStringList({second, first}));
  EXPECT_EQ(fileEntries("PlayList.xml"), QStringList({second}));
}

TEST_F(OpenCommandsTest, ARejectedOrCancelledOpenKeepsPlaylistAndHistory) {
  TfrmMain &w = make();
  const QString good = fx("h263_mp3.flv");
  openFile(good);
  dialogs.openNames = {{fx("h263_adpcm.flv")}};
  w.actAddPlayList->Execute();
  const QByteArray playList = readAll(data("PlayList.xml"));
  const QByteArray history = readAll(data("History.xml"));
  ASSERT_EQ(rows().size(), 2);

  for (const QString &bad : {fx("empty.flv"), data("no such file.flv")}) {
    openFile(bad);
    EXPECT_TRUE(idleLook()) << bad.toStdString();
    EXPECT_EQ(rows(), QStringList({"h263_mp3.flv", "h263_adpcm.flv"})) << bad.toStdString();
    EXPECT_EQ(readAll(data("PlayList.xml")), playList) << bad.toStdString();
    EXPECT_EQ(readAll(data("History.xml")), history) << bad.toStdString();
    EXPECT_EQ(historyItems(), QStringList({good})) << bad.toStdString();
  }
  // Cancel: nothing is opened at all.
  ASSERT_TRUE(w.OpenMedia(good, true));
  dialogs.openNames.clear();
  w.actOpenFile->Execute();
  EXPECT_TRUE(loadedLook());
  EXPECT_EQ(rows().size(), 2);
  EXPECT_EQ(readAll(data("History.xml")), history);
}

TEST_F(OpenCommandsTest, OpenUrlOpensTheTrimmedTextAsAStreamAndRecordsIt) {
  TfrmMain &w = make();
  const QString playListBefore = readAll(data("PlayList.xml"));
  // Whatever the user confirms is handed over, an address or not.
  for (const QString &typed : {QStringLiteral("  http://127.0.0.1:9/live.flv \t"),
                               QStringLiteral(" not an address at all ")}) {
    ovtest::WhenModal<TfrmInputUrl>([typed](TfrmInputUrl *d) {
      d->cboURL->setFocus();
      QTest::keyClicks(d->cboURL, typed);
      QTest::keyClick(d->cboURL, Qt::Key_Return);
    });
    w.actOpenUrl->Execute();
    const QString trimmed = typed.trimmed();
    EXPECT_EQ(w.CurrentMedia(), trimmed);
    EXPECT_TRUE(w.FLVItem().IsUrl) << trimmed.toStdString();
    EXPECT_TRUE(loadedLook()) << trimmed.toStdString();
    EXPECT_EQ(historyItems().last(), trimmed);
    EXPECT_EQ(fileEntries("History.xml").last(), trimmed);
  }
  // The playlist is not touched.
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_EQ(readAll(data("PlayList.xml")), playListBefore);
}

TEST_F(OpenCommandsTest, OpenUrlClosedWithoutOkOpensNothing) {
  TfrmMain &w = make();
  ASSERT_TRUE(w.OpenMedia(fx("h263_mp3.flv"), true));
  const std::function<void(TfrmInputUrl *)> closers[] = {
      [](TfrmInputUrl *d) { d->btnCancel->click(); },
      [](TfrmInputUrl *d) {
        QTest::mouseClick(d->findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName),
                          Qt::LeftButton);
      },
      [](TfrmInputUrl *d) { QTest::keyClick(d->cboURL, Qt::Key_Escape); },
  };
  for (const auto &close : closers) {
    ovtest::WhenModal<TfrmInputUrl>([close](TfrmInputUrl *d) {
      QTest::keyClicks(d->cboURL, QStringLiteral("http://h/x.flv"));
      close(d);
    });
    w.actOpenUrl->Execute();
    EXPECT_EQ(w.CurrentMedia(), fx("h263_mp3.flv"));
    EXPECT_TRUE(loadedLook());
    EXPECT_FALSE(QFile::exists(data("History.xml")));
  }
}

TEST_F(OpenCommandsTest, TheShortcutsOpenTheCommands) {
  TfrmMain &w = make();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs.asked.size(), 1u);
  bool asked = false;
  ovtest::WhenModal<TfrmInputUrl>([&](TfrmInputUrl *d) {
    asked = true;
    d->reject();
  });
  QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(asked);
}

} // namespace
