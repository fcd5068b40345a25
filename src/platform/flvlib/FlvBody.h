#pragma once

// The bodies of audio and video tags, legacy and enhanced (FourCC codec ids,
// packet types, multitrack, extension headers): which codec, what kind of
// packet, and where its data lies inside the tag. A demuxer and the
// information reader share it, so both read a tag the same way.

#include "FlvFormat.h"

#include <cstddef>
#include <cstdint>

namespace flvlib {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

inline constexpr uint32_t kFourCcAvc = FourCc('a', 'v', 'c', '1');
inline constexpr uint32_t kFourCcHevc = FourCc('h', 'v', 'c', '1');
inline constexpr uint32_t kFourCcAv1 = FourCc('a', 'v', '0', '1');
inline constexpr uint32_t kFourCcVp9 = FourCc('v', 'p', '0', '9');
inline constexpr uint32_t kFourCcVp8 = FourCc('v', 'p', '0', '8');
inline constexpr uint32_t kFourCcOpus = FourCc('O', 'p', 'u', 's');
inline constexpr uint32_t kFourCcFlac = FourCc('f', 'L', 'a', 'C');
inline constexpr uint32_t kFourCcAc3 = FourCc('a', 'c', '-', '3');
inline constexpr uint32_t kFourCcEac3 = FourCc('e', 'c', '-', '3');
inline constexpr uint32_t kFourCcAac = FourCc('m', 'p', '4', 'a');
inline constexpr uint32_t kFourCcMp3 = FourCc('.', 'm', 'p', '3');

// Video codec id 12: HEVC in the packets of AVC.
inline constexpr uint8_t kVideoHevc = 12;
// Sound format 9: the enhanced header follows.
inline constexpr uint8_t kSoundExHeader = 9;

enum class BodyKind : uint8_t {
  Frame,         // coded media
  Config,        // a sequence start: the decoder configuration
  EndOfSequence, // nothing to decode
  Skip,          // metadata, a command, another track, a multichannel map
  Invalid,       // too short for what its header says
};

// The codec of a tag: the legacy id (codec id or sound format), or, when
// fourCc is set, an enhanced one.
struct CodecKey {
  uint8_t legacy = 0;
  uint32_t fourCc = 0;
  bool operator==(const CodecKey &) const = default;
};

struct TagBody {
  BodyKind kind = BodyKind::Invalid;
  CodecKey codec;
  uint8_t frameType = 0; // video: key, inter, disposable, command
  int32_t compositionMs = 0;
  uint8_t vp6Adjust = 0; // VP6 and VP6 alpha: the crop byte
  int track = 0;         // 0 unless multitrack
  size_t offset = 0;     // of the data inside the tag's payload
  size_t size = 0;
  bool enhanced = false;
};

// wantedTrack: the track to return from a multitrack tag, or -1 for its
// first. A tag that holds no such track is Skip. partial: payload is only
// the start of the tag's payload, so sizes that run past it are not errors
// (a scan that reads the first bytes of each tag).
TagBody ParseVideoBody(Bytes payload, int wantedTrack = -1, bool partial = false);
TagBody ParseAudioBody(Bytes payload, int wantedTrack = -1, bool partial = false);

// Whether the body is a video key frame that a decoder can start from.
inline bool IsKeyPicture(const TagBody &b) {
  return b.kind == BodyKind::Frame && b.frameType == kFrameKey;
}

// Four letters for a FourCC, '?' for what is not printable.
void FourCcText(uint32_t fourCc, char out[5]);

} // namespace flvlib
