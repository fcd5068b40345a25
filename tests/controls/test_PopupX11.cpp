// On a real X server: the click that closes an image button's popup menu must
// not reach the window under the pointer, and OnClick comes after the menu.
// Run under xvfb-run with xdotool giving the real click.

#include "ImageButton.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ov;

namespace {
struct PressCounter : QObject {
  int presses = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonPress)
      ++presses;
    return false;
  }
};
} // namespace

TEST(SinImgBtnOnX11, ClosingClickDoesNotReachTheWindowBelow) {
  QWidget host;
  host.setGeometry(100, 100, 400, 300);
  auto *btn = new TSinImgBtn(&host);
  btn->setGeometry(10, 10, 40, 20);
  QImage img(1, 1, QImage::Format_RGB32);
  img.fill(Qt::darkBlue);
  btn->setImageNormal(img);
  // Another window under the pointer when the menu is closed.
  QWidget belowWindow;
  belowWindow.setGeometry(600, 100, 200, 150);
  auto *below = new QWidget(&belowWindow);
  below->setGeometry(20, 20, 150, 100);
  PressCounter counter;
  below->installEventFilter(&counter);
  QMenu menu;
  menu.addAction(QStringLiteral("An item"));
  btn->setPopUpMenu(&menu);
  std::vector<std::string> log;
  int stateInMenu = -1;
  btn->OnClick = [&](QObject *) { log.push_back(menu.isVisible() ? "click, menu open" : "click"); };
  host.show();
  belowWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&belowWindow));

  const QPoint target = below->mapToGlobal(QPoint(75, 50));
  QTimer::singleShot(300, [&] {
    stateInMenu = btn->State();
    log.push_back(menu.isVisible() ? "menu shown" : "menu missing");
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(target.x()),
                       QString::number(target.y()), QStringLiteral("click"), QStringLiteral("1")});
  });
  // Safety net: never hang if the menu did not close.
  QTimer::singleShot(5000, [&] { menu.close(); });
  btn->Click();
  QTest::qWait(300);
  EXPECT_EQ(stateInMenu, 2) << "down while the menu is open";
  EXPECT_EQ(log, (std::vector<std::string>{"menu shown", "click"}));
  EXPECT_EQ(counter.presses, 0) << "the closing click reached the window below";

  // The same click without a menu open does reach it: the check can fail.
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
  QTest::qWait(300);
  EXPECT_EQ(counter.presses, 1);
}

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
