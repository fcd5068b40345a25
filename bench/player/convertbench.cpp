// convertbench: converts one file to MP4 the way the player's command does,
// and prints the wall time it took in seconds (or the failure).
//
//   convertbench SOURCE TARGET

#include <Mp4Convert.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: convertbench SOURCE TARGET\n");
    return 2;
  }
  std::atomic<bool> cancel{false};
  QElapsedTimer t;
  t.start();
  const media::ConversionResult r =
      media::ConvertToMp4(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), cancel);
  const double sec = double(t.nsecsElapsed()) / 1e9;
  if (!r.ok) {
    std::fprintf(stderr, "convertbench: %s\n", qPrintable(r.error));
    return 1;
  }
  std::printf("%.3f\n", sec);
  return 0;
}
