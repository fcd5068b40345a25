#pragma once

// The FLV container and the codec headers it carries, as pure functions over
// bytes. Nothing here reads a file or allocates more than its input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace flvlib {

using Bytes = std::span<const uint8_t>;

inline constexpr size_t kFileHeaderSize = 9;
inline constexpr size_t kTagHeaderSize = 11;
inline constexpr size_t kPrevTagSizeSize = 4;

enum TagType : uint8_t { kTagAudio = 8, kTagVideo = 9, kTagScript = 18 };

enum FlvFlags : uint8_t { kFlagVideo = 0x01, kFlagAudio = 0x04 };

struct FileHeader {
  uint8_t version = 0;
  uint8_t flags = 0;
  uint32_t dataOffset = 0; // where the first previous-tag-size field starts
};

// Needs the nine header bytes; nothing when the signature is not "FLV".
std::optional<FileHeader> ParseFileHeader(Bytes data);

struct TagHeader {
  uint8_t type = 0;      // low five bits of the first byte
  bool filtered = false; // the encrypted-payload bit
  uint32_t dataSize = 0;
  int64_t timestampMs = 0; // 24 bits with the extension byte on top
  uint32_t streamId = 0;
};

// Needs the eleven tag header bytes.
std::optional<TagHeader> ParseTagHeader(Bytes data);

// Whether a tag header looks like one a writer made: a known type, stream id
// zero and no reserved bits. Used to find the way back after garbage.
bool PlausibleTag(const TagHeader &tag);

inline uint32_t ReadU16(const uint8_t *p) {
  return (uint32_t(p[0]) << 8) | p[1];
}
inline uint32_t ReadU24(const uint8_t *p) {
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
inline uint32_t ReadU32(const uint8_t *p) {
  return (ReadU24(p) << 8) | p[3];
}

// Audio tags ------------------------------------------------------------------

enum SoundFormat : uint8_t {
  kSoundPcmPlatform = 0,
  kSoundAdpcm = 1,
  kSoundMp3 = 2,
  kSoundPcmLe = 3,
  kSoundNelly16k = 4,
  kSoundNelly8k = 5,
  kSoundNelly = 6,
  kSoundAlaw = 7,
  kSoundMulaw = 8,
  kSoundAac = 10,
  kSoundSpeex = 11,
  kSoundMp3_8k = 14,
  kSoundDevice = 15,
};

struct AudioParams {
  uint8_t format = 0;
  int sampleRate = 0; // Hz
  int sampleSize = 0; // bits
  int channels = 0;
  // False when this tag cannot tell (an AAC tag that is not the sequence
  // header): the caller waits for a better one.
  bool complete = false;
};

// From an audio tag's payload (flags byte first). The flags give rate, size
// and channels except where the format fixes them or carries its own header.
std::optional<AudioParams> ParseAudioTag(Bytes payload);

struct AacConfig {
  int sampleRate = 0;
  int channels = 0; // 0 when the configuration defers to a program element
};
std::optional<AacConfig> ParseAudioSpecificConfig(Bytes data);

struct Mp3Frame {
  int sampleRate = 0;
  int channels = 0;
};
std::optional<Mp3Frame> ParseMp3FrameHeader(Bytes data);

// Video tags ------------------------------------------------------------------

enum VideoCodec : uint8_t {
  kVideoJpeg = 1,
  kVideoH263 = 2,
  kVideoScreen = 3,
  kVideoVp6 = 4,
  kVideoVp6Alpha = 5,
  kVideoScreen2 = 6,
  kVideoAvc = 7,
};

enum VideoFrameType : uint8_t {
  kFrameKey = 1,
  kFrameInter = 2,
  kFrameDisposable = 3,
  kFrameGeneratedKey = 4,
  kFrameCommand = 5,
};

struct VideoParams {
  uint8_t codec = 0;
  uint8_t frameType = 0;
  int width = 0;
  int height = 0;
  bool hasSize = false; // whether this tag's header gave the dimensions
};

// From a video tag's payload (flags byte first).
std::optional<VideoParams> ParseVideoTag(Bytes payload);

struct Size {
  int width = 0;
  int height = 0;
};
std::optional<Size> ParseH263PictureHeader(Bytes frame);
std::optional<Size> ParseScreenVideoHeader(Bytes frame);
// frame starts at the VP6 frame itself; adjust is the FLV crop byte.
std::optional<Size> ParseVp6Header(Bytes frame, uint8_t adjust);
// An AVCDecoderConfigurationRecord; the size of its first SPS.
std::optional<Size> ParseAvcConfig(Bytes record);
// A sequence parameter set NAL unit, header byte first, emulation bytes in.
std::optional<Size> ParseH264Sps(Bytes nal);

// Whether a video tag is a real picture, as opposed to an AVC sequence header,
// an end of sequence or a command frame.
bool IsVideoPicture(Bytes payload);
// Whether an audio tag carries sound, as opposed to an AAC sequence header.
bool IsAudioFrame(Bytes payload);

} // namespace flvlib
