#include "MediaLoad.h"
#include "PlayerControlHost.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Records what reaches the control's own handling, after the wrapper.
class RecordingFlashEx : public TShockwaveFlashEx {
public:
  std::vector<uint32_t> reached;

protected:
  void ControlMouseMessage(TMessage &msg) override {
    if (msg.Msg != WM_MOUSEMOVE)
      reached.push_back(msg.Msg);
    TShockwaveFlashEx::ControlMouseMessage(msg);
  }
};

class WrapperEvents : public ::testing::Test {
protected:
  void SetUp() override {
    flash.resize(320, 277);
    flash.show();
    QObject::connect(&flash, &TShockwaveFlashEx::OnMouseDown,
                     [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
                       log.push_back("down " + name(b, m, x, y));
                     });
    QObject::connect(&flash, &TShockwaveFlashEx::OnMouseUp,
                     [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
                       log.push_back("up " + name(b, m, x, y));
                     });
    QObject::connect(&flash, &TShockwaveFlashEx::OnMouseMove,
                     [this](Qt::KeyboardModifiers m, int x, int y) {
                       log.push_back("move " + name(Qt::NoButton, m, x, y));
                     });
    QObject::connect(&flash, &TShockwaveFlashEx::OnClick, [this] { log.push_back("click"); });
  }
  void TearDown() override { menu.hide(); }

  static std::string name(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    std::string s = b == Qt::LeftButton ? "L" : (b == Qt::NoButton ? "-" : "?");
    if (m & Qt::ShiftModifier)
      s += "+shift";
    if (m & Qt::ControlModifier)
      s += "+ctrl";
    return s + " " + std::to_string(x) + "," + std::to_string(y);
  }

  // A real double click as Qt delivers it: the second press is followed at
  // the same moment by the double-click event.
  void sendRealDoubleClick(QPoint p) {
    auto send = [&](QEvent::Type t, Qt::MouseButtons held, ulong ts) {
      QMouseEvent e(t, p, flash.mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
      e.setTimestamp(ts);
      QApplication::sendEvent(&flash, &e);
    };
    const ulong t0 = ulong(QTest::lastMouseTimestamp) + 10000;
    send(QEvent::MouseButtonPress, Qt::LeftButton, t0);
    send(QEvent::MouseButtonRelease, Qt::NoButton, t0 + 60);
    send(QEvent::MouseButtonPress, Qt::LeftButton, t0 + 120);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, t0 + 120);
    send(QEvent::MouseButtonRelease, Qt::NoButton, t0 + 180);
    QTest::lastMouseTimestamp = int(t0 + 10000);
  }

  RecordingFlashEx flash;
  QMenu menu;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(WrapperEvents, LeftClickRaisesDownUpThenClickInControlCoordinates) {
  QTest::mouseClick(&flash, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
  EXPECT_EQ(log, (Log{"down L+shift 30,40", "up L+shift 30,40", "click"}));
  EXPECT_FALSE(flash.MousePressed());
}

TEST_F(WrapperEvents, DoubleClickPressRaisesNothingAndItsReleaseOnlyMouseUp) {
  // Qt's own delivery and a double click that arrives alone (synthetic input)
  // must give the same events.
  sendRealDoubleClick(QPoint(50, 60));
  const Log expected{"down L 50,60", "up L 50,60", "click", "up L 50,60"};
  EXPECT_EQ(log, expected);
  log.clear();
  QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(50, 60));
  QTest::mouseDClick(&flash, Qt::LeftButton, {}, QPoint(50, 60));
  QTest::mouseRelease(&flash, Qt::LeftButton, {}, QPoint(50, 60));
  EXPECT_EQ(log, expected);
  // The control itself saw the second press as a double click.
  EXPECT_EQ(flash.reached,
            (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                   WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(WrapperEvents, MouseMoveCarriesModifiersAndPosition) {
  QMouseEvent e(QEvent::MouseMove, QPointF(7, 9), flash.mapToGlobal(QPointF(7, 9)), Qt::NoButton,
                Qt::NoButton, Qt::ControlModifier);
  QApplication::sendEvent(&flash, &e);
  EXPECT_EQ(log, (Log{"move -+ctrl 7,9"}));
}

TEST_F(WrapperEvents, NegativePositionsWhileHeldStaySigned) {
  QTest::mousePress(&flash, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&flash, Qt::LeftButton, {}, QPoint(-15, -3));
  EXPECT_EQ(log, (Log{"down L 10,10", "up L -15,-3", "click"}));
}

TEST_F(WrapperEvents, RightPressAndReleaseOnTheControlPopsTheMenuAtTheCursor) {
  flash.setPopupMenu(&menu);
  menu.addAction("Open");
  QTest::mousePress(&flash, Qt::RightButton, {}, QPoint(100, 80));
  EXPECT_FALSE(menu.isVisible());
  QTest::mouseRelease(&flash, Qt::RightButton, {}, QPoint(100, 80));
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.pos(), flash.mapToGlobal(QPoint(100, 80)));
  EXPECT_TRUE(log.empty()); // the right button raises no mouse event
  EXPECT_FALSE(flash.MousePressed());
  // With Menu false the control's own menu never opens.
  EXPECT_TRUE(flash.ownMenu() == nullptr || !flash.ownMenu()->isVisible());
}

TEST_F(WrapperEvents, RightPressElsewhereAndReleaseOnTheControlOpensNothing) {
  flash.setPopupMenu(&menu);
  menu.addAction("Open");
  // The press went to another window; only the release reaches the control.
  QTest::mouseRelease(&flash, Qt::RightButton, {}, QPoint(100, 80));
  EXPECT_FALSE(menu.isVisible());
  EXPECT_TRUE(log.empty());
}

TEST_F(WrapperEvents, WithoutAPopupMenuARightClickDoesNothing) {
  QTest::mouseClick(&flash, Qt::RightButton, {}, QPoint(100, 80));
  EXPECT_TRUE(log.empty());
  // The press is still pending: nothing consumed it.
  EXPECT_TRUE(flash.MousePressed());
}

struct WithholdCase {
  const char *name;
  bool lock;
  bool menu;
  std::vector<uint32_t> reached; // after a left click, a double click and a right click
};

void PrintTo(const WithholdCase &c, std::ostream *os) {
  *os << c.name;
}

class WithheldMessages : public WrapperEvents,
                         public ::testing::WithParamInterface<WithholdCase> {};

TEST_P(WithheldMessages, ReachTheControlOnlyAsTheFlagsAllow) {
  flash.setLockMouseClick(GetParam().lock);
  flash.setMenu(GetParam().menu);
  const QPoint p(60, 50); // in the picture, away from the bar
  QTest::mouseClick(&flash, Qt::LeftButton, {}, p);
  QTest::mouseDClick(&flash, Qt::LeftButton, {}, p);
  QTest::mouseRelease(&flash, Qt::LeftButton, {}, p);
  QTest::mouseClick(&flash, Qt::RightButton, {}, p);
  QTest::mouseClick(&flash, Qt::MiddleButton, {}, p);
  EXPECT_EQ(flash.reached, GetParam().reached);
  // The host's events do not depend on the flags.
  EXPECT_EQ(log, (Log{"down L 60,50", "up L 60,50", "click", "up L 60,50"}));
  if (flash.ownMenu())
    flash.ownMenu()->hide();
}

const WithholdCase kWithhold[] = {
    {"Default",
     false,
     false,
     {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONDOWN,
      WM_MBUTTONUP}},
    {"MenuOn",
     false,
     true,
     {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
      WM_MBUTTONDOWN, WM_MBUTTONUP}},
    {"Locked", true, false, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
    {"LockedMenuOn", true, true, {WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_MBUTTONUP}},
};

INSTANTIATE_TEST_SUITE_P(Table, WithheldMessages, ::testing::ValuesIn(kWithhold),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(WrapperEvents, MenuOnLetsTheControlOpenItsOwnMenu) {
  flash.setMenu(true);
  QTest::mousePress(&flash, Qt::RightButton, {}, QPoint(40, 40));
  ASSERT_NE(flash.ownMenu(), nullptr);
  EXPECT_TRUE(flash.ownMenu()->isVisible());
  flash.ownMenu()->hide();
  QTest::mouseRelease(&flash, Qt::RightButton, {}, QPoint(40, 40));
}

TEST_F(WrapperEvents, CreateWndShowsTheControlAndTakesInputAgain) {
  flash.hide();
  flash.setEnabled(false);
  flash.CreateWnd();
  EXPECT_TRUE(flash.isVisible());
  EXPECT_TRUE(flash.isEnabled());
  QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(log, (Log{"down L 5,5", "up L 5,5", "click"}));
}

// What the host escapes, the control bar reads back unchanged.
TEST(TargetTransport, UnescapingInvertsTheHostEscaping) {
  const char *targets[] = {
      "/home/u/My clip.flv",
      "50% a+b&c.flv",
      "%2B%26%25",
      "a++b  c&&d%%",
      "/v/x*y*z.flv",
      "/m/caf\xC3\xA9 \xE2\x82\xAC.flv",
      "http://127.0.0.1:8080/live?a=1&b=2+3",
      "",
      " lead.flv",
  };
  for (const char *t : targets) {
    const QString target = QString::fromUtf8(t);
    EXPECT_EQ(flash::unescapeTarget(EscapeTarget(target)), target) << t;
  }
}

} // namespace
