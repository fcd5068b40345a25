// The hand-over of decoded sound to the device (SoundFeed.cpp) at rate 1: what
// the device is given for each request, and the sound clock read back from
// what it played, on the test clock.

#include "Session.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr int kFrameBytes = 2; // 16-bit mono

// A playing session with a sound device and a (never used) audio decoder, as
// the read thread leaves it; `sec` of sound queued in pieces of `piece`
// seconds (G.711 in FLV comes in 23 ms packets). More sound is to come
// unless `finished`.
std::shared_ptr<media::Session> playingSession(std::shared_ptr<media::TestClock> clock, double sec,
                                               double piece, bool finished) {
  auto s = std::make_shared<media::Session>();
  s->clock = clock;
  s->audioFormat.setSampleRate(kRate);
  s->audioFormat.setChannelCount(1);
  s->audioFormat.setSampleFormat(QAudioFormat::Int16);
  s->bytesPerSecond = kRate * kFrameBytes;
  s->audio.dec = avcodec_alloc_context3(nullptr);
  s->audioMaster = true;
  s->run = media::Run::Playing;
  s->started = true;
  s->presentedSerial = s->serial;
  s->info.hasAudio = true;
  if (finished)
    s->audio.finished = s->serial;
  for (double t = 0.0; t < sec - 1e-9; t += piece) {
    media::AudioChunk c;
    const int samples = int(std::lround(piece * kRate));
    c.data = QByteArray(qsizetype(samples) * kFrameBytes, Qt::Uninitialized);
    auto *p = reinterpret_cast<int16_t *>(c.data.data());
    for (int i = 0; i < samples; ++i)
      p[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * (t + double(i) / kRate)));
    c.pts = t;
    c.duration = double(samples) / kRate;
    c.serial = s->serial;
    s->chunkSec += c.duration;
    s->chunks.push_back(std::move(c));
  }
  s->syncClockRun();
  return s;
}

// A device that asks for a second at once (Qt's PulseAudio
// sink reads 16 KiB, a second of 8 kHz mono) while 0.3 s is decoded gets the
// 0.3 s and nothing more; it used to get the rest as silence, which then
// played between every two pieces of sound.
TEST(MediaSoundFeed, ARequestLargerThanTheDecodedSoundGetsOnlyTheSound) {
  auto clock = std::make_shared<media::TestClock>(100.0);
  auto s = playingSession(clock, 0.3, 0.023, false);
  const double queued = s->chunkSec;
  std::vector<char> buf(16384);
  const qint64 n = s->pullSound(buf.data(), qint64(buf.size()), 0.0);
  EXPECT_NEAR(double(n) / s->bytesPerSecond, queued, 1e-3);
  std::lock_guard lk(s->m);
  EXPECT_NEAR(s->deviceEnd, double(n) / s->bytesPerSecond, 1e-9)
      << "the device was handed silence behind the sound";
  // The decoder is asked to keep twice the largest request ready.
  EXPECT_NEAR(s->soundAheadSec(), 2.0 * 16384 / s->bytesPerSecond, 1e-9);
}

// When the decoder falls behind the device, the device gets a little silence
// and the media time stands still while it plays: the pictures wait with the
// sound instead of running on through silence that is no part of the media.
TEST(MediaSoundFeed, SilenceWhileSoundIsDueHoldsTheSoundClock) {
  auto clock = std::make_shared<media::TestClock>(100.0);
  auto s = playingSession(clock, 0.1, 0.05, false);
  std::vector<char> buf(4000);
  const qint64 sound = s->pullSound(buf.data(), qint64(buf.size()), 0.0);
  ASSERT_EQ(sound, qint64(0.1 * kRate) * kFrameBytes);
  // Nothing decoded now: silence, a short piece only.
  const qint64 silence = s->pullSound(buf.data(), qint64(buf.size()), 0.0);
  EXPECT_GT(silence, 0);
  EXPECT_LE(double(silence) / s->bytesPerSecond, 0.02);
  for (qint64 i = 0; i < silence; ++i)
    ASSERT_EQ(buf[size_t(i)], 0);
  // The device has played the sound and half of the silence.
  const double played = 0.1 + 0.5 * double(silence) / s->bytesPerSecond;
  clock->advance(played);
  std::lock_guard lk(s->m);
  s->updateAudioClock(played);
  EXPECT_NEAR(s->masterClock(), 0.1, 1e-6) << "the clock ran on through the silence";
  clock->advance(0.02);
  EXPECT_NEAR(s->masterClock(), 0.1, 1e-6);
}

// At the end of the sound the silence says nothing of the media time: the
// wall clock carries on, so a video longer than its sound plays to its end.
TEST(MediaSoundFeed, SilenceAfterTheLastSoundLetsTheClockRunOn) {
  auto clock = std::make_shared<media::TestClock>(100.0);
  auto s = playingSession(clock, 0.1, 0.05, true);
  std::vector<char> buf(4000);
  ASSERT_EQ(s->pullSound(buf.data(), qint64(buf.size()), 0.0), qint64(0.1 * kRate) * kFrameBytes);
  const qint64 silence = s->pullSound(buf.data(), qint64(buf.size()), 0.0);
  ASSERT_GT(silence, 0);
  const double played = 0.1 + double(silence) / s->bytesPerSecond;
  std::lock_guard lk(s->m);
  s->updateAudioClock(0.1);
  (void)s->masterClock();
  clock->advance(played);
  s->updateAudioClock(played);
  EXPECT_GT(s->masterClock(), 0.1 + 0.5 * double(silence) / s->bytesPerSecond);
}

} // namespace
