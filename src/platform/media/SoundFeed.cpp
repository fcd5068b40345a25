// The sound device's thread: hands decoded sound to the device and reads the
// audio clock back from what the device has played.

#include "Session.h"
#include "SoundGain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

// Lock held. The device's time line as spans of sound with their media time,
// and of silence: the played time read from the device maps back to the media
// time actually heard.
void Session::handOver(double length, double pts, int spanSerial) {
  if (length <= 0.0)
    return;
  if (!deviceSpans.empty()) {
    DeviceSpan &last = deviceSpans.back();
    const bool continues = last.serial == spanSerial &&
                           (spanSerial < 0 || std::abs(last.pts + last.length - pts) < 1e-3);
    if (continues) {
      last.length += length;
      deviceEnd += length;
      return;
    }
  }
  deviceSpans.push_back({deviceEnd, length, pts, spanSerial});
  deviceEnd += length;
}

// Lock held. Sets the sound clock from the time the device has played.
void Session::updateAudioClock(double played) {
  while (deviceSpans.size() > 1 && deviceSpans.front().start + deviceSpans.front().length <= played)
    deviceSpans.pop_front();
  if (deviceSpans.empty() || deviceSpans.front().start > played)
    return;
  const DeviceSpan &span = deviceSpans.front();
  if (span.serial < 0) {
    // Silence says nothing of the position now; the external clock carries
    // on from where the sound was heard. (Sound from before a seek carries an
    // old serial and makes the clock stale by itself.)
    audio.invalidate();
    return;
  }
  audio.set(span.pts + std::min(played - span.start, span.length), clock->now(), span.serial);
  audio.paused = !clockRunning();
}

qint64 Session::pullSound(char *data, qint64 max, double played) {
  std::lock_guard lk(m);
  qint64 written = 0;
  if (!abort && clockRunning() && audioMaster && bytesPerSecond > 0) {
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
  if (written > 0) {
    applyGain(data, written, audioFormat.sampleFormat(), linearGain(volume, muted));
    notify(kAudioThread); // room for more sound
  }
  if (bytesPerSecond > 0)
    handOver(double(max - written) / bytesPerSecond, 0.0, -1);
  updateAudioClock(played);
  return written;
}

} // namespace media
