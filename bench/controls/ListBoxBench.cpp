// Painting and scrolling a TIListBox with 100 rows and with 1,000,000 rows. Only
// the rows on screen are drawn, so the cost per paint must not grow with the
// row count; the ratios printed at the end say whether it does.

#include "ListBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ov;

namespace {

// The playlist's look: lowered, 20-pixel rows, 300 x 600.
std::unique_ptr<TIListBox> MakeList(int rows) {
  auto lb = std::make_unique<TIListBox>();
  lb->SetAutoItemHeight(false);
  lb->SetGUIStyle(lcgLowered);
  lb->SetItemHeight(20);
  lb->SetMultiSelect(true);
  lb->SetColor(RGBToColor(64, 64, 64));
  lb->resize(300, 600);
  QStringList l;
  l.reserve(rows);
  for (int i = 0; i < rows; ++i)
    // Same-length titles, so only the row count differs between the runs.
    l << QStringLiteral("%1 - a media file with a longish name.flv")
             .arg(i, 7, 10, QLatin1Char('0'));
  lb->SetItems(l);
  lb->show();
  lb->SetItemIndex(rows / 2);
  return lb;
}

void BM_Paint(benchmark::State &state) {
  auto lb = MakeList(int(state.range(0)));
  lb->SetTopIndex(int(state.range(0)) / 2);
  for (auto _ : state) {
    QImage img = lb->RenderImage();
    benchmark::DoNotOptimize(img.constBits());
  }
}

// A jump to another top row and the paint that shows it.
void BM_ScrollAndPaint(benchmark::State &state) {
  const int rows = int(state.range(0));
  auto lb = MakeList(rows);
  const int span = rows - lb->VisibleRows() + 1;
  int k = 0;
  for (auto _ : state) {
    lb->SetTopIndex(int((std::int64_t(k) * 7919) % span));
    ++k;
    QImage img = lb->RenderImage();
    benchmark::DoNotOptimize(img.constBits());
  }
}

// One animated wheel notch (three rows): the buffer of rows and 21 frames,
// each composed as the screen would get it (the pauses themselves left out).
void BM_WheelAnimation(benchmark::State &state) {
  const int rows = int(state.range(0));
  auto lb = MakeList(rows);
  // Timers that tick only when told: each notch then ends its own burst.
  struct ManualTimer final : TControlTimer {
    bool on = false;
    int ms = 0;
    void Start(int i) override { on = true, ms = i; }
    void Stop() override { on = false; }
    bool Active() const override { return on; }
    int Interval() const override { return ms; }
  };
  std::vector<ManualTimer *> timers;
  lb->SetTimerFactory([&] {
    auto t = std::make_unique<ManualTimer>();
    timers.push_back(t.get());
    return std::unique_ptr<TControlTimer>(std::move(t));
  });
  int dir = -120;
  for (auto _ : state) {
    if (lb->TopIndex() <= 0)
      dir = -120;
    else if (lb->TopIndex() >= rows - lb->VisibleRows())
      dir = 120;
    lb->MouseWheel(dir);
    // Every frame of the animation painted, its timer fired by hand.
    while (lb->Animating()) {
      QImage img = lb->RenderImage();
      benchmark::DoNotOptimize(img.constBits());
      for (ManualTimer *t : timers)
        if (t->on && t->OnTimer)
          t->OnTimer();
    }
  }
}

BENCHMARK(BM_Paint)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollAndPaint)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelAnimation)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration)
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  {
    QElapsedTimer t;
    t.start();
    auto lb = MakeList(1000000);
    std::printf("filling a list box with 1,000,000 rows: %lld ms\n", t.elapsed());
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char *name : {"BM_Paint", "BM_ScrollAndPaint", "BM_WheelAnimation"}) {
    const auto small = reporter.times.find(std::string(name) + "/100");
    const auto large = reporter.times.find(std::string(name) + "/1000000");
    if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0)
      std::printf("%s: 1,000,000 rows / 100 rows = %.2f\n", name, large->second / small->second);
  }
  benchmark::Shutdown();
  return 0;
}
