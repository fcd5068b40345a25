// The view modes on the real main window: the layout inside the frame, the
// size commands, full screen without frame, menu bar or playlist, always on
// top across it, the double release and the keys, and the playlist panel with
// its toggle buttons at its edge.

#include "MainFormFixture.h"

#include "ImageButton.h"
#include "ListBox.h"
#include "MediaItem.h"
#include "SkinStore.h"
#include "UiConstants.h"
#include "ViewModes.h"

#include <QFile>
#include <QLayout>
#include <QScreen>

namespace {

class MainFormViews : public MainFormTest {
protected:
  // A shown window playing a 320 x 240 file, with the double release on a
  // clock of the test's.
  TfrmMain &playing() {
    TfrmMain &w = make(fx("h263_mp3.flv"));
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Views().SetTicks([this] { return ticks; });
    return w;
  }
  static QRect inWindow(const QWidget *w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  }
  static int panelLeftInMenuBar(const TfrmMain &w) {
    return w.MenuBar().MenuPanel->mapFrom(&w, w.PlayListPanel->mapTo(&w, QPoint(0, 0))).x();
  }
  bool waitForGeometry(const TfrmMain &w, const QRect &r) {
    return waitFor([&] { return w.geometry() == r; }, 3000);
  }
  quint32 ticks = 100000;
};

} // namespace

TEST_F(MainFormViews, TheLayoutInsideTheFrame) {
  TfrmMain &w = playing();
  const int W = w.width(), H = w.height();
  EXPECT_EQ(inWindow(w.MenuBar().MenuPanel), QRect(5, 38, W - 10, 26));
  EXPECT_EQ(inWindow(w.MainFace), QRect(5, 64, W - 10, H - 64 - 47));
  EXPECT_EQ(inWindow(w.PlayListPanel), QRect(W - 5 - 136, 64, 136, H - 64 - 47));
  EXPECT_EQ(inWindow(w.MainPanel), QRect(5, 64, W - 10 - 136, H - 64 - 47));
  EXPECT_EQ(w.flashPlayer->geometry(), w.MainPanel->rect());
  EXPECT_EQ(w.PlayListPanel->SizeBarWidth(), 6);
  EXPECT_EQ(w.PlayListPanel->BorderColor(), QColor(232, 250, 255));
  EXPECT_EQ(w.PlayListPanel->Color(), QColor(140, 140, 140));
  // The list leaves the size bar uncovered.
  EXPECT_EQ(inWindow(w.PlayListPanel->Lv).left(), inWindow(w.PlayListPanel).left() + 6);

  // The toggle buttons: 32 x 16 at the top 4 of the menu bar, just left of
  // the panel's edge, the open one in front.
  for (const ov::TSinImgBtn *b : {w.MenuBar().PLLeft, w.MenuBar().PLRight}) {
    EXPECT_EQ(b->parentWidget(), w.MenuBar().MenuPanel);
    EXPECT_EQ(b->geometry(), QRect(panelLeftInMenuBar(w) - 32, 4, 32, 16))
        << b->objectName().toStdString();
    EXPECT_FALSE(b->ImageNormal().isNull());
    EXPECT_FALSE(b->ImageHot().isNull());
    EXPECT_FALSE(b->ImageDown().isNull());
  }
  EXPECT_GT(w.MenuBar().MenuPanel->children().indexOf(w.MenuBar().PLLeft),
            w.MenuBar().MenuPanel->children().indexOf(w.MenuBar().PLRight));
}

TEST_F(MainFormViews, SizeCommandsKeepLeftAndTop) {
  struct Case {
    TAction *TMainActions::*Action;
    QSize Window;
  };
  // 320 x 240 with the frame, the panel at 136, the menu bar and the control
  // bar: 100 % is within 550 x 400, 200 % is 452 x 339 plus 146 x 148.
  const Case cases[] = {{&TMainActions::actDouble, {598, 487}},
                        {&TMainActions::actOriginal, {550, 400}},
                        {&TMainActions::actDouble, {598, 487}},
                        {&TMainActions::actFixSize, {550, 400}}};
  TfrmMain &w = playing();
  w.move(40, 30);
  ASSERT_TRUE(waitFor([&] { return w.pos() == QPoint(40, 30); }));
  for (const Case &c : cases) {
    ASSERT_TRUE((w.*c.Action)->Execute());
    EXPECT_EQ(w.geometry(), QRect(QPoint(40, 30), c.Window))
        << (w.*c.Action)->objectName().toStdString();
    EXPECT_FALSE((w.*c.Action)->Checked());
  }
}

TEST_F(MainFormViews, FullScreenShowsOnlyThePictureAndLeavingRestoresAll) {
  TfrmMain &w = playing();
  w.setGeometry(60, 40, 600, 430);
  ASSERT_TRUE(waitForGeometry(w, QRect(60, 40, 600, 430)));
  int64_t playerTicks = 0;
  w.flashPlayer->setTickSource([&] { return playerTicks; });

  ASSERT_TRUE(w.actFullScreen->Execute());
  EXPECT_TRUE(w.FullScreen());
  EXPECT_TRUE(w.actFullScreen->Checked());
  EXPECT_TRUE(w.isFullScreen());
  const QRect screen = w.screen()->geometry();
  ASSERT_TRUE(waitForGeometry(w, screen));
  QCoreApplication::processEvents();
  // The video area is the whole window; nothing of the frame is left.
  EXPECT_EQ(w.layout()->contentsMargins(), QMargins());
  EXPECT_EQ(inWindow(w.MainFace), w.rect());
  EXPECT_EQ(inWindow(w.flashPlayer), w.rect());
  for (const QWidget *c :
       {static_cast<QWidget *>(w.MenuBar().MenuPanel), static_cast<QWidget *>(w.Frame().SinMin),
        static_cast<QWidget *>(w.Frame().SinMax), static_cast<QWidget *>(w.Frame().SinClose),
        static_cast<QWidget *>(w.Frame().SinLogo), static_cast<QWidget *>(w.PlayListPanel)})
    EXPECT_FALSE(c->isVisible()) << c->objectName().toStdString();
  EXPECT_FALSE(w.actPlayList->isEnabled());
  // The control bar lies over the picture and goes with the cursor after 8 s.
  const flash::ControlBarOptions &o = w.flashPlayer->options();
  EXPECT_EQ(o.hideDelayMs, 8000);
  EXPECT_TRUE(o.playerAutoHide);
  EXPECT_TRUE(o.autoHideMouse);
  EXPECT_TRUE(o.playerOverMovie);
  EXPECT_TRUE(w.flashPlayer->isBarVisible());
  playerTicks += 8000;
  w.flashPlayer->updateAutoHide();
  EXPECT_FALSE(w.flashPlayer->isBarVisible());
  EXPECT_EQ(w.flashPlayer->cursor().shape(), Qt::BlankCursor);

  ASSERT_TRUE(w.actFullScreen->Execute());
  EXPECT_FALSE(w.FullScreen());
  EXPECT_FALSE(w.actFullScreen->Checked());
  EXPECT_FALSE(w.isFullScreen());
  EXPECT_TRUE(waitForGeometry(w, QRect(60, 40, 600, 430)));
  EXPECT_EQ(w.layout()->contentsMargins(), QMargins(5, 38, 5, 47));
  EXPECT_EQ(w.FStor->IT(), 38);
  for (const QWidget *c :
       {static_cast<QWidget *>(w.MenuBar().MenuPanel), static_cast<QWidget *>(w.Frame().SinClose),
        static_cast<QWidget *>(w.Frame().SinLogo), static_cast<QWidget *>(w.PlayListPanel)})
    EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
  EXPECT_TRUE(w.actPlayList->isEnabled());
  EXPECT_FALSE(o.playerAutoHide);
  EXPECT_FALSE(o.autoHideMouse);
  EXPECT_FALSE(o.playerOverMovie);
  EXPECT_TRUE(w.flashPlayer->isBarVisible());
}

TEST_F(MainFormViews, ASizeCommandInFullScreenLeavesItFirst) {
  TfrmMain &w = playing();
  w.setGeometry(60, 40, 600, 430);
  ASSERT_TRUE(waitForGeometry(w, QRect(60, 40, 600, 430)));
  ASSERT_TRUE(w.actFullScreen->Execute());
  ASSERT_TRUE(w.actDouble->Execute());
  EXPECT_FALSE(w.FullScreen());
  EXPECT_FALSE(w.isFullScreen());
  EXPECT_TRUE(w.PlayListPanel->isVisible());
  // The frame's insets count again in the size: 452 x 339 plus 146 x 148.
  EXPECT_TRUE(waitForGeometry(w, QRect(60, 40, 598, 487)))
      << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
}

TEST_F(MainFormViews, AlwaysOnTopStaysAcrossFullScreen) {
  TfrmMain &w = playing();
  ASSERT_TRUE(w.actAlignTop->Execute());
  ASSERT_TRUE(w.actFullScreen->Execute());
  ASSERT_TRUE(w.actFullScreen->Execute());
  EXPECT_TRUE(w.actAlignTop->Checked());
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w.isVisible());
  ASSERT_TRUE(w.actAlignTop->Execute());
  EXPECT_FALSE(w.actAlignTop->Checked());
  EXPECT_FALSE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainFormViews, DoubleReleaseOnThePlayerAndTheKeys) {
  TfrmMain &w = playing();
  const QPoint mid = w.flashPlayer->rect().center() - QPoint(0, 40);
  QTest::mouseClick(w.flashPlayer, Qt::LeftButton, {}, mid);
  ticks += 400;
  QTest::mouseClick(w.flashPlayer, Qt::LeftButton, {}, mid);
  EXPECT_FALSE(w.FullScreen()) << "400 ms apart is two clicks";
  ticks += 399;
  QTest::mouseClick(w.flashPlayer, Qt::LeftButton, {}, mid);
  EXPECT_TRUE(w.FullScreen());
  EXPECT_TRUE(w.isFullScreen());

  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.FullScreen());
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.FullScreen()) << "Escape only leaves";
  QTest::keyClick(&w, Qt::Key_F);
  EXPECT_TRUE(w.FullScreen());
  QTest::keyClick(&w, Qt::Key_F);
  EXPECT_FALSE(w.FullScreen());
  QTest::keyClick(&w, Qt::Key_Return, Qt::AltModifier);
  EXPECT_TRUE(w.FullScreen());
  QTest::keyClick(&w, Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(w.FullScreen());
}

TEST_F(MainFormViews, StopInFullScreenShowsTheBackgroundThere) {
  TfrmMain &w = playing();
  ASSERT_TRUE(w.actFullScreen->Execute());
  ASSERT_TRUE(w.actStop->Execute());
  EXPECT_TRUE(w.FullScreen());
  EXPECT_TRUE(w.isFullScreen());
  EXPECT_TRUE(idleLook());
  EXPECT_EQ(inWindow(w.imgBackground), w.rect());
  for (TAction *a : {w.actFixSize, w.actOriginal, w.actDouble, w.actFullScreen})
    EXPECT_FALSE(a->Execute()) << a->objectName().toStdString();
  EXPECT_TRUE(w.FullScreen());
}

TEST_F(MainFormViews, PlayListToggleCollapsesToTheBarAndTheButtonsFollowTheEdge) {
  TfrmMain &w = playing();
  QTest::mouseClick(w.MenuBar().PLLeft, Qt::LeftButton);
  EXPECT_FALSE(w.actPlayList->Checked());
  EXPECT_TRUE(w.PlayListPanel->Collapsed());
  EXPECT_EQ(w.PlayListPanel->width(), 6);
  EXPECT_GT(w.MenuBar().MenuPanel->children().indexOf(w.MenuBar().PLRight),
            w.MenuBar().MenuPanel->children().indexOf(w.MenuBar().PLLeft));
  EXPECT_EQ(w.MenuBar().PLRight->x(), panelLeftInMenuBar(w) - 32);
  EXPECT_EQ(w.PlayListWidth(), 136) << "the settings keep the open width";

  QTest::mouseClick(w.MenuBar().PLRight, Qt::LeftButton);
  EXPECT_TRUE(w.actPlayList->Checked());
  EXPECT_EQ(w.PlayListPanel->width(), 136);
  EXPECT_EQ(w.MenuBar().PLLeft->x(), panelLeftInMenuBar(w) - 32);

  // Wider at the same height: the panel only moves, and the buttons with it.
  w.resize(w.width() + 100, w.height());
  ASSERT_TRUE(waitFor([&] { return w.MenuBar().PLLeft->x() == panelLeftInMenuBar(w) - 32; }, 3000))
      << w.MenuBar().PLLeft->x() << " vs " << panelLeftInMenuBar(w) - 32;
  EXPECT_EQ(w.PlayListPanel->width(), 136);
}

TEST_F(MainFormViews, DraggingTheBarStopsAtAThirdOfTheWindow) {
  TfrmMain &w = playing();
  TPlayListPanel *panel = w.PlayListPanel;
  const QPoint start = panel->mapToGlobal(QPoint(3, 10));
  QTest::mousePress(panel, Qt::LeftButton, {}, {3, 10});
  QTest::mouseMove(panel, panel->mapFromGlobal(start + QPoint(-30, 0)));
  EXPECT_EQ(panel->width(), 166);
  for (int dx = -60; dx >= -300; dx -= 60)
    QTest::mouseMove(panel, panel->mapFromGlobal(start + QPoint(dx, 0)));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, panel->mapFromGlobal(start + QPoint(-300, 0)));
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->width(), w.width() / 3);
  EXPECT_EQ(w.MenuBar().PLLeft->x(), panelLeftInMenuBar(w) - 32);
  EXPECT_EQ(w.PlayListWidth(), w.width() / 3);
  form.reset();
  QFile file(data("vevuredu.dat"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray out = file.readAll();
  ASSERT_EQ(out.size(), 7);
  EXPECT_EQ(uint8_t(out[0]) | uint8_t(out[1]) << 8, 565 / 3);
}

TEST_F(MainFormViews, OriginalAndDoubleSizeGiveThePictureItsSizeAboveTheControlBar) {
  TfrmMain &w = playing();
  // A video larger than the smallest window, so the size is the video's own.
  w.FLVItem().Info.Width = 640;
  w.FLVItem().Info.Height = 360;
  const QSize bar(0, ui::kControlBarHeight);
  ASSERT_TRUE(w.actOriginal->Execute());
  ASSERT_TRUE(waitFor([&] { return w.flashPlayer->size() == QSize(640, 360) + bar; }, 3000))
      << w.flashPlayer->width() << "x" << w.flashPlayer->height();
  ASSERT_TRUE(w.actDouble->Execute());
  ASSERT_TRUE(waitFor([&] { return w.flashPlayer->size() == QSize(905, 509) + bar; }, 3000))
      << w.flashPlayer->width() << "x" << w.flashPlayer->height();
  ASSERT_TRUE(w.actFixSize->Execute());
  EXPECT_TRUE(waitForGeometry(w, QRect(w.pos(), QSize(550, 400))));
}

TEST_F(MainFormViews, NarrowingOnlyTheWidthHoldsThePanelToAThirdClearOfTheMenuButtons) {
  TfrmMain &w = playing();
  w.resize(1100, w.height());
  ASSERT_TRUE(waitFor([&] { return w.width() == 1100; }, 3000));
  w.PlayListPanel->SetPanelWidth(345);
  ASSERT_EQ(w.PlayListPanel->width(), 345);
  // The height stays: the panel only moves.
  w.resize(550, w.height());
  ASSERT_TRUE(waitFor([&] { return w.width() == 550; }, 3000));
  QCoreApplication::processEvents();
  EXPECT_EQ(w.PlayListPanel->width(), 550 / 3);
  EXPECT_EQ(w.PlayListWidth(), 550 / 3);
  const ov::TSinImgBtn *toggle = w.MenuBar().PLLeft;
  EXPECT_EQ(toggle->x(), panelLeftInMenuBar(w) - 32);
  for (int tag = 1; tag <= 5; ++tag) {
    const ov::TSinImgBtn *button = w.MenuBar().ButtonOfTag(tag);
    EXPECT_FALSE(toggle->geometry().intersects(button->geometry()))
        << button->objectName().toStdString() << " under the toggle at " << toggle->x();
  }
}
