// previewbench: how long the seek bar's preview takes from the hover to its
// picture, in a file of its own (the 600 s one without an index, by default).
// Each place is asked once, cold, spread over the file; then the same places
// again, from the cache.
//
//   previewbench FILE [PLACES]
//
// Prints the median and the slowest of each round in milliseconds.

#include <SeekPreview.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Round {
  double median = 0, slowest = 0;
  int missing = 0;
};

Round ask(media::SeekPreview &preview, const std::vector<int64_t> &places) {
  std::vector<double> ms;
  Round r;
  for (int64_t at : places) {
    QEventLoop loop;
    bool got = false;
    auto c = QObject::connect(&preview, &media::SeekPreview::ready, &loop,
                              [&](int64_t asked, int64_t, const QImage &picture) {
                                if (asked != at)
                                  return;
                                got = !picture.isNull();
                                loop.quit();
                              });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    preview.request(at);
    loop.exec();
    QObject::disconnect(c);
    if (got)
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
    else
      ++r.missing;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    r.median = ms[ms.size() / 2];
    r.slowest = ms.back();
  }
  return r;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: previewbench FILE [PLACES]\n");
    return 2;
  }
  const int places = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  media::SeekPreview preview;
  QElapsedTimer first;
  first.start();
  preview.setSource(QString::fromLocal8Bit(argv[1]));
  // The first question also opens the file and reads its key frames.
  const Round opening = ask(preview, {1000});
  std::vector<int64_t> at;
  for (int i = 0; i < places; ++i)
    at.push_back(int64_t(i) * 590000 / places + 7300);
  const Round cold = ask(preview, at);
  const Round cached = ask(preview, at);
  std::printf("first (opens the file)  %7.1f ms\n", opening.median);
  std::printf("cold    median %7.1f ms  slowest %7.1f ms  missing %d\n", cold.median, cold.slowest,
              cold.missing);
  std::printf("cached  median %7.1f ms  slowest %7.1f ms  missing %d\n", cached.median,
              cached.slowest, cached.missing);
  return cold.missing || cached.missing ? 1 : 0;
}
