#include "SoundGain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(MediaSoundGain, VolumeAndMuteToFactor) {
  EXPECT_EQ(media::linearGain(1.0, false), 1.0);
  EXPECT_EQ(media::linearGain(0.0, false), 0.0);
  EXPECT_EQ(media::linearGain(1.0, true), 0.0);
  EXPECT_EQ(media::linearGain(0.7, true), 0.0);
  EXPECT_EQ(media::linearGain(-1.0, false), 0.0);
  EXPECT_EQ(media::linearGain(2.0, false), 1.0);
  // Perceptual: half way on the slider is well under half the amplitude, and
  // the factor grows with the slider.
  const double half = media::linearGain(0.5, false);
  EXPECT_GT(half, 0.0);
  EXPECT_LT(half, 0.5);
  EXPECT_LT(media::linearGain(0.4, false), half);
  EXPECT_GT(media::linearGain(0.6, false), half);
}

TEST(MediaSoundGain, ScalesSixteenBitAndFloatSamples) {
  std::vector<int16_t> s16 = {1000, -1000, 32767, -32768, 0};
  media::applyGain(reinterpret_cast<char *>(s16.data()), qint64(s16.size() * 2),
                   QAudioFormat::Int16, 0.5);
  EXPECT_EQ(s16, (std::vector<int16_t>{500, -500, 16384, -16384, 0}));

  std::vector<float> f = {0.5f, -1.0f, 0.25f};
  media::applyGain(reinterpret_cast<char *>(f.data()), qint64(f.size() * 4), QAudioFormat::Float,
                   0.5);
  EXPECT_EQ(f, (std::vector<float>{0.25f, -0.5f, 0.125f}));

  std::vector<int16_t> full = {1234, -4321};
  media::applyGain(reinterpret_cast<char *>(full.data()), 4, QAudioFormat::Int16, 1.0);
  EXPECT_EQ(full, (std::vector<int16_t>{1234, -4321}));

  std::vector<int16_t> muted = {1234, -4321};
  media::applyGain(reinterpret_cast<char *>(muted.data()), 4, QAudioFormat::Int16, 0.0);
  EXPECT_EQ(muted, (std::vector<int16_t>{0, 0}));
}

TEST(MediaSoundGain, SamplesAtAnOddOffset) {
  // The device's buffer need not be aligned for the sample type.
  char buf[5] = {};
  const int16_t in = 2000;
  std::memcpy(buf + 1, &in, 2);
  media::applyGain(buf + 1, 2, QAudioFormat::Int16, 0.25);
  int16_t out = 0;
  std::memcpy(&out, buf + 1, 2);
  EXPECT_EQ(out, 500);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[3], 0);
}

} // namespace
