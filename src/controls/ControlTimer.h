#pragma once

// The controls' timers (auto-repeat, drag zones, wheel acceleration) behind a
// small interface, so a test can drive them from a clock of its own and check
// the timing rules to the millisecond without sleeping.

#include <functional>
#include <memory>

namespace ov {

class TControlTimer {
public:
  virtual ~TControlTimer() = default;
  // Starts the timer, or restarts it from now with the new interval.
  virtual void Start(int IntervalMs) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  virtual int Interval() const = 0;

  // Runs on every tick while the timer is active.
  std::function<void()> OnTimer;
};

using TTimerFactory = std::function<std::unique_ptr<TControlTimer>()>;

// Timers on the Qt event loop (QTimer, precise).
TTimerFactory QtTimerFactory();

} // namespace ov
