#pragma once

// Configuration records and frame headers of the codecs that Enhanced FLV
// (and HEVC under codec id 12) carries: what they say of picture size and
// sound format. Pure functions over bytes, like FlvFormat.h.

#include "FlvFormat.h"

#include <cstdint>
#include <optional>

namespace flvlib {

// An HEVCDecoderConfigurationRecord; the size of its first SPS.
std::optional<Size> ParseHevcConfig(Bytes record);
// An HEVC sequence parameter set NAL unit, its two header bytes first.
std::optional<Size> ParseHevcSps(Bytes nal);
// An AV1CodecConfigurationRecord; the largest picture of its sequence header.
std::optional<Size> ParseAv1Config(Bytes record);
// A sequence header OBU, its OBU header first.
std::optional<Size> ParseAv1SequenceHeader(Bytes obu);
// The uncompressed header of a VP9 key frame (inside a superframe too).
std::optional<Size> ParseVp9KeyFrame(Bytes frame);

struct SoundConfig {
  int sampleRate = 0;
  int channels = 0;
  int sampleSize = 0; // bits, where the codec has one
};
// The Opus identification header ("OpusHead"); the rate is the input's.
std::optional<SoundConfig> ParseOpusHead(Bytes head);
// A FLAC STREAMINFO block: the 34 bytes alone, after a block header, or
// after "fLaC" and a block header.
std::optional<SoundConfig> ParseFlacStreamInfo(Bytes data);
// Where the 34 STREAMINFO bytes start in data, or nothing.
std::optional<size_t> FlacStreamInfoOffset(Bytes data);
// The header of an AC-3 or E-AC-3 sync frame; eac3 tells which it is.
struct Ac3Frame {
  SoundConfig sound;
  bool eac3 = false;
};
std::optional<Ac3Frame> ParseAc3Frame(Bytes frame);

} // namespace flvlib
