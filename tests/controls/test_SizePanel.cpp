#include "SizePanel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ov;

TEST(SizePanelGeometry, BarAndHotSpot) {
  struct Case {
    QSize Panel;
    int Bar;
    TRect SizeBar, HotSpot;
  };
  const Case cases[] = {
      {{136, 300}, 6, {0, 0, 6, 300}, {0, 120, 6, 180}},
      {{136, 301}, 6, {0, 0, 6, 301}, {0, 120, 6, 180}},
      // Lower than the hot spot's length: the hot spot takes the whole bar.
      {{136, 40}, 6, {0, 0, 6, 40}, {0, 0, 6, 40}},
      // Collapsed to its bar.
      {{6, 300}, 6, {0, 0, 6, 300}, {0, 120, 6, 180}},
      // Narrower than the bar (a width of 0 from a settings file): nothing outside the panel.
      {{3, 300}, 6, {0, 0, 3, 300}, {0, 120, 3, 180}},
      {{0, 0}, 6, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    const std::string name = std::to_string(c.Panel.width()) + "x" +
                             std::to_string(c.Panel.height()) + " bar " + std::to_string(c.Bar);
    EXPECT_EQ(SizeBarRect(c.Panel, c.Bar), c.SizeBar) << name;
    EXPECT_EQ(HotSpotRect(c.Panel, c.Bar), c.HotSpot) << name;
  }
}

TEST(SizePanelGeometry, HitTest) {
  struct Case {
    QPoint P;
    bool HotSpotVisible;
    TSizePanelHit Hit;
  };
  const QSize panel(136, 300);
  const Case cases[] = {
      {{0, 0}, true, TSizePanelHit::SizeBar},    {{5, 119}, true, TSizePanelHit::SizeBar},
      {{5, 120}, true, TSizePanelHit::HotSpot},  {{0, 179}, true, TSizePanelHit::HotSpot},
      {{0, 180}, true, TSizePanelHit::SizeBar},  {{6, 150}, true, TSizePanelHit::Client},
      {{135, 299}, true, TSizePanelHit::Client}, {{3, 150}, false, TSizePanelHit::SizeBar},
      {{-1, 150}, true, TSizePanelHit::Client},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SizePanelHitTest(panel, 6, c.HotSpotVisible, c.P), c.Hit)
        << "(" << c.P.x() << ", " << c.P.y() << ") hot spot " << c.HotSpotVisible;
}

TEST(SizePanelGeometry, DraggedWidth) {
  struct Case {
    int StartWidth, StartX, X, Max, Width;
  };
  const Case cases[] = {
      {136, 500, 450, 600, 186},  // 50 to the left widens by 50
      {136, 500, 530, 600, 106},  // to the right narrows
      {136, 500, 700, 600, 6},    // never narrower than the bar
      {136, 500, -200, 600, 600}, // never wider than the parent
      {136, 500, -200, 0, 836},   // no parent: no upper limit
  };
  for (const Case &c : cases)
    EXPECT_EQ(DraggedPanelWidth(c.StartWidth, c.StartX, c.X, 6, c.Max), c.Width)
        << c.StartWidth << " from " << c.StartX << " to " << c.X << " max " << c.Max;
}

namespace {

// A 600 x 300 area with the panel on its right, as the window lays it out.
class SizePanelWidget : public ::testing::Test {
protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(600, 300);
    auto *layout = new QHBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    left = new QWidget(host.get());
    layout->addWidget(left, 1);
    panel = new TSizePanel(host.get());
    layout->addWidget(panel);
    panel->SetPanelWidth(136);
    panel->OnResize = [this](QObject *s) {
      EXPECT_EQ(s, panel);
      resizes.push_back({panel->x(), panel->width()});
    };
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    resizes.clear();
  }

  QPoint HotSpotCentre() const { return HotSpotRect(panel->size(), 6).toQRect().center(); }
  void Drag(QPoint from, int dx) {
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    // Moves in small steps, as a hand does; each step is taken from where
    // the press was, in the host's coordinates, since the panel moves.
    const QPoint start = panel->mapTo(host.get(), from);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
      const QPoint at = start + QPoint(dx * i / steps, 0);
      QTest::mouseMove(panel, panel->mapFrom(host.get(), at));
    }
    QTest::mouseRelease(panel, Qt::LeftButton, {},
                        panel->mapFrom(host.get(), start + QPoint(dx, 0)));
  }

  struct Seen {
    int Left, Width;
    bool operator==(const Seen &) const = default;
  };
  std::unique_ptr<QWidget> host;
  QWidget *left = nullptr;
  TSizePanel *panel = nullptr;
  std::vector<Seen> resizes;
};

} // namespace

TEST_F(SizePanelWidget, DraggingTheBarMovesTheLeftEdgeOnly) {
  ASSERT_EQ(panel->geometry(), QRect(464, 0, 136, 300));
  Drag({3, 20}, -50);
  EXPECT_EQ(panel->geometry(), QRect(414, 0, 186, 300));
  ASSERT_FALSE(resizes.empty());
  // Every resize already sees the left edge that goes with its width.
  for (const Seen &s : resizes)
    EXPECT_EQ(s.Left + s.Width, 600);
  EXPECT_EQ(resizes.back(), (Seen{414, 186}));
  // The layout agrees once it runs again.
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->geometry(), QRect(414, 0, 186, 300));
  EXPECT_EQ(left->width(), 414);

  Drag({3, 20}, 400);
  EXPECT_EQ(panel->width(), 6) << "narrowed no further than its bar";
  EXPECT_FALSE(panel->Collapsed()) << "dragging narrow is not collapsing";
}

TEST_F(SizePanelWidget, ResizeHandlerCanLimitTheWidthDuringADrag) {
  // The owner's rule, a third of the width, as the window applies it.
  panel->OnResize = [this](QObject *) {
    if (panel->width() > host->width() / 3)
      panel->SetPanelWidth(host->width() / 3);
    resizes.push_back({panel->x(), panel->width()});
  };
  Drag({3, 20}, -300);
  EXPECT_EQ(panel->geometry(), QRect(400, 0, 200, 300));
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->geometry(), QRect(400, 0, 200, 300));
}

TEST_F(SizePanelWidget, HotSpotCollapsesAndRestores) {
  std::vector<std::pair<bool, int>> clicks; // state seen by the handler
  panel->OnHotSpotClick = [&](QObject *s) {
    EXPECT_EQ(s, panel);
    clicks.push_back({panel->Collapsed(), panel->width()});
  };
  QTest::mouseClick(panel, Qt::LeftButton, {}, HotSpotCentre());
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(true, 6)) << "raised after the panel collapsed";
  EXPECT_EQ(panel->geometry(), QRect(594, 0, 6, 300));
  EXPECT_EQ(panel->OpenWidth(), 136);
  EXPECT_EQ(resizes.back(), (Seen{594, 6}));

  // Collapsed, the bar does not drag.
  Drag({3, 20}, -80);
  EXPECT_EQ(panel->width(), 6);

  QTest::mouseClick(panel, Qt::LeftButton, {}, HotSpotCentre());
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1], std::make_pair(false, 136));
  EXPECT_EQ(panel->geometry(), QRect(464, 0, 136, 300));
}

TEST_F(SizePanelWidget, PressOnHotSpotReleasedElsewhereDoesNothing) {
  int clicks = 0;
  panel->OnHotSpotClick = [&](QObject *) { ++clicks; };
  QTest::mousePress(panel, Qt::LeftButton, {}, HotSpotCentre());
  QTest::mouseMove(panel, {60, 20});
  QTest::mouseRelease(panel, Qt::LeftButton, {}, {60, 20});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(panel->Collapsed());
  EXPECT_EQ(panel->width(), 136) << "a press on the hot spot is no drag";
  // The right button does not work the hot spot.
  QTest::mouseClick(panel, Qt::RightButton, {}, HotSpotCentre());
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(panel->Collapsed());
}

TEST_F(SizePanelWidget, MouseDownOnEveryPartOfThePanel) {
  struct Down {
    Qt::MouseButton Button;
    int X, Y;
    bool operator==(const Down &) const = default;
  };
  std::vector<Down> downs;
  panel->OnMouseDown = [&](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    EXPECT_EQ(s, panel);
    downs.push_back({b, x, y});
  };
  QTest::mousePress(panel, Qt::LeftButton, {}, {2, 10});
  QTest::mouseRelease(panel, Qt::LeftButton, {}, {2, 10});
  const QPoint spot = HotSpotCentre();
  QTest::mousePress(panel, Qt::LeftButton, {}, spot);
  // Before the release: the press is reported before anything changes.
  EXPECT_FALSE(panel->Collapsed());
  QTest::mouseRelease(panel, Qt::LeftButton, {}, spot);
  panel->Restore();
  QTest::mouseClick(panel, Qt::RightButton, {}, {70, 70});
  const std::vector<Down> expected = {
      {Qt::LeftButton, 2, 10}, {Qt::LeftButton, spot.x(), spot.y()}, {Qt::RightButton, 70, 70}};
  EXPECT_EQ(downs, expected);
}

TEST_F(SizePanelWidget, WidthSetWhileCollapsedIsTheWidthRestored) {
  panel->Collapse();
  panel->SetPanelWidth(180);
  EXPECT_EQ(panel->width(), 6);
  EXPECT_EQ(panel->OpenWidth(), 180);
  panel->Restore();
  EXPECT_EQ(panel->geometry(), QRect(420, 0, 180, 300));
  // A width below the bar (0 from an empty settings file) keeps the bar on screen.
  panel->SetPanelWidth(0);
  EXPECT_EQ(panel->width(), 6);
}

TEST_F(SizePanelWidget, PaintsBarHotSpotAndClientFromItsColours) {
  const QImage img = panel->RenderImage();
  ASSERT_EQ(img.size(), QSize(136, 300));
  const QRgb grey = qRgb(140, 140, 140);
  EXPECT_EQ(img.pixel(0, 10), qRgb(232, 250, 255)) << "the bar's border edge";
  EXPECT_EQ(img.pixel(2, 10), grey) << "the bar";
  EXPECT_EQ(img.pixel(60, 10), grey) << "the client area";
  EXPECT_EQ(img.pixel(135, 299), grey);
  EXPECT_EQ(img.pixel(0, 120), qRgb(0, 128, 0)) << "the hot spot's frame, top left";
  EXPECT_EQ(img.pixel(5, 179), qRgb(0, 128, 0)) << "the hot spot's frame, bottom right";
  EXPECT_NE(img.pixel(2, 10), img.pixel(5, 10)) << "the bar's edge toward the list";

  // Its properties are what it paints with.
  panel->setHotSpotFrameColor(QColor(255, 0, 0));
  panel->setGradientColorStart(QColor(0, 0, 200));
  panel->setGradientColorStop(QColor(0, 0, 200));
  const QImage red = panel->RenderImage();
  EXPECT_EQ(red.pixel(0, 120), qRgb(255, 0, 0));
  EXPECT_EQ(red.pixel(60, 10), qRgb(0, 0, 200));
  panel->setHotSpotVisible(false);
  EXPECT_NE(panel->RenderImage().pixel(0, 150), qRgb(255, 0, 0));

  // The arrow turns round when the panel collapses.
  panel->setHotSpotVisible(true);
  const QImage open = panel->RenderImage().copy(HotSpotRect(panel->size(), 6).toQRect());
  panel->Collapse();
  const QImage shut = panel->RenderImage().copy(HotSpotRect(panel->size(), 6).toQRect());
  EXPECT_NE(open, shut);
}
