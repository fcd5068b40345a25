// The sound device's thread: hands decoded sound to the device and reads the
// audio clock back from what the device has played.

#include "Session.h"
#include "SoundGain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// How much media sound goes into the tempo filter at a time (seconds): the
// filter stretches what it is given at once, and what the device does not
// take yet waits in it, so small pieces keep that wait short.
constexpr double kTempoPieceSec = 0.02;

// A request that finds no sound gets this much silence (seconds) at most:
// the device goes on, and asks again soon for what has been decoded since.
constexpr double kSilencePieceSec = 0.01;

// Silence while sound was due holds the media time this long at most
// (device seconds); then the wall clock carries on, as over a gap in the
// media's own sound.
constexpr double kMaxHeldSec = 1.0;

} // namespace

// Lock held. The device's time line as spans of sound with their media time,
// and of silence: the played time read from the device maps back to the media
// time actually heard. At another rate than 1 a device second holds `spanRate`
// seconds of media.
void Session::handOver(double length, double pts, int spanSerial, double spanRate, bool held) {
  if (length <= 0.0)
    return;
  if (!deviceSpans.empty()) {
    DeviceSpan &last = deviceSpans.back();
    const bool continues = last.serial == spanSerial && last.held == held &&
                           (spanSerial < 0 || (held && last.pts == pts) ||
                            (!held && last.rate == spanRate &&
                             std::abs(last.pts + last.length * last.rate - pts) < 1e-3));
    if (continues) {
      last.length += length;
      deviceEnd += length;
      return;
    }
  }
  deviceSpans.push_back({deviceEnd, length, pts, spanRate, spanSerial, held});
  deviceEnd += length;
}

// Lock held. A request found no sound. While more sound of this serial is to
// come right behind what the device was handed last (the decoder fell behind
// the device), the media time stands still through the silence: it is no
// part of the media, and the pictures wait with the sound. At the end of the
// sound, or before any sound of this serial, it says nothing of the media
// time and the wall clock carries on (a video longer than its sound plays
// on). Returns the bytes of silence written.
qint64 Session::handOverSilence(char *data, qint64 max) {
  const qint64 frameBytes = std::max(1, audioFormat.bytesPerFrame());
  qint64 n = std::min<qint64>(max, qint64(kSilencePieceSec * bytesPerSecond));
  n = std::max<qint64>(n / frameBytes * frameBytes, std::min(max, frameBytes));
  std::memset(data, 0, size_t(n));
  const double length = double(n) / bytesPerSecond;
  const bool soundDue = audio.active() && audio.finished != serial;
  const DeviceSpan *last = deviceSpans.empty() ? nullptr : &deviceSpans.back();
  if (soundDue && last && last->serial == serial)
    handOver(length, last->held ? last->pts : last->pts + last->length * last->rate, serial, 1.0,
             true);
  else
    handOver(length, 0.0, -1);
  return n;
}

// Lock held. Sets the sound clock from the time the device has played.
void Session::updateAudioClock(double played) {
  while (deviceSpans.size() > 1 && deviceSpans.front().start + deviceSpans.front().length <= played)
    deviceSpans.pop_front();
  if (deviceSpans.empty() || deviceSpans.front().start > played)
    return;
  const DeviceSpan &span = deviceSpans.front();
  if (span.serial < 0 || (span.held && played - span.start > kMaxHeldSec)) {
    // Silence says nothing of the position now; the external clock carries
    // on from where the sound was heard. (Sound from before a seek carries an
    // old serial and makes the clock stale by itself.)
    audioClock.invalidate();
    return;
  }
  const double now = clock->now();
  if (span.held) {
    audioClock.set(span.pts, now, span.serial);
    audioClock.speed = 0.0;
    audioClock.paused = !clockRunning();
    return;
  }
  audioClock.set(span.pts + std::min(played - span.start, span.length) * span.rate, now,
                 span.serial);
  audioClock.speed = span.rate;
  audioClock.paused = !clockRunning();
}

// Lock held. Sound at the session's rate through the tempo filter: media
// sound goes in a small piece at a time, stretched sound comes out.
qint64 Session::pullStretched(char *data, qint64 max) {
  if (!tempo)
    tempo = std::make_unique<SoundTempo>(audioFormat.sampleRate(), audioFormat.channelCount(),
                                         audioFormat.sampleFormat() == QAudioFormat::Float);
  if (tempoSerial != serial || tempoRate != rate || soundJumped) {
    tempo->reset(rate);
    tempoSerial = serial;
    tempoRate = rate;
    tempoPts = NAN;
    soundJumped = false;
  }
  const int frameBytes = tempo->bytesPerFrame();
  const qsizetype piece = std::max<qsizetype>(
      frameBytes, qsizetype(kTempoPieceSec * bytesPerSecond) / frameBytes * frameBytes);
  qint64 written = 0;
  while (written < max) {
    if (tempo->ready() > 0) {
      const qint64 n = tempo->take(data + written, max - written);
      const double length = double(n) / bytesPerSecond;
      handOver(length, tempoPts, serial, rate);
      tempoPts += length * rate;
      written += n;
      continue;
    }
    if (chunks.empty()) {
      // At the end of the sound the filter lets go of what it holds back.
      if (audio.finished == serial && !tempo->flushed() && tempo->flush())
        continue;
      break;
    }
    AudioChunk &c = chunks.front();
    if (c.serial != serial) {
      chunkSec -= c.duration;
      chunks.pop_front();
      continue;
    }
    // The filter takes whole sample frames; a direct hand-over at rate 1 may
    // have stopped inside one.
    if (c.offset % frameBytes)
      c.offset += frameBytes - c.offset % frameBytes;
    const qsizetype n = std::min<qsizetype>(piece, c.data.size() - c.offset);
    if (n >= frameBytes) {
      if (std::isnan(tempoPts))
        tempoPts = c.pts + double(c.offset) / bytesPerSecond;
      if (!tempo->push(c.data.constData() + c.offset, n)) {
        c.offset = c.data.size(); // skipped, as a piece the resampler failed on
      } else {
        c.offset += n - n % frameBytes;
      }
    }
    if (c.data.size() - c.offset < frameBytes) {
      chunkSec -= c.duration;
      chunks.pop_front();
    }
  }
  return written;
}

qint64 Session::pullSound(char *data, qint64 max, double played) {
  std::lock_guard lk(m);
  if (bytesPerSecond > 0)
    deviceAskSec = std::max(deviceAskSec, double(max) / bytesPerSecond);
  qint64 written = 0;
  if (!abort && clockRunning() && audioMaster && bytesPerSecond > 0) {
    if (rate != 1.0) {
      written = pullStretched(data, max);
    } else {
      tempoSerial = -1; // the filter starts afresh when the rate changes again
      while (written < max && !chunks.empty()) {
        AudioChunk &c = chunks.front();
        if (c.serial != serial) {
          chunkSec -= c.duration;
          chunks.pop_front();
          continue;
        }
        const qint64 n = std::min<qint64>(max - written, c.data.size() - c.offset);
        std::memcpy(data + written, c.data.constData() + c.offset, size_t(n));
        handOver(double(n) / bytesPerSecond, c.pts + double(c.offset) / bytesPerSecond, c.serial);
        written += n;
        c.offset += n;
        if (c.offset >= c.data.size()) {
          chunkSec -= c.duration;
          chunks.pop_front();
        }
      }
    }
  }
  if (written > 0) {
    applyGain(data, written, audioFormat.sampleFormat(), linearGain(volume, muted));
    roomForSound();
  } else if (bytesPerSecond > 0 && max > 0) {
    written = handOverSilence(data, max);
  }
  updateAudioClock(played);
  return written;
}

} // namespace media
