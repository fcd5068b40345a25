#pragma once

// Pure timing decisions of the presenter, kept apart from the threads so they
// can be tested as tables.

#include <cmath>

namespace media {

enum class FrameAction { Wait, Show, Drop };

struct FrameDecision {
  FrameAction action = FrameAction::Wait;
  double waitSec = 0.0; // only for Wait: how long until the frame is due
};

// Below this a frame counts as on time (seconds): waking up for less than a
// millisecond costs more than it gains.
constexpr double kFrameEarlyTolerance = 0.001;
// A frame due further ahead than this (seconds) means broken or jumping time
// stamps, not a frame to wait for: show it and let the clock follow.
constexpr double kNoSyncThreshold = 10.0;

// What to do with the oldest queued frame, time stamped framePts, when the
// master clock reads clock. nextPts is the time stamp of the frame queued
// after it (NaN when there is none yet). A late frame whose successor is due
// as well is dropped rather than shown, so a slow machine skips pictures
// instead of falling behind the sound; mustShow (the first picture after an
// open or a seek) overrides dropping so something is always on the screen.
FrameDecision decideFrame(double framePts, double nextPts, double clock, bool mustShow);

// Percentage (0..100) of the buffering goal reached with bufferedSec of media
// queued; a goal of zero or less counts as reached.
int bufferPercent(double bufferedSec, double goalSec);

} // namespace media
