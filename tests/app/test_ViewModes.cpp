#include "ActionList.h"
#include "SizePanel.h"
#include "ViewModes.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ov;
using namespace app;

TEST(ViewSize, WindowSizesOfTheCommands) {
  struct Case {
    const char *Name;
    QSize Video;
    bool Fixed;
    int PanelWidth;
    QSize Window;
  };
  // The window's insets 5, 38, 5, 47, a menu bar 26 high and the control
  // bar's 37: 146 across and 148 down with the panel at 136.
  const Case cases[] = {
      {"100% of 320x240 stays at the smallest", {320, 240}, false, 136, {550, 400}},
      {"200% of 320x240",
       {DoubleSizeDimension(320), DoubleSizeDimension(240)},
       false,
       136,
       {598, 487}},
      {"100% of 640x360: the picture at its own size under the bar",
       {640, 360},
       false,
       136,
       {786, 508}},
      {"100% of 640x200: wide enough on its own", {640, 200}, false, 136, {786, 348}},
      {"100% of 200x300: tall enough on its own", {200, 300}, false, 136, {346, 448}},
      {"0x0 (a stream before any file)", {0, 0}, false, 136, {550, 400}},
      {"exactly 550x400 computed", {404, 252}, false, 136, {550, 400}},
      {"one pixel wider than 550", {405, 252}, false, 136, {551, 400}},
      {"one pixel taller than 400", {404, 253}, false, 136, {550, 401}},
      {"a collapsed panel still counts its bar", {640, 200}, false, 6, {656, 348}},
      {"Fixed ignores the video", {1920, 1080}, true, 136, {550, 400}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ViewWindowSize(c.Video, c.Fixed, TViewInsets{}, c.PanelWidth, 26, 37), c.Window)
        << c.Name;
}

TEST(ViewSize, DoubleIsOnePointFourOneFourHalvesToEven) {
  struct Case {
    int In, Out;
  };
  const Case cases[] = {
      {320, 452},                // 452.48
      {240, 339},                // 339.36
      {250, 354},                // 353.5 exactly: to the even 354
      {750, 1060},               // 1060.5 exactly: to the even 1060
      {1, 1},                    // 1.414
      {2, 3},                    // 2.828
      {0, 0},      {1920, 2715}, // 2714.88
  };
  for (const Case &c : cases)
    EXPECT_EQ(DoubleSizeDimension(c.In), c.Out) << c.In;
}

TEST(ViewSize, PanelAtMostAThirdOfTheWindow) {
  struct Case {
    int Panel, Window, Result;
  };
  const Case cases[] = {{136, 565, 136}, {300, 565, 188},  {188, 565, 188}, {189, 565, 188},
                        {6, 10, 3},      {400, 1200, 400}, {401, 1200, 400}};
  for (const Case &c : cases)
    EXPECT_EQ(ClampedPlayListWidth(c.Panel, c.Window), c.Result) << c.Panel << " in " << c.Window;
}

TEST(DoubleRelease, FourHundredMillisecondsInUnsignedTicks) {
  struct Case {
    const char *Name;
    quint32 Last, Now;
    bool Double;
  };
  const Case cases[] = {
      {"399 ms apart", 10000, 10399, true},
      {"400 ms apart", 10000, 10400, false},
      {"same tick", 10000, 10000, true},
      {"across the wrap, 100 ms", 0xFFFFFFC0u, 36, true},
      {"across the wrap, 400 ms", 0xFFFFFF00u, 144, false},
      // A clock that went back reads as long ago, not as a double release.
      {"earlier than the last", 10000, 9999, false},
  };
  for (const Case &c : cases) {
    quint32 last = c.Last;
    EXPECT_EQ(IsDoubleRelease(last, c.Now), c.Double) << c.Name;
    EXPECT_EQ(last, c.Now) << c.Name << ": the release is always stored";
  }
}

namespace {

// The window steps, written down in the order they are taken.
class FakeWindow : public IViewWindow {
public:
  QRect Bounds() const override { return bounds; }
  void SetSize(int w, int h) override {
    bounds.setSize({w, h});
    calls << QStringLiteral("size %1x%2").arg(w).arg(h);
  }
  void SetBounds(const QRect &r) override {
    bounds = r;
    calls << QStringLiteral("bounds %1,%2 %3x%4")
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height());
  }
  void ShowFullScreen() override {
    bounds = QRect(0, 0, 1280, 800);
    calls << QStringLiteral("fullscreen");
  }
  void ShowNormal() override { calls << QStringLiteral("normal"); }
  void SetChromeVisible(bool v) override { calls << QStringLiteral("chrome %1").arg(v); }
  void SetStaysOnTop(bool v) override {
    onTop = v;
    calls << QStringLiteral("ontop %1").arg(v);
  }
  void SetPlayerOption(const QString &item) override { calls << QStringLiteral("opt ") + item; }
  bool PlayerVisible() const override { return playerVisible; }
  void RefreshPlayer() override { calls << QStringLiteral("refresh"); }
  TViewInsets Insets() const override { return {}; }
  int MenuBarHeight() const override { return 26; }

  QRect bounds{100, 50, 565, 423};
  bool playerVisible = true;
  bool onTop = false;
  QStringList calls;
};

// The view modes on a fake window, with real actions, a real panel and the
// two toggle buttons: a menu bar above the video area, as the window has.
class ViewModesTest : public ::testing::Test {
protected:
  void SetUp() override {
    top = std::make_unique<QWidget>();
    top->resize(565, 423);
    auto *rows = new QVBoxLayout(top.get());
    rows->setContentsMargins(5, 38, 5, 47);
    rows->setSpacing(0);
    menuBar = new QWidget(top.get());
    menuBar->setFixedHeight(26);
    rows->addWidget(menuBar);
    PLLeft = new QWidget(menuBar);
    PLRight = new QWidget(menuBar);
    for (QWidget *b : {PLLeft, PLRight})
      b->setGeometry(300, 4, 32, 16);
    auto *face = new QWidget(top.get());
    rows->addWidget(face, 1);
    auto *cols = new QHBoxLayout(face);
    cols->setContentsMargins(0, 0, 0, 0);
    cols->setSpacing(0);
    cols->addWidget(new QWidget(face), 1);
    panel = new TSizePanel(face);
    panel->SetPanelWidth(136);
    cols->addWidget(panel);

    const auto action = [this](const char *name, int tag) {
      auto *a = new TAction(QString::fromLatin1(name), QString::fromLatin1(name), QString(), {},
                            tag, tag ? 5 : 0, false, top.get());
      return a;
    };
    actFixSize = action("actFixSize", 1);
    actOriginal = action("actOriginal", 2);
    actDouble = action("actDouble", 3);
    actFullScreen = action("actFullScreen", 4);
    actPlayList = action("actPlayList", 0);
    actPlayList->SetChecked(true);
    actAlignTop = action("actAlignTop", 0);
    actAlignTop->SetChecked(false);

    TViewModes::TParts parts;
    parts.Window = &window;
    parts.actFullScreen = actFullScreen;
    parts.actPlayList = actPlayList;
    parts.actAlignTop = actAlignTop;
    parts.PlayListPanel = panel;
    parts.PLLeft = PLLeft;
    parts.PLRight = PLRight;
    parts.FullScreen = &FFullScreen;
    parts.LastClickTick = &FLastClickTick;
    parts.VideoSize = [this] { return video; };
    parts.Ticks = [this] { return now; };
    views = std::make_unique<TViewModes>(parts);

    for (TAction *a : {actFixSize, actOriginal, actDouble, actFullScreen})
      a->SetOnExecute([this](QObject *s) { views->ViewSizeControlExecute(s); });
    actPlayList->SetOnExecute([this](QObject *s) { views->actPlayListExecute(s); });
    actAlignTop->SetOnExecute([this](QObject *s) { views->actAlignTopExecute(s); });
    panel->OnResize = [this](QObject *s) { views->PlayListPanelResize(s); };
    panel->OnHotSpotClick = [this](QObject *s) { views->PlayListPanelHotSpotClick(s); };
    panel->OnMouseDown = [this](QObject *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
      views->PlayListPanelMouseDown(s);
    };

    top->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    window.calls.clear();
  }

  bool PLLeftInFront() const {
    const QObjectList &kids = menuBar->children();
    return kids.indexOf(PLLeft) > kids.indexOf(PLRight);
  }
  int PanelLeftInMenuBar() const { return panel->mapTo(top.get(), QPoint(0, 0)).x() - 5; }

  std::unique_ptr<QWidget> top;
  QWidget *menuBar = nullptr;
  QWidget *PLLeft = nullptr;
  QWidget *PLRight = nullptr;
  TSizePanel *panel = nullptr;
  TAction *actFixSize, *actOriginal, *actDouble, *actFullScreen, *actPlayList, *actAlignTop;
  FakeWindow window;
  bool FFullScreen = false;
  quint32 FLastClickTick = 0;
  QSize video{320, 240};
  quint32 now = 5000;
  std::unique_ptr<TViewModes> views;
};

const QStringList kEnter = {QStringLiteral("chrome 0"),
                            QStringLiteral("fullscreen"),
                            QStringLiteral("opt hideDelay*8000*i"),
                            QStringLiteral("opt playerAutoHide*true*b"),
                            QStringLiteral("opt autoHideMouse*true*b"),
                            QStringLiteral("opt playerOverMovie*true*b"),
                            QStringLiteral("refresh")};

QStringList Leave(const QString &bounds, bool onTop) {
  return {QStringLiteral("normal"),
          QStringLiteral("chrome 1"),
          bounds,
          QStringLiteral("ontop %1").arg(onTop),
          QStringLiteral("opt playerAutoHide*false*b"),
          QStringLiteral("opt autoHideMouse*false*b"),
          QStringLiteral("opt playerOverMovie*false*b")};
}

} // namespace

TEST_F(ViewModesTest, SizeCommandsSetTheWindowAndRefreshThePlayer) {
  struct Case {
    TAction *Action;
    QSize Video;
    QString Size;
  };
  const Case cases[] = {
      {actFixSize, {1920, 1080}, QStringLiteral("size 550x400")},
      {actOriginal, {320, 240}, QStringLiteral("size 550x400")},
      {actOriginal, {640, 200}, QStringLiteral("size 786x348")},
      {actDouble, {320, 240}, QStringLiteral("size 598x487")},
      {actOriginal, {0, 0}, QStringLiteral("size 550x400")},
  };
  for (const Case &c : cases) {
    window.calls.clear();
    video = c.Video;
    ASSERT_TRUE(c.Action->Execute());
    EXPECT_EQ(window.calls, QStringList({c.Size, QStringLiteral("refresh")}))
        << c.Size.toStdString();
    EXPECT_EQ(window.bounds.topLeft(), QPoint(100, 50)) << "left and top stay";
    EXPECT_FALSE(c.Action->isChecked()) << "a size command sets no check mark";
  }
}

TEST_F(ViewModesTest, FullScreenEntersAndLeavesThroughTheWindowSteps) {
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_TRUE(FFullScreen);
  EXPECT_TRUE(actFullScreen->Checked());
  EXPECT_EQ(views->SavedBounds(), QRect(100, 50, 565, 423));
  EXPECT_EQ(window.calls, kEnter);
  EXPECT_FALSE(panel->isVisibleTo(top.get()));
  EXPECT_FALSE(actPlayList->isEnabled());

  window.calls.clear();
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_FALSE(FFullScreen);
  EXPECT_FALSE(actFullScreen->Checked());
  QStringList expected = Leave(QStringLiteral("bounds 100,50 565x423"), false);
  expected << QStringLiteral("refresh");
  EXPECT_EQ(window.calls, expected);
  EXPECT_EQ(window.bounds, QRect(100, 50, 565, 423));
  EXPECT_TRUE(panel->isVisibleTo(top.get()));
  EXPECT_TRUE(actPlayList->isEnabled());
}

TEST_F(ViewModesTest, SizeCommandInFullScreenLeavesItFirst) {
  ASSERT_TRUE(actFullScreen->Execute());
  window.calls.clear();
  video = {640, 200};
  ASSERT_TRUE(actOriginal->Execute());
  QStringList expected = Leave(QStringLiteral("bounds 100,50 565x423"), false);
  // The leave's own refresh, then the size and the command's refresh.
  expected << QStringLiteral("refresh") << QStringLiteral("size 786x348")
           << QStringLiteral("refresh");
  EXPECT_EQ(window.calls, expected);
  EXPECT_FALSE(FFullScreen);
  EXPECT_FALSE(actFullScreen->Checked());
  EXPECT_TRUE(panel->isVisibleTo(top.get()));
  EXPECT_EQ(window.bounds, QRect(100, 50, 786, 348));
}

TEST_F(ViewModesTest, StopInFullScreenKeepsFullScreenAndDisabledCommandsDoNothing) {
  ASSERT_TRUE(actFullScreen->Execute());
  window.calls.clear();
  // What Stop does: the view commands off, the player hidden.
  for (TAction *a : {actFixSize, actOriginal, actDouble, actFullScreen})
    a->setEnabled(false);
  window.playerVisible = false;
  for (TAction *a : {actFixSize, actOriginal, actDouble, actFullScreen})
    EXPECT_FALSE(a->Execute());
  now += 1000;
  views->flashPlayerMouseUp();
  now += 100;
  views->flashPlayerMouseUp();
  views->LeaveFullScreenKey();
  EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u'|').toStdString();
  EXPECT_TRUE(FFullScreen);
  EXPECT_TRUE(actFullScreen->Checked());
}

TEST_F(ViewModesTest, DoubleReleaseTogglesAndAThirdWithinTheIntervalTogglesBack) {
  views->flashPlayerMouseUp(); // the first release, long after tick 0
  EXPECT_FALSE(FFullScreen);
  now += 399;
  views->flashPlayerMouseUp();
  EXPECT_TRUE(FFullScreen);
  now += 399;
  views->flashPlayerMouseUp();
  EXPECT_FALSE(FFullScreen) << "a third release within 400 ms of the second";
  now += 400;
  views->flashPlayerMouseUp();
  EXPECT_FALSE(FFullScreen) << "400 ms is too slow";
  EXPECT_EQ(FLastClickTick, now);
}

TEST_F(ViewModesTest, EscapeLeavesFullScreenOnly) {
  views->LeaveFullScreenKey();
  EXPECT_FALSE(FFullScreen);
  EXPECT_TRUE(window.calls.isEmpty());
  ASSERT_TRUE(actFullScreen->Execute());
  views->LeaveFullScreenKey();
  EXPECT_FALSE(FFullScreen);
  EXPECT_FALSE(actFullScreen->Checked());
  EXPECT_EQ(window.bounds, QRect(100, 50, 565, 423));
}

TEST_F(ViewModesTest, KeysOnTheWindow) {
  actFullScreen->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
  top->addAction(actFullScreen);
  views->InstallKeys(top.get());
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
  QTest::keyClick(top.get(), Qt::Key_Return, Qt::AltModifier);
  EXPECT_TRUE(FFullScreen) << "Alt+Enter enters";
  QTest::keyClick(top.get(), Qt::Key_Escape);
  ASSERT_FALSE(FFullScreen);
  QTest::keyClick(top.get(), Qt::Key_F);
  EXPECT_TRUE(FFullScreen) << "F enters";
  QTest::keyClick(top.get(), Qt::Key_Escape);
  EXPECT_FALSE(FFullScreen) << "Escape leaves";
  QTest::keyClick(top.get(), Qt::Key_Escape);
  EXPECT_FALSE(FFullScreen) << "Escape does not enter";
  QTest::keyClick(top.get(), Qt::Key_F);
  QTest::keyClick(top.get(), Qt::Key_F);
  EXPECT_FALSE(FFullScreen) << "F toggles back";
  // The menus show the first key: it stays Alt+Enter.
  EXPECT_EQ(actFullScreen->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));
}

TEST_F(ViewModesTest, AlwaysOnTopSurvivesFullScreen) {
  ASSERT_TRUE(actAlignTop->Execute());
  EXPECT_TRUE(actAlignTop->Checked());
  EXPECT_TRUE(window.onTop);
  ASSERT_TRUE(actFullScreen->Execute());
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_TRUE(window.onTop) << "leaving full screen keeps the window on top while checked";
  EXPECT_TRUE(actAlignTop->Checked());
  ASSERT_TRUE(actAlignTop->Execute());
  EXPECT_FALSE(actAlignTop->Checked());
  EXPECT_FALSE(window.onTop);
  // Unchecked, leaving full screen does not put it on top.
  ASSERT_TRUE(actFullScreen->Execute());
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_FALSE(window.onTop);
}

TEST_F(ViewModesTest, PlayListToggleCollapsesRestoresAndMovesTheButtons) {
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->width(), 136);
  ASSERT_TRUE(actPlayList->Execute());
  EXPECT_FALSE(actPlayList->Checked());
  EXPECT_TRUE(panel->Collapsed());
  EXPECT_EQ(panel->width(), 6);
  EXPECT_FALSE(PLLeftInFront());
  EXPECT_EQ(PLLeft->x(), PanelLeftInMenuBar() - 32) << "just left of the panel's edge";
  EXPECT_EQ(PLRight->x(), PLLeft->x());
  EXPECT_EQ(window.calls, QStringList({QStringLiteral("refresh")})) << "the sizing refreshes";
  EXPECT_FALSE(views->PlayListSizing()) << "consumed by the resize";

  window.calls.clear();
  ASSERT_TRUE(actPlayList->Execute());
  EXPECT_TRUE(actPlayList->Checked());
  EXPECT_FALSE(panel->Collapsed());
  EXPECT_EQ(panel->width(), 136);
  EXPECT_TRUE(PLLeftInFront());
  EXPECT_EQ(PLLeft->x(), PanelLeftInMenuBar() - 32);
  EXPECT_EQ(window.calls, QStringList({QStringLiteral("refresh")}));
}

TEST_F(ViewModesTest, TogglingWithoutMediaRefreshesNothing) {
  window.playerVisible = false;
  ASSERT_TRUE(actPlayList->Execute());
  ASSERT_TRUE(actPlayList->Execute());
  EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u'|').toStdString();
}

TEST_F(ViewModesTest, HotSpotClickFollowsThePanelsState) {
  const QPoint spot = HotSpotRect(panel->size(), 6).toQRect().center();
  QTest::mouseClick(panel, Qt::LeftButton, {}, spot);
  EXPECT_TRUE(panel->Collapsed());
  EXPECT_FALSE(actPlayList->Checked());
  EXPECT_FALSE(PLLeftInFront());
  EXPECT_EQ(window.calls, QStringList({QStringLiteral("refresh")})) << "the press set the sizing";
  const QPoint again = HotSpotRect(panel->size(), 6).toQRect().center();
  QTest::mouseClick(panel, Qt::LeftButton, {}, again);
  EXPECT_FALSE(panel->Collapsed());
  EXPECT_TRUE(actPlayList->Checked());
  EXPECT_TRUE(PLLeftInFront());
}

TEST_F(ViewModesTest, PanelKeptToAThirdOnDragAndOnWindowShrink) {
  // Dragged far to the left: a third of the window's 565 is 188.
  QTest::mousePress(panel, Qt::LeftButton, {}, {3, 10});
  const QPoint start = panel->mapToGlobal(QPoint(3, 10));
  for (int dx = -40; dx >= -200; dx -= 40)
    QTest::mouseMove(panel, panel->mapFromGlobal(start + QPoint(dx, 0)));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, panel->mapFromGlobal(start + QPoint(-200, 0)));
  EXPECT_EQ(panel->width(), 188);
  EXPECT_EQ(PLLeft->x(), PanelLeftInMenuBar() - 32);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->width(), 188);
  EXPECT_EQ(PLLeft->x(), PanelLeftInMenuBar() - 32);

  // The window narrows: the next resize of the panel keeps it to a third.
  window.bounds.setWidth(450);
  top->resize(450, 380);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->width(), 150);
  EXPECT_EQ(PLLeft->x(), PanelLeftInMenuBar() - 32);
}

namespace {

// The view modes on a real top-level window through the window steps.
class WindowStepsTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setGeometry(40, 30, 565, 423);
    menuBar = new QWidget(window.get());
    menuBar->setGeometry(5, 38, 555, 26);
    player = new QWidget(window.get());
    player->setGeometry(5, 64, 400, 300);
    auto *face = new QWidget(window.get());
    face->setGeometry(5, 64, 555, 312);
    panel = new TSizePanel(face);
    panel->setGeometry(419, 0, 136, 312);
    PLLeft = new QWidget(menuBar);
    PLRight = new QWidget(menuBar);
    actFullScreen =
        new TAction(QStringLiteral("actFullScreen"), {}, {}, {}, 4, 5, false, window.get());
    actPlayList = new TAction(QStringLiteral("actPlayList"), {}, {}, {}, 0, 0, true, window.get());
    actAlignTop = new TAction(QStringLiteral("actAlignTop"), {}, {}, {}, 0, 0, false, window.get());
    actAlignTop->SetChecked(false);

    TWindowSteps::TParts steps;
    steps.Window = window.get();
    steps.Player = player;
    steps.MenuBar = menuBar;
    steps.SetChromeVisible = [this](bool v) {
      chrome << v;
      menuBar->setVisible(v);
    };
    steps.SetPlayerOption = [this](const QString &item) { options << item; };
    steps.Insets = [] { return TViewInsets{}; };
    win = std::make_unique<TWindowSteps>(steps);

    TViewModes::TParts parts;
    parts.Window = win.get();
    parts.actFullScreen = actFullScreen;
    parts.actPlayList = actPlayList;
    parts.actAlignTop = actAlignTop;
    parts.PlayListPanel = panel;
    parts.PLLeft = PLLeft;
    parts.PLRight = PLRight;
    parts.FullScreen = &FFullScreen;
    parts.LastClickTick = &FLastClickTick;
    parts.VideoSize = [] { return QSize(640, 200); };
    views = std::make_unique<TViewModes>(parts);
    actFullScreen->SetOnExecute([this](QObject *s) { views->ViewSizeControlExecute(s); });
    actAlignTop->SetOnExecute([this](QObject *s) { views->actAlignTopExecute(s); });
    actPlayList->SetOnExecute([](QObject *) {});

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::unique_ptr<QWidget> window;
  QWidget *menuBar, *player, *PLLeft, *PLRight;
  TSizePanel *panel;
  TAction *actFullScreen, *actPlayList, *actAlignTop;
  std::unique_ptr<TWindowSteps> win;
  std::unique_ptr<TViewModes> views;
  bool FFullScreen = false;
  quint32 FLastClickTick = 0;
  QList<bool> chrome;
  QStringList options;
};

} // namespace

TEST_F(WindowStepsTest, FullScreenIsTheWindowsOwnStateOnItsScreen) {
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_TRUE(window->isFullScreen());
  // The platform places a full-screen window when its state reaches it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == window->screen()->geometry(); }))
      << "at " << window->geometry().x() << "," << window->geometry().y() << " " << window->width()
      << "x" << window->height();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(menuBar->isVisible());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(options, FullScreenEnterOptions());

  options.clear();
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_EQ(window->geometry(), QRect(40, 30, 565, 423));
  EXPECT_TRUE(menuBar->isVisible());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(options, FullScreenLeaveOptions());
  EXPECT_EQ(chrome, QList<bool>({false, true}));
}

TEST_F(WindowStepsTest, AlwaysOnTopIsAWindowFlagKeptAcrossFullScreen) {
  ASSERT_TRUE(actAlignTop->Execute());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->isVisible()) << "set in place, without hiding the window";
  ASSERT_TRUE(actFullScreen->Execute());
  // Switched off and on in full screen: the state stays full screen.
  ASSERT_TRUE(actAlignTop->Execute());
  ASSERT_TRUE(actAlignTop->Execute());
  EXPECT_TRUE(window->isFullScreen());
  ASSERT_TRUE(actFullScreen->Execute());
  EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint)) << "other flags kept";
  ASSERT_TRUE(actAlignTop->Execute());
  EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(WindowStepsTest, SizeCommandKeepsLeftAndTop) {
  views->ApplyViewSize(640, 200, false);
  EXPECT_EQ(window->geometry(), QRect(40, 30, 786, 348));
}
