#pragma once

// The bit reader the codec header parsers share. Internal to the FLV reader.

#include "FlvFormat.h"

#include <algorithm>
#include <vector>

namespace flvlib::detail {

// MSB-first bit reader that reads zeros past the end and remembers it did.
class BitReader {
public:
  explicit BitReader(Bytes data) : data_(data) {}

  uint32_t bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const size_t byte = pos_ >> 3;
      uint32_t bit = 0;
      if (byte < data_.size())
        bit = (data_[byte] >> (7 - (pos_ & 7))) & 1;
      else
        overrun_ = true;
      v = (v << 1) | bit;
      ++pos_;
    }
    return v;
  }
  bool flag() { return bits(1) != 0; }
  void skip(size_t n) {
    pos_ += n;
    if ((pos_ + 7) / 8 > data_.size())
      overrun_ = true;
  }
  size_t bytePosition() const { return (pos_ + 7) / 8; }

  // Exp-Golomb; more than 31 leading zeros is not a value any header holds.
  uint32_t ue() {
    int zeros = 0;
    while (!overrun_ && bits(1) == 0) {
      if (++zeros > 31) {
        overrun_ = true;
        return 0;
      }
    }
    if (zeros == 0)
      return 0;
    return ((1u << zeros) - 1) + bits(zeros);
  }
  int32_t se() {
    const uint32_t k = ue();
    return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
  }
  bool ok() const { return !overrun_; }

private:
  Bytes data_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

// A NAL unit's payload without its emulation prevention bytes, up to max
// bytes: parameter sets are small and only their start is read.
inline std::vector<uint8_t> Unescape(Bytes nal, size_t max = 512) {
  std::vector<uint8_t> rbsp;
  rbsp.reserve(std::min(nal.size(), max));
  int zeros = 0;
  for (size_t i = 0; i < nal.size() && rbsp.size() < max; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(nal[i]);
  }
  return rbsp;
}

} // namespace flvlib::detail
