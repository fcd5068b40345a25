// The player on the FLV of today: Enhanced FLV, HEVC as codec 12,
// multitrack, files joined together, and other containers named .flv.

#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using media::PlayState;
using mediatest::colourCount;
using mediatest::Harness;

struct PlayCase {
  const char *file;
  int64_t durationMs;
  int pictures; // in the file
};

class ModernFlvPlays : public ::testing::TestWithParam<PlayCase> {};

// Every picture and all the sound is decoded, and the end comes once, at the
// duration (the harness plays on its test clock, without a sound device).
TEST_P(ModernFlvPlays, EveryPictureToTheEnd) {
  const PlayCase c = GetParam();
  Harness h;
  h.player.setOutputSize(QSize(80, 60));
  h.openFixture(c.file);
  ASSERT_TRUE(h.waitEnd()) << "state " << int(h.player.state());
  h.drain();
  EXPECT_EQ(h.failed.count(), 0);
  EXPECT_EQ(h.ends.count(), 1);
  const media::MediaInfo info = h.player.info();
  EXPECT_TRUE(info.hasVideo);
  EXPECT_TRUE(info.hasAudio);
  EXPECT_TRUE(info.seekable);
  EXPECT_NEAR(double(info.durationMs), double(c.durationMs), 150.0);
  EXPECT_NEAR(double(h.player.positionMs()), double(info.durationMs), 150.0);
  EXPECT_EQ(h.player.decodedPictures(), c.pictures);
  EXPECT_NEAR(double(h.player.decodedSoundMs()), double(c.durationMs), 120.0);
  EXPECT_GT(colourCount(h.player.currentFrame()), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ModernFlvPlays,
    ::testing::Values(PlayCase{"hevc_opus.flv", 2000, 20}, PlayCase{"hevc12_aac.flv", 2000, 20},
                      PlayCase{"hevc_eac3.flv", 2000, 20}, PlayCase{"av1_flac.flv", 2000, 20},
                      PlayCase{"vp9_ac3.flv", 2000, 20}, PlayCase{"multitrack.flv", 2000, 20},
                      PlayCase{"mp4_named.flv", 2000, 20}, PlayCase{"mkv_named.flv", 2000, 20},
                      // twice 3 s at 25 pictures a second
                      PlayCase{"joined.flv", 6000, 150}),
    [](const auto &row) {
      std::string n = row.param.file;
      return n.substr(0, n.find('.'));
    });

// A file of two joined together says the first one's length: the duration
// grows as the second one is read, the position goes on past the first
// one's end, and a seek lands in the second one.
TEST(ModernFlv, JoinedFilesGrowTheDurationAndSeekIntoTheSecond) {
  Harness h;
  QSignalSpy grown(&h.player, &media::MediaPlayer::durationChanged);
  h.player.setOutputSize(QSize(80, 60));
  // The test clock stops a little into the second file, so the pause below
  // comes before the end.
  h.clock->setLimit(h.clock->now() + 3.6);
  h.openFixture("joined.flv");
  ASSERT_TRUE(h.waitUntil([&] { return h.opened.count() > 0; }));
  EXPECT_NEAR(double(h.opened.at(0).at(0).value<media::MediaInfo>().durationMs), 3000.0, 100.0);
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > 3500; }));
  h.player.pause();
  h.clock->setLimit(std::numeric_limits<double>::infinity());
  EXPECT_EQ(h.ends.count(), 0);
  EXPECT_GT(grown.count(), 0);
  EXPECT_GT(h.player.info().durationMs, 3500);
  const int before = h.frames.count();
  h.player.seek(4500);
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > before; }));
  h.drain();
  EXPECT_GT(h.player.positionMs(), 3000);
  EXPECT_LE(h.player.positionMs(), 4500);
  h.player.play();
  ASSERT_TRUE(h.waitEnd());
  EXPECT_NEAR(double(h.player.info().durationMs), 6000.0, 150.0);
  EXPECT_NEAR(double(h.player.positionMs()), 6000.0, 150.0);
}

TEST(ModernFlv, SeeksInEnhancedFlv) {
  for (const char *file : {"hevc_opus.flv", "av1_flac.flv", "vp9_ac3.flv", "hevc12_aac.flv"}) {
    SCOPED_TRACE(file);
    Harness h;
    h.player.setOutputSize(QSize(80, 60));
    h.openFixture(file, {0.0, true});
    ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
    h.drain();
    const QImage first = h.player.currentFrame();
    const int before = h.frames.count();
    h.player.seek(1500);
    ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > before; }));
    h.drain();
    EXPECT_GE(h.player.positionMs(), 500);
    EXPECT_LE(h.player.positionMs(), 1500);
    EXPECT_NE(h.player.currentFrame(), first);
    h.player.play();
    ASSERT_TRUE(h.waitEnd());
    EXPECT_EQ(h.failed.count(), 0);
  }
}

TEST(ModernFlv, WhatNothingReadsIsNotFlashVideo) {
  for (const char *name : {"notflv.flv", "empty.flv"}) {
    SCOPED_TRACE(name);
    Harness h;
    h.openFixture(name);
    ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
    EXPECT_EQ(h.failed.at(0).at(0).toString(), QStringLiteral("Not a Flash Video file."));
  }
}

} // namespace
