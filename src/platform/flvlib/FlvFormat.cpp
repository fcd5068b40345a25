#include "FlvFormat.h"

#include "FlvBits.h"

#include <array>
#include <vector>

namespace flvlib {

namespace {
using detail::BitReader;

constexpr std::array<int, 4> kFlagRates = {5512, 11025, 22050, 44100};

} // namespace

std::optional<FileHeader> ParseFileHeader(Bytes data) {
  if (data.size() < kFileHeaderSize || data[0] != 'F' || data[1] != 'L' || data[2] != 'V')
    return std::nullopt;
  FileHeader h;
  h.version = data[3];
  h.flags = data[4];
  h.dataOffset = ReadU32(&data[5]);
  return h;
}

std::optional<TagHeader> ParseTagHeader(Bytes data) {
  if (data.size() < kTagHeaderSize)
    return std::nullopt;
  TagHeader t;
  t.type = data[0] & 0x1F;
  t.filtered = (data[0] & 0x20) != 0;
  t.dataSize = ReadU24(&data[1]);
  t.timestampMs = int64_t((uint32_t(data[7]) << 24) | ReadU24(&data[4]));
  t.streamId = ReadU24(&data[8]);
  return t;
}

bool PlausibleTag(const TagHeader &tag) {
  return (tag.type == kTagAudio || tag.type == kTagVideo || tag.type == kTagScript) &&
         tag.streamId == 0;
}

std::optional<AacConfig> ParseAudioSpecificConfig(Bytes data) {
  static constexpr std::array<int, 13> kRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                 22050, 16000, 12000, 11025, 8000,  7350};
  BitReader br(data);
  uint32_t objectType = br.bits(5);
  if (objectType == 31)
    objectType = 32 + br.bits(6);
  const uint32_t freqIndex = br.bits(4);
  int rate = 0;
  if (freqIndex == 15)
    rate = int(br.bits(24));
  else if (freqIndex < kRates.size())
    rate = kRates[freqIndex];
  const uint32_t channelConfig = br.bits(4);
  if (!br.ok() || objectType == 0 || rate <= 0)
    return std::nullopt;
  AacConfig c;
  c.sampleRate = rate;
  c.channels = channelConfig == 7 ? 8 : channelConfig < 7 ? int(channelConfig) : 0;
  // HE-AAC (SBR, and PS on top) plays at the extension's rate, and PS makes
  // one coded channel two.
  if (objectType == 5 || objectType == 29) {
    const uint32_t extIndex = br.bits(4);
    const int ext = extIndex == 15             ? int(br.bits(24))
                    : extIndex < kRates.size() ? kRates[extIndex]
                                               : 0;
    if (br.ok() && ext > 0)
      c.sampleRate = ext;
    if (objectType == 29 && c.channels == 1)
      c.channels = 2;
  }
  return c;
}

std::optional<Mp3Frame> ParseMp3FrameHeader(Bytes data) {
  if (data.size() < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
    return std::nullopt;
  const int version = (data[1] >> 3) & 3; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
  const int layer = (data[1] >> 1) & 3;
  const int rateIndex = (data[2] >> 2) & 3;
  if (version == 1 || layer == 0 || rateIndex == 3 || (data[2] >> 4) == 15)
    return std::nullopt;
  static constexpr std::array<int, 3> kMpeg1 = {44100, 48000, 32000};
  int rate = kMpeg1[size_t(rateIndex)];
  if (version == 2)
    rate /= 2;
  else if (version == 0)
    rate /= 4;
  Mp3Frame f;
  f.sampleRate = rate;
  f.channels = ((data[3] >> 6) & 3) == 3 ? 1 : 2;
  return f;
}

std::optional<AudioParams> ParseAudioTag(Bytes payload) {
  if (payload.empty())
    return std::nullopt;
  const uint8_t b = payload[0];
  AudioParams a;
  a.format = b >> 4;
  a.sampleRate = kFlagRates[(b >> 2) & 3];
  a.sampleSize = (b & 0x02) ? 16 : 8;
  a.channels = (b & 0x01) ? 2 : 1;
  a.complete = true;
  switch (a.format) {
  case kSoundAac:
    // The flags of AAC always say 44 kHz stereo; the truth is in the
    // AudioSpecificConfig of the sequence header.
    a.sampleSize = 16;
    a.complete = false;
    if (payload.size() >= 2 && payload[1] == 0) {
      if (auto c = ParseAudioSpecificConfig(payload.subspan(2))) {
        a.sampleRate = c->sampleRate;
        if (c->channels > 0)
          a.channels = c->channels;
        a.complete = true;
      }
    }
    break;
  case kSoundSpeex:
    a.sampleRate = 16000;
    a.sampleSize = 16;
    a.channels = 1;
    break;
  case kSoundNelly16k:
    a.sampleRate = 16000;
    a.channels = 1;
    break;
  case kSoundNelly8k:
    a.sampleRate = 8000;
    a.channels = 1;
    break;
  case kSoundMp3_8k:
    a.sampleRate = 8000;
    break;
  case kSoundAlaw:
  case kSoundMulaw:
    // G.711 is 8 kHz whatever the rate bits say.
    a.sampleRate = 8000;
    break;
  case kSoundMp3:
    // Flags cannot say 48 kHz, 24 kHz and the like; the frame header can.
    if (auto f = ParseMp3FrameHeader(payload.subspan(1))) {
      a.sampleRate = f->sampleRate;
      a.channels = f->channels;
    }
    break;
  default:
    break;
  }
  return a;
}

bool IsAudioFrame(Bytes payload) {
  if (payload.empty())
    return false;
  if ((payload[0] >> 4) == kSoundAac)
    return payload.size() >= 2 && payload[1] == 1;
  return payload.size() >= 2;
}

std::optional<Size> ParseH263PictureHeader(Bytes frame) {
  BitReader br(frame);
  if (br.bits(17) != 1)
    return std::nullopt;
  const uint32_t version = br.bits(5);
  if (version > 1)
    return std::nullopt;
  br.bits(8); // temporal reference
  Size s;
  switch (br.bits(3)) {
  case 0:
    s.width = int(br.bits(8));
    s.height = int(br.bits(8));
    break;
  case 1:
    s.width = int(br.bits(16));
    s.height = int(br.bits(16));
    break;
  case 2:
    s = {352, 288};
    break;
  case 3:
    s = {176, 144};
    break;
  case 4:
    s = {128, 96};
    break;
  case 5:
    s = {320, 240};
    break;
  case 6:
    s = {160, 120};
    break;
  default:
    return std::nullopt;
  }
  if (!br.ok() || s.width == 0 || s.height == 0)
    return std::nullopt;
  return s;
}

std::optional<Size> ParseScreenVideoHeader(Bytes frame) {
  if (frame.size() < 4)
    return std::nullopt;
  Size s{int(((frame[0] & 0x0F) << 8) | frame[1]), int(((frame[2] & 0x0F) << 8) | frame[3])};
  if (s.width == 0 || s.height == 0)
    return std::nullopt;
  return s;
}

std::optional<Size> ParseVp6Header(Bytes frame, uint8_t adjust) {
  if (frame.size() < 2 || (frame[0] & 0x80)) // only key frames carry the size
    return std::nullopt;
  const bool separatedCoeff = frame[0] & 1;
  const bool filterHeader = (frame[1] & 0x06) != 0;
  if ((frame[1] >> 3) > 8)
    return std::nullopt;
  size_t at = 2;
  if (separatedCoeff || !filterHeader)
    at += 2; // the coefficient partition offset
  if (frame.size() < at + 2)
    return std::nullopt;
  // Stored macroblock rows and columns, as decoders size their pictures; the
  // FLV adjustment byte then crops them.
  const int rows = frame[at];
  const int cols = frame[at + 1];
  Size s{cols * 16 - (adjust >> 4), rows * 16 - (adjust & 0x0F)};
  if (rows == 0 || cols == 0 || s.width <= 0 || s.height <= 0)
    return std::nullopt;
  return s;
}

std::optional<Size> ParseH264Sps(Bytes nal) {
  const std::vector<uint8_t> rbsp = detail::Unescape(nal);
  BitReader br(rbsp);
  br.bits(1); // forbidden zero bit
  br.bits(2); // nal_ref_idc
  if (br.bits(5) != 7)
    return std::nullopt;
  const uint32_t profile = br.bits(8);
  br.bits(8); // constraint flags
  br.bits(8); // level
  br.ue();    // seq_parameter_set_id
  uint32_t chromaFormat = 1;
  bool separateColourPlanes = false;
  switch (profile) {
  case 100:
  case 110:
  case 122:
  case 244:
  case 44:
  case 83:
  case 86:
  case 118:
  case 128:
  case 138:
  case 139:
  case 134:
  case 135: {
    chromaFormat = br.ue();
    if (chromaFormat > 3)
      return std::nullopt;
    if (chromaFormat == 3)
      separateColourPlanes = br.flag();
    br.ue();         // bit_depth_luma_minus8
    br.ue();         // bit_depth_chroma_minus8
    br.flag();       // qpprime_y_zero_transform_bypass
    if (br.flag()) { // seq_scaling_matrix_present
      const int lists = chromaFormat != 3 ? 8 : 12;
      for (int i = 0; i < lists && br.ok(); ++i) {
        if (!br.flag())
          continue;
        const int size = i < 6 ? 16 : 64;
        int last = 8, next = 8;
        for (int j = 0; j < size && br.ok(); ++j) {
          if (next != 0) {
            const int32_t delta = br.se();
            if (delta < -128 || delta > 127)
              return std::nullopt;
            next = (last + delta + 256) % 256;
          }
          last = next == 0 ? last : next;
        }
      }
    }
    break;
  }
  default:
    break;
  }
  br.ue(); // log2_max_frame_num_minus4
  const uint32_t pocType = br.ue();
  if (pocType == 0) {
    br.ue();
  } else if (pocType == 1) {
    br.flag();
    br.se();
    br.se();
    const uint32_t cycle = br.ue();
    if (cycle > 255)
      return std::nullopt;
    for (uint32_t i = 0; i < cycle && br.ok(); ++i)
      br.se();
  } else if (pocType != 2) {
    return std::nullopt;
  }
  br.ue();   // max_num_ref_frames
  br.flag(); // gaps_in_frame_num_value_allowed
  const uint32_t widthMbs = br.ue() + 1;
  const uint32_t heightUnits = br.ue() + 1;
  const bool frameMbsOnly = br.flag();
  if (!frameMbsOnly)
    br.flag(); // mb_adaptive_frame_field
  br.flag();   // direct_8x8_inference
  uint32_t cropL = 0, cropR = 0, cropT = 0, cropB = 0;
  if (br.flag()) {
    cropL = br.ue();
    cropR = br.ue();
    cropT = br.ue();
    cropB = br.ue();
  }
  if (!br.ok() || widthMbs > 1024 || heightUnits > 1024)
    return std::nullopt;
  const int64_t frameHeightFactor = frameMbsOnly ? 1 : 2;
  int64_t cropUnitX = 1, cropUnitY = frameHeightFactor;
  if (chromaFormat != 0 && !separateColourPlanes) {
    cropUnitX = chromaFormat == 3 ? 1 : 2;
    cropUnitY = (chromaFormat == 1 ? 2 : 1) * frameHeightFactor;
  }
  const int64_t w = int64_t(widthMbs) * 16 - cropUnitX * (int64_t(cropL) + cropR);
  const int64_t h =
      int64_t(heightUnits) * 16 * frameHeightFactor - cropUnitY * (int64_t(cropT) + cropB);
  if (w <= 0 || h <= 0)
    return std::nullopt;
  return Size{int(w), int(h)};
}

std::optional<Size> ParseAvcConfig(Bytes record) {
  // version, profile, compatibility, level, length size, SPS count, SPS length
  if (record.size() < 8 || record[0] != 1 || (record[5] & 0x1F) == 0)
    return std::nullopt;
  const size_t len = ReadU16(&record[6]);
  if (len == 0 || record.size() < 8 + len)
    return std::nullopt;
  return ParseH264Sps(record.subspan(8, len));
}

std::optional<VideoParams> ParseVideoTag(Bytes payload) {
  if (payload.empty())
    return std::nullopt;
  VideoParams v;
  v.frameType = payload[0] >> 4;
  v.codec = payload[0] & 0x0F;
  const Bytes body = payload.subspan(1);
  std::optional<Size> size;
  if (v.frameType != kFrameCommand) {
    switch (v.codec) {
    case kVideoH263:
      size = ParseH263PictureHeader(body);
      break;
    case kVideoScreen:
    case kVideoScreen2:
      size = ParseScreenVideoHeader(body);
      break;
    case kVideoVp6:
      if (!body.empty())
        size = ParseVp6Header(body.subspan(1), body[0]);
      break;
    case kVideoVp6Alpha:
      // The crop byte, then the 24-bit offset of the alpha plane.
      if (body.size() >= 4)
        size = ParseVp6Header(body.subspan(4), body[0]);
      break;
    case kVideoAvc:
      // Packet type 0 is the decoder configuration, after 24 bits of
      // composition time.
      if (body.size() >= 4 && body[0] == 0)
        size = ParseAvcConfig(body.subspan(4));
      break;
    default:
      break;
    }
  }
  if (size) {
    v.width = size->width;
    v.height = size->height;
    v.hasSize = true;
  }
  return v;
}

bool IsVideoPicture(Bytes payload) {
  if (payload.size() < 2)
    return false;
  const uint8_t frameType = payload[0] >> 4;
  if (frameType == kFrameCommand)
    return false;
  if ((payload[0] & 0x0F) == kVideoAvc)
    return payload[1] == 1;
  return true;
}

} // namespace flvlib
