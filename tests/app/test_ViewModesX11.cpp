// The window steps under a real X server with a window manager: full screen
// is the window's own state and covers the screen, leaving it brings the
// window back where it was, and the on-top flag survives the round trip.

#include "ViewModes.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace app;

namespace {

bool WaitForGeometry(QWidget &w, const QRect &r) {
  return QTest::qWaitFor([&] { return w.geometry() == r; }, 5000);
}

} // namespace

TEST(WindowStepsOnX11, FullScreenCoversTheScreenAndLeavingRestoresTheBounds) {
  QProcess wm;
  wm.start(QStringLiteral("openbox"), {});
  ASSERT_TRUE(wm.waitForStarted());
  QTest::qWait(500); // the window manager takes over the screen

  QWidget window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  auto *player = new QWidget(&window);
  auto *menuBar = new QWidget(&window);
  menuBar->setGeometry(5, 38, 555, 26);
  bool chrome = true;
  QStringList options;
  TWindowSteps steps({&window, player, menuBar, [&](bool v) { chrome = v; },
                      [&](const QString &item) { options << item; }, nullptr});
  window.setGeometry(100, 50, 565, 423);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(WaitForGeometry(window, QRect(100, 50, 565, 423))) << window.x() << "," << window.y();
  const QRect saved = steps.Bounds();

  steps.ShowFullScreen();
  EXPECT_TRUE(WaitForGeometry(window, window.screen()->geometry()))
      << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
  EXPECT_TRUE(window.isFullScreen());

  steps.SetStaysOnTop(true);
  EXPECT_TRUE(window.isFullScreen()) << "the on-top flag set in full screen keeps it";

  steps.ShowNormal();
  steps.SetBounds(saved);
  EXPECT_TRUE(WaitForGeometry(window, QRect(100, 50, 565, 423)))
      << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

  window.close();
  wm.terminate();
  wm.waitForFinished(3000);
}
