#include "FrameTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using media::FrameAction;

struct DecideCase {
  const char *name;
  double framePts, nextPts, clock;
  bool mustShow;
  FrameAction action;
  double waitSec; // checked only for Wait
};

class MediaDecideFrame : public ::testing::TestWithParam<DecideCase> {};

TEST_P(MediaDecideFrame, Table) {
  const DecideCase &c = GetParam();
  const auto d = media::decideFrame(c.framePts, c.nextPts, c.clock, c.mustShow);
  EXPECT_EQ(d.action, c.action);
  if (c.action == FrameAction::Wait) {
    EXPECT_NEAR(d.waitSec, c.waitSec, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaDecideFrame,
    ::testing::Values(
        DecideCase{"early_waits_until_due", 1.00, 1.04, 0.98, false, FrameAction::Wait, 0.02},
        DecideCase{"early_waits_even_when_it_must_show", 1.00, NAN, 0.90, true, FrameAction::Wait,
                   0.10},
        DecideCase{"exactly_due_shows", 1.00, 1.04, 1.00, false, FrameAction::Show, 0},
        DecideCase{"within_tolerance_shows", 1.0, 1.04, 1.0 - media::kFrameEarlyTolerance / 2,
                   false, FrameAction::Show, 0},
        DecideCase{"late_but_successor_not_due_shows", 1.00, 1.04, 1.03, false, FrameAction::Show,
                   0},
        DecideCase{"late_with_successor_due_drops", 1.00, 1.04, 1.05, false, FrameAction::Drop, 0},
        DecideCase{"successor_exactly_due_drops", 1.00, 1.04, 1.04, false, FrameAction::Drop, 0},
        DecideCase{"late_without_successor_shows", 1.00, NAN, 3.00, false, FrameAction::Show, 0},
        DecideCase{"late_but_must_show_shows", 1.00, 1.04, 2.00, true, FrameAction::Show, 0},
        DecideCase{"far_ahead_is_broken_time_shows", 100.0, 100.04, 1.0, false, FrameAction::Show,
                   0},
        DecideCase{"just_under_no_sync_waits", 10.5, 10.54, 1.0, false, FrameAction::Wait, 9.5}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(MediaBufferPercent, Table) {
  struct Row {
    double buffered, goal;
    int percent;
  } rows[] = {{0.0, 10.0, 0},    {-3.0, 10.0, 0},  {NAN, 10.0, 0},
              {5.0, 10.0, 50},   {9.99, 10.0, 99}, {10.0, 10.0, 100},
              {25.0, 10.0, 100}, {0.0, 0.0, 100},  {1.0, -1.0, 100}};
  for (const Row &r : rows)
    EXPECT_EQ(media::bufferPercent(r.buffered, r.goal), r.percent)
        << "buffered " << r.buffered << " of " << r.goal;
}

} // namespace
