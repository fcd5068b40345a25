#include "ControlTimer.h"

#include <QTimer>

namespace ov {

namespace {
class TQtTimer final : public TControlTimer {
public:
  TQtTimer() {
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (OnTimer)
        OnTimer();
    });
  }
  void Start(int IntervalMs) override { FTimer.start(IntervalMs); }
  void Stop() override { FTimer.stop(); }
  bool Active() const override { return FTimer.isActive(); }
  int Interval() const override { return FTimer.interval(); }

private:
  QTimer FTimer;
};
} // namespace

TTimerFactory QtTimerFactory() {
  return [] { return std::unique_ptr<TControlTimer>(new TQtTimer); };
}

} // namespace ov
