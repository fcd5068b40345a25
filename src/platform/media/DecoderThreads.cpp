#include "DecoderThreads.h"

#include <algorithm>
#include <cmath>

namespace media {

int decoderThreadsFor(const DecodeMeasure &m, double pictureSec, int cores) {
  if (m.pictures < kMinMeasuredPictures || !(pictureSec > 0.0))
    return 0;
  const double perPicture = m.cpuSec / m.pictures;
  const double load = perPicture / (kDecodeShare * pictureSec);
  const bool measured = m.pictures * pictureSec >= kMeasureSec;
  if (load > kHopelessLoad || (measured && load > 1.0)) {
    const int most = std::min(cores, kMaxDecoderThreads);
    if (most < 2)
      return 1;
    return std::clamp(int(std::ceil(load)), 2, most);
  }
  return measured ? 1 : 0;
}

namespace {

enum class Clean { Yes, No, Unknown };

// What the NAL unit header at nal says of a clean start.
Clean nalSays(AVCodecID codec, const uint8_t *nal, size_t size) {
  if (size == 0)
    return Clean::Unknown;
  if (codec == AV_CODEC_ID_H264) {
    const int type = nal[0] & 0x1f;
    if (type == 5)
      return Clean::Yes;
    return type == 1 ? Clean::No : Clean::Unknown; // 1: a slice of a non-IDR picture
  }
  const int type = (nal[0] >> 1) & 0x3f;
  if (type >= 16 && type <= 20) // BLA and IDR
    return Clean::Yes;
  return type < 32 ? Clean::No : Clean::Unknown; // below 32: a slice of another kind
}

// The NAL units' length size from an avcC or hvcC record; 0 when config is
// none of them (start codes, then).
size_t lengthSize(AVCodecID codec, const uint8_t *config, size_t configSize) {
  if (!config || configSize == 0 || config[0] != 1)
    return 0;
  if (codec == AV_CODEC_ID_H264)
    return configSize >= 5 ? size_t(config[4] & 3) + 1 : 0;
  return configSize >= 23 ? size_t(config[21] & 3) + 1 : 0;
}

} // namespace

bool startsCleanly(AVCodecID codec, const uint8_t *data, size_t size, const uint8_t *config,
                   size_t configSize) {
  if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC)
    return true;
  if (!data)
    return false;
  const size_t len = lengthSize(codec, config, configSize);
  if (len > 0) {
    for (size_t at = 0; at + len <= size;) {
      size_t n = 0;
      for (size_t i = 0; i < len; ++i)
        n = n << 8 | data[at + i];
      at += len;
      if (n > size - at)
        return false;
      if (const Clean c = nalSays(codec, data + at, n); c != Clean::Unknown)
        return c == Clean::Yes;
      at += n;
    }
    return false;
  }
  for (size_t at = 0; at + 3 < size; ++at)
    if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1)
      if (const Clean c = nalSays(codec, data + at + 3, size - at - 3); c != Clean::Unknown)
        return c == Clean::Yes;
  return false;
}

} // namespace media
