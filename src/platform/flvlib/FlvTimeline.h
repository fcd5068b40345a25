#pragma once

// One forward timeline from the time stamps of a file's tags. Files whose
// time stamps jump (two recordings joined, a live stream that reconnected and
// started again at zero, a writer that let the 24-bit field wrap, a clock
// that leapt by hours) are spliced where they jump: the tags after the jump
// follow on from the tags before it, so positions stay monotonic and the two
// streams stay together, since one offset serves both.

#include <cstdint>
#include <limits>

namespace flvlib {

class TimelineMender {
public:
  // Audio and video tags interleave loosely: a tag this far behind the
  // latest one is still in order (milliseconds).
  static constexpr int64_t kBackwardToleranceMs = 1000;
  // A gap this long between successive tags is a jump, not a pause.
  static constexpr int64_t kForwardJumpMs = 10000;

  struct State {
    int64_t offset = 0;                                   // added to raw time stamps
    int64_t latest = std::numeric_limits<int64_t>::min(); // greatest mended time so far
    bool spliceNext = false; // a new file's header came: its tags follow on
    bool operator==(const State &) const = default;
  };

  // The mended time of a tag stamped rawMs. stepMs is how far after the
  // latest tag it is placed when it starts a splice: about a frame.
  int64_t map(int64_t rawMs, int64_t stepMs) {
    int64_t t = rawMs + state_.offset;
    if (state_.latest != std::numeric_limits<int64_t>::min() &&
        (state_.spliceNext || t < state_.latest - kBackwardToleranceMs ||
         t > state_.latest + kForwardJumpMs)) {
      state_.offset = state_.latest + stepMs - rawMs;
      t = state_.latest + stepMs;
      ++splices_;
    }
    state_.spliceNext = false;
    if (t > state_.latest)
      state_.latest = t;
    return t;
  }
  // The next tag starts a splice whatever its time: the header of a second
  // file joined on says its times start afresh.
  void spliceNext() { state_.spliceNext = true; }

  const State &state() const { return state_; }
  void restore(const State &s) { state_ = s; }
  unsigned splices() const { return splices_; }

private:
  State state_;
  unsigned splices_ = 0;
};

} // namespace flvlib
