#include "PlayerHarness.h"
#include "TempDir.h"

#include <PathBytes.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>

namespace {

using media::PlayState;
using mediatest::colourCount;
using mediatest::Harness;

// The first picture of h263_mp3.flv at `size`, paused at the first frame.
QImage FirstPictureAt(QSize size) {
  Harness h;
  h.player.setOutputSize(size);
  h.openFixture("h263_mp3.flv", {0.0, true});
  if (!h.waitUntil([&] { return h.player.state() == PlayState::Paused && h.frames.count() > 0; }))
    return {};
  return h.player.currentFrame();
}

// A scaled picture looks like the full-size one scaled, up to its right and
// bottom edges, also at odd sizes (where the scaler takes other paths).
TEST(MediaPlayer, ScaledPictureMatchesTheFullSizeOneToItsEdges) {
  const QImage full = FirstPictureAt(QSize(320, 240));
  ASSERT_EQ(full.size(), QSize(320, 240));
  for (const QSize size : {QSize(199, 149), QSize(200, 150), QSize(419, 315)}) {
    const QImage got = FirstPictureAt(size);
    ASSERT_EQ(got.size(), size);
    const QImage want = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    // The sum of the three channels' differences at a pixel.
    auto diff = [&](int x, int y) {
      const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
      return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
             std::abs(qBlue(a) - qBlue(b));
    };
    double sum = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        sum += diff(x, y);
    const double mean = sum / (size.width() * size.height());
    EXPECT_LT(mean, 20.0) << "at " << size.width() << "x" << size.height();
    double edge = 0;
    for (int y = 0; y < size.height(); ++y)
      edge += diff(size.width() - 1, y);
    for (int x = 0; x < size.width(); ++x)
      edge += diff(x, size.height() - 1);
    EXPECT_LT(edge / (size.width() + size.height()), 30.0)
        << "the last column and row at " << size.width() << "x" << size.height();
  }
}

TEST(MediaPlayer, OpensAndShowsTheFirstFrameAtTheOutputSize) {
  Harness h;
  h.player.setOutputSize(QSize(200, 150));
  h.openFixture("h263_mp3.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] {
    return h.player.state() == PlayState::Paused && h.opened.count() > 0 && h.frames.count() > 0;
  }));
  ASSERT_EQ(h.opened.count(), 1);
  const auto info = h.opened.at(0).at(0).value<media::MediaInfo>();
  EXPECT_NEAR(info.durationMs, 3000, 100);
  EXPECT_EQ(info.videoSize, QSize(320, 240));
  EXPECT_TRUE(info.hasAudio);
  EXPECT_TRUE(info.hasVideo);
  EXPECT_TRUE(info.seekable);
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
  const QImage frame = h.player.currentFrame();
  EXPECT_EQ(frame.size(), QSize(200, 150));
  EXPECT_GT(colourCount(frame), 20) << "the test pattern should show, not a blank picture";
  // The first picture of these files is stamped 25 ms (the sound starts at 0).
  const int64_t first = h.player.positionMs();
  EXPECT_EQ(first, 25);
  // Paused at the first frame, the clock is never asked to move on.
  const double t = h.clock->now();
  h.drain();
  EXPECT_EQ(h.clock->now(), t);
  EXPECT_EQ(h.player.positionMs(), first);
}

TEST(MediaPlayer, NewOutputSizeRescalesThePictureOnTheScreen) {
  Harness h;
  h.openFixture("flashsv.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return !h.player.currentFrame().isNull(); }));
  EXPECT_EQ(h.player.currentFrame().size(), QSize(160, 120)) << "without a size: the coded size";
  h.player.setOutputSize(QSize(333, 77));
  ASSERT_TRUE(h.waitUntil([&] { return h.player.currentFrame().size() == QSize(333, 77); }));
  EXPECT_GT(colourCount(h.player.currentFrame()), 10);
}

// The picture painted where a window paints it: straight into the image
// where the painter allows it, drawn by the painter where it does not (a part
// of it not exposed, a scale). Either way the same pixels land at the same
// place, and nothing is written where the paint event's region (the
// painter's clip here) does not reach, nor around the picture.
TEST(MediaPlayer, PaintFrameLandsThePictureAndNothingElse) {
  Harness h;
  h.player.setOutputSize(QSize(157, 99)); // odd both ways, not a block of 8
  h.openFixture("h263_mp3.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.frameSize() == QSize(157, 99); }));
  const QImage want = h.player.currentFrame();
  ASSERT_EQ(want.size(), QSize(157, 99));
  ASSERT_GT(colourCount(want), 10);
  constexpr QRgb kUntouched = 0xff123456;
  const QRect target(7, 3, 157, 99);
  struct Case {
    const char *name;
    QPoint offset;   // the painter's translation, as a widget's in its window
    QRegion exposed; // in the painter's coordinates
  };
  const Case cases[] = {
      {"all exposed", {0, 0}, QRegion(0, 0, 200, 120)},
      {"at an offset", {21, 9}, QRegion(0, 0, 200, 120)},
      // A region of one rectangle: under several, Qt's raster engine hands
      // the spans to its thread pool, whose hand-over the thread checker
      // cannot see.
      {"partly exposed", {21, 9}, QRegion(0, 0, 100, 120)},
  };
  for (const Case &c : cases) {
    QImage screen(240, 140, QImage::Format_RGB32);
    screen.fill(kUntouched);
    {
      QPainter p(&screen);
      p.translate(c.offset);
      p.setClipRegion(c.exposed);
      ASSERT_TRUE(h.player.paintFrame(p, target, c.exposed)) << c.name;
    }
    const QRegion shown = (c.exposed & QRegion(target)).translated(c.offset);
    int wrong = 0, outside = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) {
        const QPoint at(x, y);
        if (shown.contains(at))
          wrong += screen.pixel(at) != want.pixel(at - c.offset - target.topLeft());
        else
          outside += screen.pixel(at) != kUntouched;
      }
    EXPECT_EQ(wrong, 0) << c.name << ": pixels of the picture wrong";
    EXPECT_EQ(outside, 0) << c.name << ": pixels written outside";
  }
  // Scaled by the painter onto fractions of device pixels: drawn by the
  // painter, inside its place. (The images here stay under the size at which
  // Qt's raster engine hands work to its thread pool, whose hand-over the
  // thread checker cannot see.)
  QImage screen(256, 160, QImage::Format_RGB32);
  screen.fill(kUntouched);
  {
    QPainter p(&screen);
    p.scale(1.5, 1.5);
    ASSERT_TRUE(h.player.paintFrame(p, target, QRegion(0, 0, 170, 106)));
  }
  EXPECT_EQ(screen.pixel(9, 3), kUntouched);
  EXPECT_NE(screen.pixel(120, 80), kUntouched);
  EXPECT_EQ(screen.pixel(248, 156), kUntouched);

  // A picture made at the device's pixels lands on them one for one.
  const QRect small(7, 3, 101, 61);
  h.player.setOutputSize(QSize(202, 122));
  ASSERT_TRUE(h.waitUntil([&] { return h.player.frameSize() == QSize(202, 122); }));
  const QImage sharp = h.player.currentFrame();
  ASSERT_EQ(sharp.size(), QSize(202, 122));
  QImage hiDpi(250, 150, QImage::Format_RGB32);
  hiDpi.fill(kUntouched);
  hiDpi.setDevicePixelRatio(2);
  {
    QPainter p(&hiDpi);
    p.setClipRegion(QRegion(0, 0, 125, 75));
    ASSERT_TRUE(h.player.paintFrame(p, small, QRegion(0, 0, 125, 75)));
  }
  const QRect device(14, 6, 202, 122);
  int wrong = 0, outside = 0;
  for (int y = 0; y < hiDpi.height(); ++y)
    for (int x = 0; x < hiDpi.width(); ++x) {
      const QPoint at(x, y);
      if (device.contains(at))
        wrong += hiDpi.pixel(at) != sharp.pixel(at - device.topLeft());
      else
        outside += hiDpi.pixel(at) != kUntouched;
    }
  EXPECT_EQ(wrong, 0) << "two device pixels per pixel: pixels of the picture wrong";
  EXPECT_EQ(outside, 0) << "two device pixels per pixel: pixels written outside";
}

// Each picture is counted once as painted, however often it is painted and
// whatever size it is scaled to again; the next one counts anew.
TEST(MediaPlayer, PaintedPicturesCountEachPictureOnce) {
  Harness h;
  h.player.setOutputSize(QSize(160, 120));
  h.openFixture("h263_mp3.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }));
  ASSERT_TRUE(h.waitUntil([&] { return h.player.frameSize() == QSize(160, 120); }));
  QImage screen(400, 300, QImage::Format_RGB32);
  const auto paint = [&] {
    QPainter p(&screen);
    return h.player.paintFrame(p, QRect({}, h.player.frameSize()), QRegion(screen.rect()));
  };
  EXPECT_EQ(h.player.paintedPictures(), 0);
  ASSERT_TRUE(paint());
  ASSERT_TRUE(paint());
  EXPECT_EQ(h.player.paintedPictures(), 1);
  h.player.setOutputSize(QSize(320, 240));
  ASSERT_TRUE(h.waitUntil([&] { return h.player.frameSize() == QSize(320, 240); }));
  ASSERT_TRUE(paint());
  EXPECT_EQ(h.player.paintedPictures(), 1) << "the same picture, scaled again";
  h.drain();
  const int64_t firstMs = h.player.positionMs();
  h.player.stepFrame();
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > firstMs; }));
  h.drain();
  ASSERT_TRUE(paint());
  EXPECT_EQ(h.player.paintedPictures(), 2);
}

struct EndCase {
  const char *file;
  bool video, audio;
};

class MediaPlaysToTheEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(MediaPlaysToTheEnd, ExactlyOnceNearTheDuration) {
  const EndCase c = GetParam();
  Harness h;
  h.player.setOutputSize(QSize(64, 48));
  const auto start = std::chrono::steady_clock::now();
  h.openFixture(c.file);
  ASSERT_TRUE(h.waitEnd()) << "state " << int(h.player.state());
  const double wallSec =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
  EXPECT_EQ(h.failed.count(), 0);
  EXPECT_EQ(h.player.state(), PlayState::Ended);
  const auto info = h.player.info();
  EXPECT_EQ(info.hasVideo, c.video);
  EXPECT_EQ(info.hasAudio, c.audio);
  ASSERT_GT(info.durationMs, 0);
  EXPECT_NEAR(double(h.player.positionMs()), double(info.durationMs), 150.0);
  if (c.video) {
    EXPECT_GT(h.frames.count(), 0);
    EXPECT_GT(colourCount(h.player.currentFrame()), 10);
  } else {
    EXPECT_TRUE(h.player.currentFrame().isNull());
  }
  // The media's seconds passed on the test clock, not on the wall.
  EXPECT_GE(h.clock->now() - 1000.0, info.durationMs / 1000.0 - 0.2);
  RecordProperty("wall_ms", int(wallSec * 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MediaPlaysToTheEnd,
    ::testing::Values(EndCase{"h263_mp3.flv", true, true}, EndCase{"h263_adpcm.flv", true, true},
                      EndCase{"flashsv.flv", true, false},
                      EndCase{"flashsv2_nelly.flv", true, true},
                      EndCase{"h264_aac.flv", true, true},
                      EndCase{"h264_aac_mono22k.flv", true, true},
                      EndCase{"speex.flv", false, true}, EndCase{"pcm_s16le.flv", false, true},
                      EndCase{"nometa.flv", true, true}, EndCase{"keyframes.flv", true, true},
                      EndCase{"h263_10s.flv", true, true}),
    [](const auto &param_info) {
      std::string n = param_info.param.file;
      n = n.substr(0, n.find('.'));
      return n;
    });

TEST(MediaPlayer, PausePlayAndStop) {
  Harness h;
  h.player.setOutputSize(QSize(160, 120));
  h.openFixture("h263_10s.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
  h.drain();
  const QImage first = h.player.currentFrame();
  const int64_t firstMs = h.player.positionMs();
  const double t0 = h.clock->now();

  // Plays until the clock is held at 3 s, then pauses there.
  h.clock->setLimit(t0 + 3.0);
  h.player.play();
  ASSERT_TRUE(h.waitUntil(
      [&] { return h.clock->now() >= t0 + 3.0 && h.player.positionMs() >= firstMs + 2960; }));
  EXPECT_EQ(h.player.state(), PlayState::Playing);
  h.player.pause();
  EXPECT_EQ(h.player.state(), PlayState::Paused);
  h.drain();
  const int64_t pausedAt = h.player.positionMs();
  EXPECT_NEAR(double(pausedAt), double(firstMs + 3000), 40.0);
  EXPECT_NE(h.player.currentFrame(), first);
  // With the limit lifted, a paused engine still never waits on the clock.
  h.clock->setLimit(t0 + 100.0);
  h.drain();
  EXPECT_EQ(h.clock->now(), t0 + 3.0);
  EXPECT_EQ(h.player.positionMs(), pausedAt);

  // Goes on from where it paused.
  const double resumedAt = h.clock->now();
  h.clock->setLimit(resumedAt + 2.0);
  h.player.play();
  EXPECT_EQ(h.player.state(), PlayState::Playing);
  ASSERT_TRUE(h.waitUntil([&] {
    return h.clock->now() >= resumedAt + 2.0 && h.player.positionMs() >= pausedAt + 1960;
  }));
  EXPECT_NEAR(double(h.player.positionMs()), double(pausedAt + 2000), 40.0);

  h.player.stop();
  EXPECT_EQ(h.player.state(), PlayState::Stopped);
  // Back at once: the seek target, or already the first frame's time when
  // the engine's threads were quicker than this look.
  const int64_t stoppedAt = h.player.positionMs();
  EXPECT_TRUE(stoppedAt == 0 || stoppedAt == firstMs) << stoppedAt;
  ASSERT_TRUE(h.waitUntil([&] { return h.player.currentFrame() == first; }))
      << "stop shows the first frame again";
  h.drain();
  EXPECT_EQ(h.player.state(), PlayState::Stopped);
  EXPECT_EQ(h.player.positionMs(), firstMs);
  EXPECT_EQ(h.ends.count(), 0);

  // Playing after a stop starts from the beginning and reaches the end once.
  h.clock->setLimit(std::numeric_limits<double>::infinity());
  const double beforeReplay = h.clock->now();
  h.player.play();
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
  EXPECT_NEAR(h.clock->now() - beforeReplay, 10.0 - firstMs / 1000.0, 0.1);
  // Play at the end starts over.
  h.player.play();
  ASSERT_TRUE(h.waitUntil([&] { return h.ends.count() == 2; }));
  h.drain();
  EXPECT_EQ(h.ends.count(), 2);
}

struct SeekCase {
  const char *file;
  int64_t target;
  int64_t keyframe; // the key frame at or before the target (one a second from 25 ms)
};

class MediaSeeksToTheKeyframeBefore : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MediaSeeksToTheKeyframeBefore, WhilePausedAndPlaying) {
  const SeekCase c = GetParam();
  Harness h;
  h.player.setOutputSize(QSize(160, 120));
  h.openFixture(c.file, {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
  h.drain();
  const QImage first = h.player.currentFrame();
  const int before = h.frames.count();
  h.player.seek(c.target);
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > before; }));
  h.drain();
  EXPECT_EQ(h.player.positionMs(), c.keyframe);
  EXPECT_EQ(h.player.state(), PlayState::Paused);
  if (c.keyframe > 1000) {
    EXPECT_NE(h.player.currentFrame(), first);
  }

  // Seeking while playing goes on playing from the key frame.
  h.player.play();
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > c.keyframe + 500; }));
  h.player.seek(c.target);
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaSeeksToTheKeyframeBefore,
    ::testing::Values(SeekCase{"h263_10s.flv", 5000, 4025}, SeekCase{"h263_10s.flv", 5025, 5025},
                      SeekCase{"h263_10s.flv", 5500, 5025}, SeekCase{"h263_10s.flv", 7990, 7025},
                      SeekCase{"h263_10s.flv", 10, 25}, SeekCase{"h263_10s.flv", 9990, 9025},
                      SeekCase{"keyframes.flv", 5000, 4025}, SeekCase{"keyframes.flv", 5500, 5025},
                      SeekCase{"keyframes.flv", 300, 25}),
    [](const auto &param_info) {
      std::string n = param_info.param.file;
      return n.substr(0, n.find('.')) + "_" + std::to_string(param_info.param.target);
    });

// A seek asked for as soon as the media opens (resuming where it was left)
// races the first picture: that picture belongs to the old place and must
// not pull the position back to it while the seek is on its way.
TEST(MediaPlayer, ASeekAskedAsTheMediaOpensIsNeverUndoneByTheFirstPicture) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Harness h;
    // A large picture keeps the presenter busy with the first one for long.
    h.player.setOutputSize(QSize(1920, 1080));
    h.clock->setLimit(h.clock->now());
    std::vector<int64_t> seen;
    bool asked = false;
    QObject::connect(&h.player, &media::MediaPlayer::opened, &h.player, [&] {
      h.player.seek(5500);
      asked = true;
      seen.push_back(h.player.positionMs());
    });
    QObject::connect(&h.player, &media::MediaPlayer::positionChanged, &h.player, [&](int64_t ms) {
      if (asked)
        seen.push_back(ms);
    });
    h.openFixture("h263_10s.flv");
    ASSERT_TRUE(h.waitUntil([&] { return asked && h.player.positionMs() == 5025; }));
    h.drain();
    EXPECT_EQ(h.player.positionMs(), 5025);
    for (int64_t ms : seen)
      EXPECT_GE(ms, 5025);
  }
}

TEST(MediaPlayer, LateFramesAreDroppedNotQueued) {
  Harness h;
  h.openFixture("h263_10s.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
  h.drain();
  const int64_t firstMs = h.player.positionMs();
  // As on a machine that stalled for two seconds: the clock leaps ahead of
  // every picture decoded meanwhile.
  const double t0 = h.clock->now();
  h.clock->setLimit(t0);
  h.player.play();
  h.clock->advance(2.0);
  // Held at the limit, the clock can go no further than this.
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() >= firstMs + 2000; }));
  EXPECT_EQ(h.player.positionMs(), firstMs + 2000);
  // The clock got there at once; the decoder catches up at its own pace.
  h.drain();
  // About fifty pictures fell in the two seconds; most go unshown (a few,
  // four a second, still show the catching up), and playing goes on.
  EXPECT_GE(h.player.droppedFrames(), 35);
  EXPECT_LE(h.player.droppedFrames(), 50);
  EXPECT_EQ(h.player.state(), PlayState::Playing);
  h.clock->setLimit(std::numeric_limits<double>::infinity());
  ASSERT_TRUE(h.waitEnd());
  EXPECT_LE(h.player.droppedFrames(), 50) << "no drops while on time";
}

TEST(MediaPlayer, DraggingTheSeekBarLandsOnTheLastTarget) {
  Harness h;
  h.player.setOutputSize(QSize(80, 60));
  h.openFixture("h263_10s.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
  // A drag sends a stream of seeks, some while the last is still going on.
  for (int ms = 9000; ms >= 3000; ms -= 250) {
    h.player.seek(ms);
    if (ms % 1000 == 0)
      QCoreApplication::processEvents();
  }
  h.player.seek(6600);
  // Earlier seeks may still be finishing; whatever order they finish in, the
  // last one decides where it rests.
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() == 6025; }));
  h.drain();
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() == 6025; }));
  EXPECT_EQ(h.player.state(), PlayState::Paused);
  h.player.play();
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
}

TEST(MediaPlayer, SeekAfterTheEndWaitsThereForPlay) {
  Harness h;
  h.openFixture("h263_10s.flv");
  ASSERT_TRUE(h.waitEnd());
  const int frames = h.frames.count();
  h.player.seek(5500);
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }));
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > frames; }));
  h.drain();
  EXPECT_EQ(h.player.positionMs(), 5025);
  EXPECT_EQ(h.player.state(), PlayState::Paused);
  EXPECT_EQ(h.ends.count(), 1);
  h.player.play();
  ASSERT_TRUE(h.waitUntil([&] { return h.ends.count() == 2; }));
  h.drain();
  EXPECT_EQ(h.ends.count(), 2);
  EXPECT_NEAR(double(h.player.positionMs()), 10000.0, 150.0);
}

TEST(MediaPlayer, PlayRightAfterASeekAtTheEndGoesOnFromTheSeek) {
  Harness h;
  h.player.setOutputSize(QSize(80, 60));
  h.openFixture("h263_10s.flv");
  ASSERT_TRUE(h.waitEnd());
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Both before the read thread took the seek: the old end is no new one,
    // and play does not start from the beginning instead.
    h.clock->setLimit(h.clock->now() + 1.0);
    h.player.seek(5500);
    h.player.play();
    ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() >= 6000; }))
        << h.player.positionMs() << " ms, " << h.ends.count() << " ends";
    EXPECT_NEAR(double(h.player.positionMs()), 6025.0, 40.0); // 5025 and a second held
    EXPECT_EQ(h.player.state(), PlayState::Playing);
    EXPECT_EQ(h.ends.count(), round);
    h.clock->setLimit(std::numeric_limits<double>::infinity());
    ASSERT_TRUE(h.waitUntil([&] { return h.ends.count() == round + 1; }));
    h.drain();
    EXPECT_EQ(h.ends.count(), round + 1);
    EXPECT_EQ(h.player.state(), PlayState::Ended);
  }
}

TEST(MediaPlayer, OpenAndCloseInQuickSuccessionNeverHangs) {
  // Every stage of an open cut short: before the demuxer answered, while
  // decoding the first picture, while playing, at the end.
  Harness h;
  const char *files[] = {"h263_mp3.flv", "h264_aac.flv", "speex.flv", "flashsv.flv", "notflv.flv"};
  for (int round = 0; round < 25; ++round) {
    h.openFixture(files[round % 5]);
    const int ends = h.ends.count();
    const int fails = h.failed.count();
    auto over = [&] { return h.ends.count() > ends || h.failed.count() > fails; };
    switch (round % 4) {
    case 0: // at once
      break;
    case 1: // opened
      ASSERT_TRUE(h.waitUntil([&] { return h.player.state() != PlayState::Opening || over(); }));
      break;
    case 2: // half way
      ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > 1000 || over(); }));
      break;
    case 3: // at the end
      ASSERT_TRUE(h.waitUntil(over));
      break;
    }
    if (round % 3 == 0)
      h.player.seek(1000);
    if (round % 2 == 0)
      h.player.close();
  }
  h.openFixture("h263_mp3.flv");
  const int ends = h.ends.count();
  ASSERT_TRUE(h.waitUntil([&] { return h.ends.count() > ends; }));
  h.player.close();
  EXPECT_EQ(h.player.state(), PlayState::Idle);
}

TEST(MediaPlayer, BadFilesFailWithAMessage) {
  for (const char *name : {"notflv.flv", "empty.flv", "does_not_exist.flv"}) {
    SCOPED_TRACE(name);
    Harness h;
    h.openFixture(name);
    ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
    const QString message = h.failed.at(0).at(0).toString();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_LT(message.size(), 80);
    EXPECT_EQ(h.player.state(), PlayState::Failed);
    h.drain();
    EXPECT_EQ(h.failed.count(), 1);
    EXPECT_EQ(h.ends.count(), 0);
    EXPECT_EQ(h.opened.count(), 0);
    h.player.play(); // nothing to play: no effect, no crash
    h.player.seek(1000);
    EXPECT_EQ(h.player.state(), PlayState::Failed);
  }
}

// A copy of a fixture whose video payloads are overwritten, so that every
// picture fails to decode while the file itself reads fine.
QString withBrokenPictures(const std::string &name) {
  QFile in(QString::fromStdString(ov::test::fixture(name)));
  if (!in.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes = in.readAll();
  // Header (9 bytes) and the first previous-tag size (4); then tags: type,
  // 24-bit size, 32-bit time, 24-bit stream id, payload, 32-bit back size.
  qsizetype pos = 13;
  while (pos + 11 <= bytes.size()) {
    const auto type = static_cast<uint8_t>(bytes[pos]);
    const qsizetype size =
        (uint8_t(bytes[pos + 1]) << 16) | (uint8_t(bytes[pos + 2]) << 8) | uint8_t(bytes[pos + 3]);
    const qsizetype payload = pos + 11;
    if (payload + size > bytes.size())
      break;
    if (type == 9) // keep the first byte (frame type and codec), break the rest
      for (qsizetype i = payload + 1; i < payload + size; ++i)
        bytes[i] = char(0xFF);
    pos = payload + size + 4;
  }
  static QTemporaryDir dir;
  const QString path = dir.filePath(QString::fromStdString("broken_" + name));
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
    return {};
  return path;
}

TEST(MediaPlayer, FileWhosePicturesCannotBeDecodedFails) {
  const QString path = withBrokenPictures("flashsv.flv");
  ASSERT_FALSE(path.isEmpty());
  Harness h;
  h.player.open(path);
  ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0 || h.ends.count() > 0; }));
  h.drain();
  ASSERT_EQ(h.failed.count(), 1);
  EXPECT_EQ(h.failed.at(0).at(0).toString(), QStringLiteral("The media could not be decoded."));
  EXPECT_EQ(h.ends.count(), 0);
  EXPECT_EQ(h.player.state(), PlayState::Failed);
}

TEST(MediaPlayer, NamesThatLookLikeProtocolsStayFileNames) {
  Harness h;
  h.player.open(QStringLiteral("concat:") +
                QString::fromStdString(ov::test::fixture("h263_mp3.flv")));
  ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
  EXPECT_EQ(h.failed.at(0).at(0).toString(), QStringLiteral("File not found."));
}

// Old archives carry Latin-1 names, which are not valid UTF-8: the file must
// open, seek by its key frames and play to its end all the same.
TEST(MediaPlayer, NameThatIsNotUtf8Plays) {
  ov::test::TempDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile src(QString::fromStdString(ov::test::fixture("keyframes.flv")));
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  const QByteArray data = src.readAll();
  const QByteArray name = QFile::encodeName(dir.path()) + "/clip_\xe9t\xe9 \xff.flv";
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
  ::close(fd);
  const QString target = desktop::PathFromBytes(name);
  ASSERT_TRUE(desktop::HasEscapedBytes(target));

  Harness h;
  h.player.setOutputSize(QSize(160, 120));
  h.player.open(target, {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0 || h.failed.count() > 0; }));
  ASSERT_EQ(h.failed.count(), 0) << h.failed.at(0).at(0).toString().toStdString();
  const int before = h.frames.count();
  h.player.seek(5500);
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > before; }));
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() == 5025; })) << h.player.positionMs();
  h.player.play();
  EXPECT_TRUE(h.waitEnd());
}

TEST(MediaPlayer, TruncatedFilePlaysWhatIsThereThenEnds) {
  Harness h;
  h.openFixture("truncated.flv");
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
  EXPECT_EQ(h.failed.count(), 0);
  EXPECT_GT(h.frames.count(), 0);
  EXPECT_GT(h.player.positionMs(), 200);
  EXPECT_LT(h.player.positionMs(), h.player.info().durationMs);
}

TEST(MediaPlayer, CloseAndReopenWhilePlaying) {
  Harness h;
  h.openFixture("h263_10s.flv");
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > 500; }));
  h.player.close();
  EXPECT_EQ(h.player.state(), PlayState::Idle);
  EXPECT_TRUE(h.player.currentFrame().isNull());
  const int endsBefore = h.ends.count();
  h.openFixture("h263_mp3.flv");
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.ends.count(), endsBefore + 1);
  EXPECT_NEAR(double(h.player.positionMs()), 3000.0, 150.0);
}

struct RateCase {
  const char *file;
  double rate;
};

class MediaAtARate : public ::testing::TestWithParam<RateCase> {};

// Without a sound device the wall clock is the master and runs at the rate:
// the media's seconds take seconds over the rate on the test clock, sound
// alone as well as pictures.
TEST_P(MediaAtARate, PlaysToTheEndInTheDurationOverTheRate) {
  const RateCase c = GetParam();
  Harness h;
  h.player.setOutputSize(QSize(64, 48));
  h.player.setRate(c.rate);
  h.openFixture(c.file, {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }));
  h.drain();
  const double t0 = h.clock->now();
  const int64_t firstMs = h.player.positionMs();
  h.player.play();
  ASSERT_TRUE(h.waitEnd());
  const double mediaSec = (h.player.info().durationMs - firstMs) / 1000.0;
  EXPECT_NEAR(h.clock->now() - t0, mediaSec / c.rate, 0.1) << c.file << " at " << c.rate;
  EXPECT_EQ(h.player.rate(), c.rate) << "the rate stays for the next open";
}

INSTANTIATE_TEST_SUITE_P(Rates, MediaAtARate,
                         ::testing::Values(RateCase{"pcm_s16le.flv", 2.0},
                                           RateCase{"pcm_s16le.flv", 0.5},
                                           RateCase{"h263_mp3.flv", 1.5},
                                           RateCase{"h263_mp3.flv", 0.75}),
                         [](const auto &row) {
                           std::string n = row.param.file;
                           return n.substr(0, n.find('.')) + "_x" +
                                  std::to_string(int(std::lround(row.param.rate * 100)));
                         });

TEST(MediaPlayer, RateChangedWhilePlayingMovesThePositionAtTheNewRate) {
  Harness h;
  h.player.setOutputSize(QSize(64, 48));
  h.openFixture("h263_10s.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }));
  h.drain();
  const int64_t firstMs = h.player.positionMs();
  const double t0 = h.clock->now();
  h.clock->setLimit(t0 + 1.0);
  h.player.play();
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() >= firstMs + 960; }));
  h.drain();
  EXPECT_NEAR(double(h.player.positionMs()), double(firstMs + 1000), 45.0);
  // One more second of the clock at 2x is two seconds of media.
  h.player.setRate(2.0);
  h.clock->setLimit(t0 + 2.0);
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() >= firstMs + 2960; }));
  h.drain();
  EXPECT_NEAR(double(h.player.positionMs()), double(firstMs + 3000), 45.0);
  // Out of range: held to the engine's bounds.
  h.player.setRate(100.0);
  EXPECT_EQ(h.player.rate(), media::MediaPlayer::kMaxRate);
  h.player.setRate(0.0);
  EXPECT_EQ(h.player.rate(), media::MediaPlayer::kMinRate);
  h.clock->setLimit(std::numeric_limits<double>::infinity());
}

TEST(MediaPlayer, FrameStepWhilePausedShowsTheNextPictureAndNotWhilePlaying) {
  Harness h;
  h.player.setOutputSize(QSize(160, 120));
  h.openFixture("h263_10s.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }));
  h.drain();
  const int64_t firstMs = h.player.positionMs();
  const QImage first = h.player.currentFrame();
  const double t0 = h.clock->now();
  // 25 pictures a second: each step is 40 ms on, and the clock stands still.
  h.player.stepFrame();
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() == firstMs + 40; }));
  h.drain();
  EXPECT_EQ(h.player.positionMs(), firstMs + 40);
  EXPECT_NE(h.player.currentFrame(), first);
  EXPECT_EQ(h.player.state(), PlayState::Paused);
  // Steps asked for in a row are taken in turn.
  h.player.stepFrame();
  h.player.stepFrame();
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() == firstMs + 120; }));
  h.drain();
  EXPECT_EQ(h.player.positionMs(), firstMs + 120);
  EXPECT_EQ(h.clock->now(), t0);

  // Playing goes on from the stepped picture; a step then does nothing.
  h.clock->setLimit(t0 + 1.0);
  h.player.play();
  ASSERT_TRUE(h.waitUntil([&] { return h.clock->now() >= t0 + 1.0; }));
  h.drain();
  const int64_t playingAt = h.player.positionMs();
  EXPECT_NEAR(double(playingAt), double(firstMs + 1120), 45.0);
  const int64_t frameCount = h.frames.count();
  h.player.stepFrame();
  h.drain();
  EXPECT_EQ(h.player.positionMs(), playingAt);
  EXPECT_EQ(h.frames.count(), frameCount);
  h.clock->setLimit(std::numeric_limits<double>::infinity());
}

TEST(MediaPlayer, FrameStepOfSoundAloneDoesNothing) {
  Harness h;
  h.openFixture("pcm_s16le.flv", {0.0, true});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }));
  h.drain();
  const int64_t at = h.player.positionMs();
  h.player.stepFrame();
  h.drain();
  EXPECT_EQ(h.player.positionMs(), at);
}

} // namespace
