#include "FlvCodecs.h"

#include "FlvBits.h"

#include <array>
#include <cstring>
#include <vector>

namespace flvlib {

namespace {
using detail::BitReader;

// profile_tier_level() of an HEVC parameter set with profilePresent set.
void skipHevcProfileTierLevel(BitReader &br, uint32_t maxSubLayersMinus1) {
  br.skip(88); // general profile space, tier, profile, flags, constraints
  br.skip(8);  // general level
  std::array<bool, 8> profilePresent{}, levelPresent{};
  for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
    profilePresent[i] = br.flag();
    levelPresent[i] = br.flag();
  }
  if (maxSubLayersMinus1 > 0)
    for (uint32_t i = maxSubLayersMinus1; i < 8; ++i)
      br.skip(2);
  for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
    if (profilePresent[i])
      br.skip(88);
    if (levelPresent[i])
      br.skip(8);
  }
}

// The size of leb128() at data, and its value; nothing past 8 bytes.
std::optional<std::pair<uint64_t, size_t>> readLeb128(Bytes data) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8 && i < data.size(); ++i) {
    v |= uint64_t(data[i] & 0x7F) << (7 * i);
    if (!(data[i] & 0x80))
      return std::make_pair(v, i + 1);
  }
  return std::nullopt;
}

constexpr int kObuSequenceHeader = 1;

} // namespace

std::optional<Size> ParseHevcSps(Bytes nal) {
  const std::vector<uint8_t> rbsp = detail::Unescape(nal);
  BitReader br(rbsp);
  br.skip(1); // forbidden zero bit
  if (br.bits(6) != 33)
    return std::nullopt;
  br.skip(6 + 3); // layer id, temporal id plus one
  br.skip(4);     // sps_video_parameter_set_id
  const uint32_t maxSubLayersMinus1 = br.bits(3);
  if (maxSubLayersMinus1 > 6)
    return std::nullopt;
  br.skip(1); // temporal id nesting
  skipHevcProfileTierLevel(br, maxSubLayersMinus1);
  br.ue(); // sps_seq_parameter_set_id
  const uint32_t chromaFormat = br.ue();
  if (chromaFormat > 3)
    return std::nullopt;
  bool separateColourPlanes = false;
  if (chromaFormat == 3)
    separateColourPlanes = br.flag();
  const uint32_t width = br.ue();
  const uint32_t height = br.ue();
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  if (br.flag()) {
    left = br.ue();
    right = br.ue();
    top = br.ue();
    bottom = br.ue();
  }
  if (!br.ok() || width == 0 || height == 0 || width > 16888 || height > 16888)
    return std::nullopt;
  const int64_t subW = (chromaFormat == 1 || chromaFormat == 2) && !separateColourPlanes ? 2 : 1;
  const int64_t subH = chromaFormat == 1 && !separateColourPlanes ? 2 : 1;
  const int64_t w = int64_t(width) - subW * (int64_t(left) + right);
  const int64_t h = int64_t(height) - subH * (int64_t(top) + bottom);
  if (w <= 0 || h <= 0)
    return std::nullopt;
  return Size{int(w), int(h)};
}

std::optional<Size> ParseHevcConfig(Bytes record) {
  constexpr size_t kFixed = 23;
  if (record.size() < kFixed || record[0] != 1)
    return std::nullopt;
  size_t at = kFixed - 1;
  const unsigned arrays = record[at++];
  for (unsigned a = 0; a < arrays; ++a) {
    if (record.size() < at + 3)
      return std::nullopt;
    const unsigned type = record[at] & 0x3F;
    const unsigned count = ReadU16(&record[at + 1]);
    at += 3;
    for (unsigned n = 0; n < count; ++n) {
      if (record.size() < at + 2)
        return std::nullopt;
      const size_t len = ReadU16(&record[at]);
      at += 2;
      if (record.size() < at + len)
        return std::nullopt;
      if (type == 33)
        return ParseHevcSps(record.subspan(at, len));
      at += len;
    }
  }
  return std::nullopt;
}

std::optional<Size> ParseAv1SequenceHeader(Bytes obu) {
  if (obu.empty() || (obu[0] & 0x80) || ((obu[0] >> 3) & 0x0F) != kObuSequenceHeader)
    return std::nullopt;
  size_t at = 1;
  if (obu[0] & 0x04) // extension header
    ++at;
  if (obu[0] & 0x02) { // size field
    const auto leb = readLeb128(obu.subspan(std::min(at, obu.size())));
    if (!leb)
      return std::nullopt;
    at += leb->second;
  }
  if (at >= obu.size())
    return std::nullopt;
  BitReader br(obu.subspan(at));
  br.skip(3); // seq_profile
  br.skip(1); // still_picture
  const bool reduced = br.flag();
  if (reduced) {
    br.skip(5); // seq_level_idx
  } else {
    bool decoderModelInfo = false;
    uint32_t bufferDelayBits = 0;
    if (br.flag()) { // timing_info_present_flag
      br.skip(32);   // num_units_in_display_tick
      br.skip(32);   // time_scale
      if (br.flag()) {
        // num_ticks_per_picture_minus_1, uvlc()
        int zeros = 0;
        while (br.ok() && !br.flag())
          if (++zeros >= 32)
            return std::nullopt;
        br.skip(size_t(zeros));
      }
      decoderModelInfo = br.flag();
      if (decoderModelInfo) {
        bufferDelayBits = br.bits(5) + 1;
        br.skip(32);    // num_units_in_decoding_tick
        br.skip(5 + 5); // buffer removal and frame presentation time lengths
      }
    }
    const bool initialDisplayDelay = br.flag();
    const uint32_t points = br.bits(5) + 1;
    for (uint32_t i = 0; i < points && br.ok(); ++i) {
      br.skip(12); // operating_point_idc
      if (br.bits(5) > 7)
        br.skip(1); // seq_tier
      if (decoderModelInfo && br.flag())
        br.skip(size_t(bufferDelayBits) * 2 + 1);
      if (initialDisplayDelay && br.flag())
        br.skip(4);
    }
  }
  const int widthBits = int(br.bits(4)) + 1;
  const int heightBits = int(br.bits(4)) + 1;
  const uint32_t w = br.bits(widthBits) + 1;
  const uint32_t h = br.bits(heightBits) + 1;
  if (!br.ok() || w > 65536 || h > 65536)
    return std::nullopt;
  return Size{int(w), int(h)};
}

std::optional<Size> ParseAv1Config(Bytes record) {
  // marker and version (0x81), profile and level, flags, presentation delay;
  // then the configuration OBUs.
  if (record.size() < 5 || record[0] != 0x81)
    return std::nullopt;
  size_t at = 4;
  while (at < record.size()) {
    const Bytes obu = record.subspan(at);
    if (((obu[0] >> 3) & 0x0F) == kObuSequenceHeader)
      return ParseAv1SequenceHeader(obu);
    // Another OBU (metadata): walk over it by its size field.
    if (!(obu[0] & 0x02))
      return std::nullopt;
    const size_t head = (obu[0] & 0x04) ? 2 : 1;
    if (obu.size() <= head)
      return std::nullopt;
    const auto leb = readLeb128(obu.subspan(head));
    if (!leb || leb->first > obu.size())
      return std::nullopt;
    at += head + leb->second + size_t(leb->first);
  }
  return std::nullopt;
}

std::optional<Size> ParseVp9KeyFrame(Bytes frame) {
  BitReader br(frame);
  if (br.bits(2) != 2) // frame marker
    return std::nullopt;
  const uint32_t low = br.bits(1);
  const uint32_t profile = (br.bits(1) << 1) | low;
  if (profile == 3)
    br.skip(1);
  if (br.flag()) // show_existing_frame
    return std::nullopt;
  if (br.flag()) // frame_type: 0 is a key frame
    return std::nullopt;
  br.skip(2); // show_frame, error_resilient_mode
  if (br.bits(8) != 0x49 || br.bits(8) != 0x83 || br.bits(8) != 0x42)
    return std::nullopt;
  if (profile >= 2)
    br.skip(1); // ten_or_twelve_bit
  const uint32_t colourSpace = br.bits(3);
  if (colourSpace != 7) { // not sRGB
    br.skip(1);           // colour range
    if (profile == 1 || profile == 3)
      br.skip(3);
  } else if (profile == 1 || profile == 3) {
    br.skip(1);
  }
  const uint32_t w = br.bits(16) + 1;
  const uint32_t h = br.bits(16) + 1;
  if (!br.ok())
    return std::nullopt;
  return Size{int(w), int(h)};
}

std::optional<SoundConfig> ParseOpusHead(Bytes head) {
  if (head.size() < 19 || std::memcmp(head.data(), "OpusHead", 8) != 0 || head[9] == 0)
    return std::nullopt;
  // Opus always decodes at 48 kHz; the header's rate is only the input's.
  return SoundConfig{48000, head[9], 0};
}

std::optional<size_t> FlacStreamInfoOffset(Bytes data) {
  constexpr size_t kInfo = 34;
  size_t at = 0;
  if (data.size() >= 4 && std::memcmp(data.data(), "fLaC", 4) == 0)
    at = 4;
  // A metadata block header: last-block flag, type 0 (STREAMINFO), length 34.
  if (data.size() >= at + 4 + kInfo && (data[at] & 0x7F) == 0 && ReadU24(&data[at + 1]) == kInfo)
    at += 4;
  else if (at != 0)
    return std::nullopt;
  if (data.size() < at + kInfo)
    return std::nullopt;
  return at;
}

std::optional<SoundConfig> ParseFlacStreamInfo(Bytes data) {
  const auto at = FlacStreamInfoOffset(data);
  if (!at)
    return std::nullopt;
  BitReader br(data.subspan(*at));
  br.skip(16 + 16 + 24 + 24); // block and frame sizes
  SoundConfig c;
  c.sampleRate = int(br.bits(20));
  c.channels = int(br.bits(3)) + 1;
  c.sampleSize = int(br.bits(5)) + 1;
  if (!br.ok() || c.sampleRate == 0)
    return std::nullopt;
  return c;
}

std::optional<Ac3Frame> ParseAc3Frame(Bytes frame) {
  if (frame.size() < 7 || frame[0] != 0x0B || frame[1] != 0x77)
    return std::nullopt;
  static constexpr std::array<int, 8> kAcmodChannels = {2, 1, 2, 3, 3, 4, 4, 5};
  static constexpr std::array<int, 3> kRates = {48000, 44100, 32000};
  const uint32_t bsid = frame[5] >> 3;
  Ac3Frame f;
  BitReader br(frame);
  br.skip(16);
  if (bsid <= 10) {
    br.skip(16); // crc1
    const uint32_t fscod = br.bits(2);
    if (fscod == 3)
      return std::nullopt;
    br.skip(6 + 5 + 3); // frmsizecod, bsid, bsmod
    const uint32_t acmod = br.bits(3);
    if ((acmod & 1) && acmod != 1)
      br.skip(2); // cmixlev
    if (acmod & 4)
      br.skip(2); // surmixlev
    if (acmod == 2)
      br.skip(2); // dsurmod
    const bool lfe = br.flag();
    f.sound = {kRates[fscod], kAcmodChannels[acmod] + (lfe ? 1 : 0), 0};
  } else if (bsid <= 16) {
    f.eac3 = true;
    br.skip(2 + 3 + 11); // strmtyp, substreamid, frmsiz
    const uint32_t fscod = br.bits(2);
    int rate = 0;
    if (fscod == 3) {
      const uint32_t fscod2 = br.bits(2);
      if (fscod2 == 3)
        return std::nullopt;
      rate = kRates[fscod2] / 2;
    } else {
      rate = kRates[fscod];
      br.skip(2); // numblkscod
    }
    const uint32_t acmod = br.bits(3);
    const bool lfe = br.flag();
    f.sound = {rate, kAcmodChannels[acmod] + (lfe ? 1 : 0), 0};
  } else {
    return std::nullopt;
  }
  if (!br.ok())
    return std::nullopt;
  return f;
}

} // namespace flvlib
