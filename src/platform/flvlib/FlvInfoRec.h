#pragma once

// The media information record and the reader's one entry point. The layout
// is an interface of its own (64 bytes, fixed offsets, little-endian), so it
// is plain C and checked field by field below.

#include <bit>
#include <cstddef>
#include <cstdint>

extern "C" {

struct alignas(8) TFLVInfoRec {
  int32_t Version;
  int32_t VideoCodecId;
  int32_t AudioCodecId;
  int32_t Width;
  int32_t Height;
  int32_t VideoDataRate;   // bits per second
  int32_t AudioDataRate;   // bits per second
  int32_t AudioSampleSize; // bits
  uint8_t AudioChannels;   // 1 mono, 2 stereo
  uint8_t Reserved[3];
  int32_t AudioSampleRate; // Hz
  double Duration;         // seconds
  double FrameRate;        // frames per second
  double AudioDelay;       // seconds
};

// Fills rec from the FLV file at path (local 8-bit bytes); non-zero on
// success. After a failure rec holds nothing a caller may rely on.
int GetFLVInfoFromFile(const char *path, TFLVInfoRec *rec);

} // extern "C"

static_assert(sizeof(TFLVInfoRec) == 64);
static_assert(alignof(TFLVInfoRec) == 8);
static_assert(offsetof(TFLVInfoRec, Version) == 0);
static_assert(offsetof(TFLVInfoRec, VideoCodecId) == 4);
static_assert(offsetof(TFLVInfoRec, AudioCodecId) == 8);
static_assert(offsetof(TFLVInfoRec, Width) == 12);
static_assert(offsetof(TFLVInfoRec, Height) == 16);
static_assert(offsetof(TFLVInfoRec, VideoDataRate) == 20);
static_assert(offsetof(TFLVInfoRec, AudioDataRate) == 24);
static_assert(offsetof(TFLVInfoRec, AudioSampleSize) == 28);
static_assert(offsetof(TFLVInfoRec, AudioChannels) == 32);
static_assert(offsetof(TFLVInfoRec, AudioSampleRate) == 36);
static_assert(offsetof(TFLVInfoRec, Duration) == 40);
static_assert(offsetof(TFLVInfoRec, FrameRate) == 48);
static_assert(offsetof(TFLVInfoRec, AudioDelay) == 56);
static_assert(sizeof(double) == 8);
static_assert(std::endian::native == std::endian::little, "the record is little-endian in memory");
