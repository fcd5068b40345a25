#include "SoundGain.h"

#include <QAudio>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace media {

double linearGain(double volume, bool muted) {
  if (muted || !(volume > 0.0))
    return 0.0;
  return QAudio::convertVolume(std::min(volume, 1.0), QAudio::LogarithmicVolumeScale,
                               QAudio::LinearVolumeScale);
}

void applyGain(char *data, qint64 bytes, QAudioFormat::SampleFormat format, double gain) {
  if (gain >= 0.9999)
    return;
  // Samples may sit at any byte offset of the device's buffer: copied, not cast.
  if (format == QAudioFormat::Float) {
    for (qint64 i = 0; i + 4 <= bytes; i += 4) {
      float s;
      std::memcpy(&s, data + i, 4);
      s = static_cast<float>(s * gain);
      std::memcpy(data + i, &s, 4);
    }
  } else if (format == QAudioFormat::Int16) {
    for (qint64 i = 0; i + 2 <= bytes; i += 2) {
      int16_t s;
      std::memcpy(&s, data + i, 2);
      s = static_cast<int16_t>(std::clamp(std::lround(s * gain), -32768L, 32767L));
      std::memcpy(data + i, &s, 2);
    }
  }
}

} // namespace media
