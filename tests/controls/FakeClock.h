#pragma once

// A test clock for the controls' timers: time moves only when the test says so,
// and due ticks fire in time order, so timing rules are checked to the
// millisecond without sleeping.

#include "ControlTimer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ov::test {

class FakeClock {
public:
  class Timer final : public TControlTimer {
  public:
    explicit Timer(FakeClock *c) : FClock(c) { c->FTimers.push_back(this); }
    ~Timer() override {
      auto &v = FClock->FTimers;
      v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    void Start(int IntervalMs) override {
      FInterval = IntervalMs;
      FActive = true;
      FDue = FClock->FNow + IntervalMs;
    }
    void Stop() override { FActive = false; }
    bool Active() const override { return FActive; }
    int Interval() const override { return FInterval; }

  private:
    friend class FakeClock;
    FakeClock *FClock;
    bool FActive = false;
    int FInterval = 0;
    long FDue = 0;
  };

  TTimerFactory Factory() {
    return [this] { return std::unique_ptr<TControlTimer>(new Timer(this)); };
  }

  long Now() const { return FNow; }

  // Moves time on by ms, firing every tick that falls due on the way.
  void Advance(long ms) {
    const long target = FNow + ms;
    for (;;) {
      Timer *next = nullptr;
      for (Timer *t : FTimers)
        if (t->FActive && t->FDue <= target && (!next || t->FDue < next->FDue))
          next = t;
      if (!next)
        break;
      FNow = next->FDue;
      next->FDue = FNow + std::max(1, next->FInterval);
      if (next->OnTimer)
        next->OnTimer();
    }
    FNow = target;
  }

private:
  long FNow = 0;
  std::vector<Timer *> FTimers;
};

} // namespace ov::test
