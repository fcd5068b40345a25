#include "LiveEdge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using media::decideLive;
using media::kLiveCatchUpSpeed;

TEST(LiveEdge, SpeedsUpWhenFarAheadAndJumpsWhenFarBehind) {
  struct Case {
    const char *name;
    double ahead;
    bool catchingUp;
    double speed;
    bool jump;
  };
  const Case cases[] = {
      {"a little buffered plays at its speed", 0.5, false, 1.0, false},
      {"up to the bound it still does", 1.5, false, 1.0, false},
      {"past the bound it plays faster", 1.6, false, kLiveCatchUpSpeed, false},
      {"catching up goes on below the bound", 1.0, true, kLiveCatchUpSpeed, false},
      {"catching up ends near the edge", 0.8, true, 1.0, false},
      {"not catching up stays at speed there", 1.0, false, 1.0, false},
      {"far behind jumps", 5.1, false, 1.0, true},
      {"far behind jumps also while catching up", 9.0, true, 1.0, true},
      {"just short of jumping plays faster", 4.9, false, kLiveCatchUpSpeed, false},
      {"nothing read says nothing", NAN, true, 1.0, false},
      {"behind the position (a stall) plays at speed", -0.3, true, 1.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const media::LiveDecision d = decideLive(c.ahead, c.catchingUp);
    EXPECT_DOUBLE_EQ(d.speed, c.speed);
    EXPECT_EQ(d.jump, c.jump);
  }
  EXPECT_GT(kLiveCatchUpSpeed, 1.0);
  EXPECT_LE(kLiveCatchUpSpeed, 1.1) << "faster than this is heard";
}

TEST(LiveEdge, ReconnectWaitsGrowThenGiveUp) {
  double last = 0.0;
  int attempts = 0;
  for (int attempt = 1; media::reconnectDelaySec(attempt) >= 0.0; ++attempt) {
    SCOPED_TRACE(attempt);
    const double wait = media::reconnectDelaySec(attempt);
    EXPECT_GT(wait, last) << "each wait is longer than the one before";
    last = wait;
    ++attempts;
    ASSERT_LT(attempts, 100) << "it never gives up";
  }
  EXPECT_EQ(attempts, media::kLiveReconnectTries);
  EXPECT_DOUBLE_EQ(media::reconnectDelaySec(1), 1.0) << "the first try comes soon";
  EXPECT_LT(media::reconnectDelaySec(0), 0.0);
}

} // namespace
