#include "QuitSignals.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(QuitSignals, EachTerminationSignalRunsTheQuitOnTheEventLoop) {
  int quits = 0;
  app::QuitOnTerminationSignals([&] { ++quits; });
  ASSERT_EQ(::raise(SIGTERM), 0);
  // Not inside the handler: the quit waits for the event loop.
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
}

} // namespace
