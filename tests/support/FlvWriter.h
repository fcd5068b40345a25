#pragma once

// Writes FLV files byte by byte for tests: cases no encoder makes (other
// versions, odd metadata, wrong sizes, garbage, cut-off tags). Header-only.
//
//   using namespace ov::test;
//   FlvWriter w;
//   w.header()
//    .script(amf0::onMetaData({{"duration", amf0::number(2.5)}, {"width", amf0::string("x")}}))
//    .video(0, 0x12, flv::h263Picture(320, 240))
//    .audio(0, 0x2F, {0xFF, 0xFB, 0x90, 0x64})
//    .save(path);

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::test {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace be {
inline Bytes u8(uint32_t v) {
  return {uint8_t(v)};
}
inline Bytes u16(uint32_t v) {
  return {uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes u24(uint32_t v) {
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes u32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes f64(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  Bytes b(8);
  for (int i = 0; i < 8; ++i)
    b[size_t(i)] = uint8_t(u >> (56 - 8 * i));
  return b;
}
} // namespace be

// AMF0 values, each encoded with its type marker.
namespace amf0 {
using Property = std::pair<std::string, Bytes>;

inline Bytes name(std::string_view s) {
  return be::u16(uint32_t(s.size())) + Bytes(s.begin(), s.end());
}
inline Bytes number(double d) {
  return Bytes{0x00} + be::f64(d);
}
inline Bytes boolean(bool b) {
  return {0x01, uint8_t(b ? 1 : 0)};
}
inline Bytes string(std::string_view s) {
  return Bytes{0x02} + name(s);
}
inline Bytes longString(std::string_view s) {
  return Bytes{0x0C} + be::u32(uint32_t(s.size())) + Bytes(s.begin(), s.end());
}
inline Bytes null() {
  return {0x05};
}
inline Bytes undefined() {
  return {0x06};
}
inline Bytes reference(uint16_t index) {
  return Bytes{0x07} + be::u16(index);
}
inline Bytes date(double ms, int16_t tz = 0) {
  return Bytes{0x0B} + be::f64(ms) + be::u16(uint16_t(tz));
}
inline Bytes objectEnd() {
  return {0x00, 0x00, 0x09};
}
inline Bytes properties(const std::vector<Property> &props, bool end = true) {
  Bytes b;
  for (const auto &[k, v] : props)
    b = b + name(k) + v;
  return end ? b + objectEnd() : b;
}
inline Bytes object(const std::vector<Property> &props, bool end = true) {
  return Bytes{0x03} + properties(props, end);
}
// count: the array's count field, which readers must treat as a hint.
inline Bytes ecmaArray(const std::vector<Property> &props, std::optional<uint32_t> count = {},
                       bool end = true) {
  return Bytes{0x08} + be::u32(count.value_or(uint32_t(props.size()))) + properties(props, end);
}
inline Bytes strictArray(const std::vector<Bytes> &items, std::optional<uint32_t> count = {}) {
  Bytes b = Bytes{0x0A} + be::u32(count.value_or(uint32_t(items.size())));
  for (const auto &i : items)
    b = b + i;
  return b;
}
// depth objects, each holding the next under "a".
inline Bytes nested(int depth, const Bytes &inner = number(1)) {
  Bytes v = inner;
  for (int i = 0; i < depth; ++i)
    v = object({{"a", v}});
  return v;
}
inline Bytes onMetaData(const std::vector<Property> &props) {
  return string("onMetaData") + ecmaArray(props);
}
} // namespace amf0

// Codec payload starts (after the tag's flags byte).
namespace flv {
// MSB-first bit packer for picture headers.
class Bits {
public:
  Bits &put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bit_ % 8 == 0)
        bytes_.push_back(0);
      if ((v >> i) & 1)
        bytes_.back() |= uint8_t(0x80 >> (bit_ % 8));
      ++bit_;
    }
    return *this;
  }
  // Exp-Golomb, as parameter sets use it.
  Bits &ue(uint32_t v) {
    const uint64_t x = uint64_t(v) + 1;
    int len = 0;
    while ((x >> len) > 1)
      ++len;
    put(0, len);
    return put(uint32_t(x), len + 1);
  }
  Bytes bytes() const { return bytes_; }

private:
  Bytes bytes_;
  size_t bit_ = 0;
};

// A Sorenson H.263 picture header; sizes with a short code use it, others the
// 8- or 16-bit fields.
inline Bytes h263Picture(int w, int h) {
  Bits b;
  b.put(1, 17).put(0, 5).put(0, 8);
  const std::pair<int, int> fixed[] = {{352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
  for (int i = 0; i < 5; ++i)
    if (fixed[i].first == w && fixed[i].second == h) {
      b.put(uint32_t(2 + i), 3);
      return b.put(0, 16).bytes();
    }
  if (w < 256 && h < 256)
    b.put(0, 3).put(uint32_t(w), 8).put(uint32_t(h), 8);
  else
    b.put(1, 3).put(uint32_t(w), 16).put(uint32_t(h), 16);
  return b.put(0, 16).bytes();
}
inline Bytes screenVideo(int w, int h, int block = 64) {
  const uint32_t bs = uint32_t(block / 16 - 1);
  return be::u16((bs << 12) | uint32_t(w)) + be::u16((bs << 12) | uint32_t(h)) + Bytes(4, 0);
}
// The FLV crop byte, then a VP6 key frame header with the given macroblocks.
inline Bytes vp6(int mbCols, int mbRows, uint8_t adjust = 0) {
  // quantizer 0, not separated; version 6, profile 3 (filter header present)
  return Bytes{adjust,          0x00, 0x36, uint8_t(mbRows), uint8_t(mbCols), uint8_t(mbRows),
               uint8_t(mbCols), 0,    0};
}
// An H.264 baseline SPS NAL unit for a 4:2:0 progressive picture of w x h
// (cropped down from whole macroblocks).
inline Bytes h264Sps(int w, int h) {
  const int mbw = (w + 15) / 16, mbh = (h + 15) / 16;
  const int cropR = (mbw * 16 - w) / 2, cropB = (mbh * 16 - h) / 2;
  Bits b;
  b.put(0x67, 8).put(66, 8).put(0, 8).put(30, 8); // NAL header, profile, constraints, level
  b.ue(0).ue(0).ue(0).ue(0);                      // id, frame num, poc type 0, poc lsb
  b.ue(1).put(0, 1).ue(uint32_t(mbw - 1)).ue(uint32_t(mbh - 1));
  b.put(1, 1).put(1, 1); // frame_mbs_only, direct_8x8
  if (cropR || cropB)
    b.put(1, 1).ue(0).ue(uint32_t(cropR)).ue(0).ue(uint32_t(cropB));
  else
    b.put(0, 1);
  b.put(0, 1).put(1, 1); // no VUI, stop bit
  return b.bytes();
}
// An AVC sequence header tag body: packet type 0, composition time, and the
// decoder configuration record holding sps.
inline Bytes avcConfig(const Bytes &sps) {
  return Bytes{0x00, 0, 0, 0, 0x01, sps.size() > 1 ? sps[1] : uint8_t(0), 0, 30, 0xFF, 0xE1} +
         be::u16(uint32_t(sps.size())) + sps + Bytes{0x01, 0x00, 0x00};
}
// The same for VP6 with alpha: crop byte, 24-bit offset of the alpha plane, frame.
inline Bytes vp6Alpha(int mbCols, int mbRows, uint8_t adjust = 0) {
  const Bytes plain = vp6(mbCols, mbRows, adjust);
  return Bytes{adjust, 0x00, 0x00, 0x10} + Bytes(plain.begin() + 1, plain.end());
}
// AAC sequence header: packet type 0 and an AudioSpecificConfig (LC).
inline Bytes aacConfig(int freqIndex, int channels) {
  Bits b;
  b.put(2, 5).put(uint32_t(freqIndex), 4).put(uint32_t(channels), 4).put(0, 3);
  return Bytes{0x00} + b.bytes();
}
// The same in the explicit HE-AAC form: object type 5 (SBR) or 29 (PS), the
// core rate, then the extension rate and the core object type.
inline Bytes heAacConfig(int objectType, int freqIndex, int channels, int extFreqIndex) {
  Bits b;
  b.put(uint32_t(objectType), 5).put(uint32_t(freqIndex), 4).put(uint32_t(channels), 4);
  b.put(uint32_t(extFreqIndex), 4).put(2, 5).put(0, 2);
  return Bytes{0x00} + b.bytes();
}
} // namespace flv

// How a tag may lie about itself.
struct FlvTagOptions {
  std::optional<uint32_t> dataSize;    // the size field, when it should lie
  std::optional<uint32_t> prevTagSize; // the field after the tag, when it should lie
  bool writePrevTagSize = true;
  uint32_t streamId = 0;
};

class FlvWriter {
public:
  using TagOptions = FlvTagOptions;

  // "FLV", version, flags (0x01 video, 0x04 audio), the header size field,
  // and the zero previous-tag-size that comes before the first tag.
  FlvWriter &header(uint8_t version = 1, uint8_t flags = 0x05, uint32_t dataOffset = 9,
                    bool prevTagSize0 = true) {
    raw({'F', 'L', 'V', version, flags});
    raw(be::u32(dataOffset));
    if (prevTagSize0)
      raw(be::u32(0));
    return *this;
  }
  // One tag: type (8 audio, 9 video, 18 script), time in ms (the top 8 bits
  // go to the extension byte), payload, and its previous-tag-size after it.
  FlvWriter &tag(uint8_t type, uint32_t timestampMs, const Bytes &payload,
                 const TagOptions &o = {}) {
    const uint32_t size = o.dataSize.value_or(uint32_t(payload.size()));
    raw(be::u8(type) + be::u24(size) + be::u24(timestampMs & 0xFFFFFF) + be::u8(timestampMs >> 24) +
        be::u24(o.streamId));
    raw(payload);
    if (o.writePrevTagSize)
      raw(be::u32(o.prevTagSize.value_or(uint32_t(payload.size() + 11))));
    return *this;
  }
  FlvWriter &script(const Bytes &amf, uint32_t ts = 0, const TagOptions &o = {}) {
    return tag(18, ts, amf, o);
  }
  // flags: the audio tag's first byte (format << 4 | rate << 2 | size << 1 | stereo).
  FlvWriter &audio(uint32_t ts, uint8_t flags, const Bytes &body = Bytes(16, 0x55),
                   const TagOptions &o = {}) {
    return tag(8, ts, Bytes{flags} + body, o);
  }
  // flags: the video tag's first byte (frame type << 4 | codec id).
  FlvWriter &video(uint32_t ts, uint8_t flags, const Bytes &body, const TagOptions &o = {}) {
    return tag(9, ts, Bytes{flags} + body, o);
  }
  // Bytes as they are: garbage, a cut-off tag, a header of one's own.
  FlvWriter &raw(const Bytes &b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
  }

  const Bytes &bytes() const { return data_; }
  bool save(const std::string &path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data_.data()), std::streamsize(data_.size()));
    return bool(f);
  }

private:
  Bytes data_;
};

} // namespace ov::test
