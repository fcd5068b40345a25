// The sound at another speed: the tempo filter on its own, and the session's
// hand-over to the device, whose played time runs on the test clock.

#include "Session.h"
#include "SoundTempo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 2;
constexpr double kTone = 440.0;

// Interleaved 16-bit stereo of a sine at `hz`, from `startSec`.
QByteArray sine(double seconds, double hz = kTone, double startSec = 0.0) {
  const int n = int(std::lround(seconds * kRate));
  QByteArray out(qsizetype(n) * kFrameBytes, Qt::Uninitialized);
  auto *p = reinterpret_cast<int16_t *>(out.data());
  for (int i = 0; i < n; ++i) {
    const double t = startSec + double(i) / kRate;
    const auto v = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * t)));
    p[2 * i] = p[2 * i + 1] = v;
  }
  return out;
}

// The tone's frequency in the left channel, from its upward zero crossings.
double frequencyOf(const QByteArray &pcm) {
  const auto *p = reinterpret_cast<const int16_t *>(pcm.constData());
  const qsizetype n = pcm.size() / kFrameBytes;
  qsizetype first = -1, last = -1;
  int crossings = 0;
  for (qsizetype i = 1; i < n; ++i) {
    if (p[2 * (i - 1)] < 0 && p[2 * i] >= 0) {
      if (first < 0)
        first = i;
      else
        ++crossings;
      last = i;
    }
  }
  return crossings > 0 ? crossings * double(kRate) / double(last - first) : 0.0;
}

double seconds(qsizetype bytes) {
  return double(bytes) / (kRate * kFrameBytes);
}

struct TempoCase {
  double rate;
  double expectSec; // what two seconds of sound last at the rate
};

class TempoStretch : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoStretch, KeepsThePitchAndScalesTheDuration) {
  const TempoCase c = GetParam();
  media::SoundTempo tempo(kRate, kChannels, false);
  ASSERT_TRUE(tempo.reset(c.rate));
  const QByteArray in = sine(2.0);
  QByteArray out;
  // In pieces, as the device asks for sound; what comes out is taken as it comes.
  const qsizetype piece = 882 * kFrameBytes;
  for (qsizetype at = 0; at < in.size(); at += piece) {
    ASSERT_TRUE(tempo.push(in.constData() + at, std::min(piece, in.size() - at)));
    std::vector<char> buf(size_t(tempo.ready()));
    const qsizetype n = tempo.take(buf.data(), qsizetype(buf.size()));
    out.append(buf.data(), n);
  }
  // The filter keeps less than a window back.
  EXPECT_NEAR(seconds(out.size()), c.expectSec, 0.1) << "rate " << c.rate;
  EXPECT_EQ(out.size() % kFrameBytes, 0);
  EXPECT_NEAR(frequencyOf(out), kTone, 10.0) << "the pitch moved at rate " << c.rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, TempoStretch,
                         ::testing::Values(TempoCase{2.0, 1.0}, TempoCase{0.5, 4.0},
                                           TempoCase{1.5, 2.0 / 1.5}, TempoCase{0.75, 2.0 / 0.75}),
                         [](const auto &row) {
                           return "x" + std::to_string(int(std::lround(row.param.rate * 100)));
                         });

TEST(SoundTempo, ResetDropsWhatWasFedAndTakesANewRate) {
  media::SoundTempo tempo(kRate, kChannels, false);
  ASSERT_TRUE(tempo.reset(2.0));
  const QByteArray in = sine(0.5);
  const qsizetype half = in.size() / 2 / kFrameBytes * kFrameBytes;
  ASSERT_TRUE(tempo.push(in.constData(), half));
  ASSERT_TRUE(tempo.push(in.constData() + half, in.size() - half));
  EXPECT_GT(tempo.ready(), 0);
  ASSERT_TRUE(tempo.reset(0.5));
  EXPECT_EQ(tempo.ready(), 0);
  EXPECT_EQ(tempo.rate(), 0.5);
  // A trailing part of a sample frame is no sample.
  ASSERT_TRUE(tempo.push(in.constData(), 3));
  EXPECT_EQ(tempo.ready(), 0);
  // At the end what the filter holds back comes out; then it takes no more.
  ASSERT_TRUE(tempo.push(in.constData(), in.size()));
  EXPECT_EQ(tempo.ready(), 0) << "one piece comes out once the next is in";
  ASSERT_TRUE(tempo.flush());
  EXPECT_NEAR(seconds(tempo.ready()), 1.0, 0.05);
  EXPECT_FALSE(tempo.push(in.constData(), in.size()));
}

// A session as the read thread leaves it for sound only: playing, its first
// sound presented, 16-bit stereo to a device, `sec` of a sine queued.
std::shared_ptr<media::Session> playingSession(std::shared_ptr<media::TestClock> clock,
                                               double sec) {
  auto s = std::make_shared<media::Session>();
  s->clock = clock;
  s->audioFormat.setSampleRate(kRate);
  s->audioFormat.setChannelCount(kChannels);
  s->audioFormat.setSampleFormat(QAudioFormat::Int16);
  s->bytesPerSecond = kRate * kFrameBytes;
  s->audioMaster = true;
  s->run = media::Run::Playing;
  s->started = true;
  s->presentedSerial = s->serial;
  s->info.hasAudio = true;
  s->audio.finished = s->serial; // everything is decoded
  constexpr double chunk = 0.1;
  for (double t = 0.0; t < sec - 1e-9; t += chunk) {
    media::AudioChunk c;
    c.data = sine(chunk, kTone, t);
    c.pts = t;
    c.duration = chunk;
    c.serial = s->serial;
    s->chunkSec += chunk;
    s->chunks.push_back(std::move(c));
  }
  s->syncClockRun();
  return s;
}

struct DeviceCase {
  double rate;
  double deviceSec; // how long the device plays two seconds of media
};

class SoundOnTheDevice : public ::testing::TestWithParam<DeviceCase> {};

// The device plays in blocks of 10 ms of the test clock; the sound clock read
// back from what it played runs at the rate, and the two seconds queued last
// deviceSec of the device's time.
TEST_P(SoundOnTheDevice, LastsTheMediaTimeOverTheRateOnTheTestClock) {
  const DeviceCase c = GetParam();
  auto clock = std::make_shared<media::TestClock>(100.0);
  auto s = playingSession(clock, 2.0);
  {
    std::lock_guard lk(s->m);
    s->setRate(c.rate);
  }
  const double start = clock->now();
  constexpr qint64 block = 441 * kFrameBytes;
  std::vector<char> buf(block);
  QByteArray heard;
  double lastSoundAt = start, clockAtHalf = NAN;
  for (int i = 0; i < 1000; ++i) {
    const double played = clock->now() - start;
    const qint64 n = s->pullSound(buf.data(), block, played);
    // With no sound left the engine hands the device a piece of silence.
    const bool silence = std::all_of(buf.data(), buf.data() + n, [](char b) { return b == 0; });
    if (!silence)
      heard.append(buf.data(), n);
    clock->advance(double(n) / s->bytesPerSecond);
    if (!silence)
      lastSoundAt = clock->now();
    std::lock_guard lk(s->m);
    if (std::isnan(clockAtHalf) && clock->now() - start >= c.deviceSec / 2) {
      s->updateAudioClock(clock->now() - start);
      clockAtHalf = s->masterClock();
    }
    if (s->chunks.empty() && silence)
      break;
  }
  // To the last sample, which the filter lets go of at the end.
  EXPECT_NEAR(lastSoundAt - start, c.deviceSec, 0.02) << "rate " << c.rate;
  EXPECT_NEAR(seconds(heard.size()), c.deviceSec, 0.02);
  // Half way through the device's time, half of the media was heard.
  EXPECT_NEAR(clockAtHalf, 1.0, 0.08);
  EXPECT_NEAR(frequencyOf(heard), kTone, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SoundOnTheDevice,
                         ::testing::Values(DeviceCase{2.0, 1.0}, DeviceCase{0.5, 4.0},
                                           DeviceCase{1.0, 2.0}),
                         [](const auto &row) {
                           return "x" + std::to_string(int(std::lround(row.param.rate * 100)));
                         });

} // namespace
