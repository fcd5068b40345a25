// libFuzzer entry: the reader over arbitrary bytes, as a file and behind a
// valid header (so random bytes reach the tag walker), and the AMF0 and codec
// header parsers on their own. Any crash, overread or undefined behaviour is
// a finding; so is a broken invariant below.

#include "FlvAmf0.h"
#include "FlvFormat.h"
#include "FlvProbe.h"

#include <cstdint>
#include <span>
#include <vector>

namespace {
void Check(bool ok) {
  if (!ok)
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);

  const auto whole = flvlib::ProbeFlvBytes(bytes);
  Check(!whole.ok || size >= flvlib::kFileHeaderSize);
  Check(whole.info.Width >= 0 && whole.info.Height >= 0 && whole.info.Duration >= 0);

  static const uint8_t kHeader[] = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
  std::vector<uint8_t> framed(kHeader, kHeader + sizeof kHeader);
  framed.insert(framed.end(), data, data + size);
  const auto tags = flvlib::ProbeFlvBytes(framed);
  Check(tags.ok);

  const auto amf = flvlib::ParseAmf0(bytes);
  Check(amf.consumed <= size);
  flvlib::ParseOnMetaData(bytes);

  flvlib::ParseVideoTag(bytes);
  flvlib::ParseAudioTag(bytes);
  flvlib::ParseH264Sps(bytes);
  return 0;
}
