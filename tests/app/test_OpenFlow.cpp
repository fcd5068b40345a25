// The open flow on the real window: what follows the end of the media, and
// the keyboard focus, which belongs to the picture after an open, a drop or a
// menu command, and stays in the playlist while the user works there.

#include "MainFormFixture.h"

#include "ListBox.h"
#include "OpenFlow.h"

#include <QFile>
#include <QMenu>

namespace {

struct EndCase {
  const char *name;
  bool fromPlayList, stream;
  int64_t durationMs;
  bool next;
};

class EndOfMedia : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfMedia, StartsTheNextRowOnlyForARowThatIsNotLive) {
  const EndCase &c = GetParam();
  EXPECT_EQ(app::EndStartsNext(c.fromPlayList, c.stream, c.durationMs), c.next);
}

INSTANTIATE_TEST_SUITE_P(Table, EndOfMedia,
                         ::testing::Values(EndCase{"RowFile", true, false, 10000, true},
                                           // A file whose length the engine did not learn.
                                           EndCase{"RowFileOfUnknownLength", true, false, 0, true},
                                           EndCase{"RowStreamWithALength", true, true, 10000, true},
                                           EndCase{"RowLiveStream", true, true, 0, false},
                                           EndCase{"ElsewhereFile", false, false, 10000, false},
                                           EndCase{"ElsewhereLiveStream", false, true, 0, false}),
                         [](const auto &row) { return std::string(row.param.name); });

class FocusTest : public MainFormTest {
protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_TRUE(media.isValid());
  }
  QString copy(const char *fixture, const char *name) {
    const QString path = media.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(QFile::copy(fx(fixture), path));
    return path;
  }
  void showActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  QWidget *focus() const { return QApplication::focusWidget(); }
  ov::TIListBox *lv() const { return form->PlayListPanel->Lv; }
  void clickRow(int row) {
    const ov::TRect r = lv()->ItemRect(row);
    QTest::mouseClick(lv(), Qt::LeftButton, {},
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  // Chooses Item from Menu the way a user does: the menu drops, the item is clicked.
  void choose(QMenu *Menu, QAction *Item) {
    Menu->popup(form->mapToGlobal(QPoint(20, 80)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Item).center());
    QCoreApplication::processEvents();
  }
  QTemporaryDir media;
};

TEST_F(FocusTest, AnIdleStartGivesThePictureTheKeysNotThePlayList) {
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "b.flv");
  {
    TfrmMain &w = make();
    w.PlayListGlue().AddFilesToPlayList({a, b});
    form.reset();
  }
  TfrmMain &w = make();
  ASSERT_EQ(w.PlayList().size(), 2);
  showActive();
  EXPECT_EQ(focus(), w.imgBackground);
  // Opened from the menu's history or anywhere else: the player takes them.
  ASSERT_TRUE(w.OpenMedia(a, true));
  ASSERT_TRUE(waitFor([&] { return focus() == w.flashPlayer; }));
  // Ctrl+D is Double Size, not the playlist's Delete.
  const QSize before = w.size();
  QTest::keyClick(focus(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(w.PlayList().size(), 2);
  EXPECT_NE(w.size(), before);
  // Stop: the idle picture holds them again.
  ASSERT_TRUE(w.actStop->Execute());
  EXPECT_EQ(focus(), w.imgBackground);
}

TEST_F(FocusTest, AClickIntoThePlayListKeepsThemThereUntilAnOpenADropOrAMenuCommand) {
  const QString a = copy("h263_mp3.flv", "a.flv"), b = copy("h263_adpcm.flv", "b.flv");
  TfrmMain &w = make();
  showActive();
  w.DropfilesMessage({a, b});
  ASSERT_EQ(w.CurrentMedia(), b);
  EXPECT_EQ(focus(), w.flashPlayer);

  // A click into the playlist, and rows played from it there, keep them there.
  clickRow(0);
  ASSERT_EQ(focus(), lv());
  QTest::keyClick(lv(), Qt::Key_Return);
  ASSERT_EQ(w.CurrentMedia(), a);
  EXPECT_EQ(focus(), lv());
  w.LvItemDlbClick(lv(), 1);
  EXPECT_EQ(focus(), lv());

  // A command from a menu gives them back to the picture.
  choose(w.MenuPop3, w.actPause);
  ASSERT_TRUE(waitFor([&] { return focus() == w.flashPlayer; }));

  // So does a drop, even of nothing the playlist takes.
  clickRow(1);
  ASSERT_EQ(focus(), lv());
  w.DropfilesMessage({media.filePath(QStringLiteral("none.txt"))});
  EXPECT_EQ(focus(), w.flashPlayer);

  // And an open from elsewhere.
  clickRow(1);
  ASSERT_EQ(focus(), lv());
  ASSERT_TRUE(w.OpenMedia(fx("flashsv.flv"), true));
  EXPECT_EQ(focus(), w.flashPlayer);
}

} // namespace
