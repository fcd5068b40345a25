// A program with one of FFmpeg's libraries missing, for the tests: it opens
// the media twice with the engine and prints what it saw, then what FFmpeg's
// functions answer with nothing to call. A process of its own, since the
// libraries load once per process, and since a crash must show as one.
//
//   missing_ffmpeg_probe LIBRARY FILE_NAME MEDIA
//
// LIBRARY ("libavcodec", ...) is loaded from FILE_NAME instead.

#include "FfmpegLibs.h"
#include "MediaPlayer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kOpens = 2;
constexpr int kGiveUpMs = 20000;

const char *stateName(media::PlayState s) {
  return s == media::PlayState::Failed ? "Failed" : "not Failed";
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LIBRARY FILE_NAME MEDIA\n", argv[0]);
    return 2;
  }
  media::ffmpeg::substituteLibraryForTest(argv[1], argv[2]);
  QCoreApplication app(argc, argv);
  const QString target = QString::fromLocal8Bit(argv[3]);
  media::MediaPlayer player;
  player.setAudioOutputEnabled(false);
  int failures = 0;
  QObject::connect(&player, &media::MediaPlayer::failed, [&](const QString &message) {
    std::printf("failed: %s\n", qPrintable(message));
    std::printf("state: %s\n", stateName(player.state()));
    if (++failures < kOpens)
      QTimer::singleShot(0, &player, [&] { player.open(target); });
    else
      QCoreApplication::quit();
  });
  QObject::connect(&player, &media::MediaPlayer::opened, [] {
    std::printf("opened\n");
    QCoreApplication::quit();
  });
  QTimer::singleShot(kGiveUpMs, [] {
    std::printf("no answer\n");
    QCoreApplication::exit(3);
  });
  player.open(target);
  const int rc = app.exec();
  player.close();

  AVFormatContext *ic = nullptr;
  std::printf("avformat_open_input: %d\n", avformat_open_input(&ic, argv[3], nullptr, nullptr));
  std::printf("context: %s\n", ic ? "set" : "null");
  std::printf("av_frame_alloc: %s\n", av_frame_alloc() ? "frame" : "null");
  std::printf("sws_getCachedContext: %s\n",
              sws_getCachedContext(nullptr, 8, 8, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_RGB32, 0,
                                   nullptr, nullptr, nullptr)
                  ? "context"
                  : "null");
  avformat_close_input(&ic); // nothing to call, and nothing happens
  std::fflush(stdout);
  return rc;
}
