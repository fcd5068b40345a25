// The decision how many threads a picture decoder gets, from what one thread
// was measured to take.

#include "DecoderThreads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct ThreadsCase {
  const char *name;
  int pictures;
  double msPerPicture; // measured on one thread
  double pictureMs;    // the picture's time on the screen
  int cores;
  int want; // 0: still measuring
};

TEST(MediaDecoderThreads, OneThreadUntilItIsMeasuredTooSlow) {
  const ThreadsCase cases[] = {
      // 1080p30 at 5.3 ms, 720p60 at 3.5 ms: one thread is plenty, said once
      // two seconds of pictures are measured.
      {"1080p30 measuring", 30, 5.3, 33.3, 8, 0},
      {"1080p30 measured", 61, 5.3, 33.3, 8, 1},
      {"720p60 measured", 120, 3.5, 16.7, 8, 1},
      {"320x240 measured", 50, 0.4, 40.0, 8, 1},
      // Just inside half the picture's time stays; just past it gets two.
      {"at the share", 61, 16.6, 33.3, 8, 1},
      {"past the share", 61, 17.5, 33.3, 8, 2},
      // A heavy stream: as many threads as the load asks for, at most four
      // and at most the machine's cores.
      {"load 2.6", 100, 21.7, 16.7, 8, 3},
      {"load 6", 100, 50.0, 16.7, 8, 4},
      {"load 6 on two cores", 100, 50.0, 16.7, 2, 2},
      {"load 6 on one core", 100, 50.0, 16.7, 1, 1},
      // Hopeless at once: no waiting for the two seconds while pictures drop.
      {"hopeless early", 10, 40.0, 33.3, 8, 3},
      {"slow but not hopeless early", 10, 25.0, 33.3, 8, 0},
      // Too few pictures, however slow: the first key frame alone misleads.
      {"too few", 7, 500.0, 33.3, 8, 0},
      // At twice the rate a picture has half the time.
      {"1080p30 at rate 4", 250, 5.3, 8.3, 8, 2},
      {"no picture time", 100, 5.0, 0.0, 8, 0},
  };
  for (const ThreadsCase &c : cases) {
    const media::DecodeMeasure m{c.pictures, c.pictures * c.msPerPicture / 1000.0};
    EXPECT_EQ(media::decoderThreadsFor(m, c.pictureMs / 1000.0, c.cores), c.want) << c.name;
  }
}

struct CleanCase {
  const char *name;
  AVCodecID codec;
  std::vector<uint8_t> packet;
  std::vector<uint8_t> config; // empty: start codes
  bool want;
};

// avcC with 4-byte lengths, hvcC (23 bytes, lengths of 4 in its byte 21).
const std::vector<uint8_t> kAvcC = {1, 0x64, 0, 0x1f, 0xff};
const std::vector<uint8_t> kHvcC = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0};

TEST(MediaDecoderThreads, ANewDecoderStartsOnlyWhereNoPictureIsLost) {
  const CleanCase cases[] = {
      // H.264: SEI then an IDR slice; a non-IDR I slice (open GOP).
      {"h264 idr", AV_CODEC_ID_H264, {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 2, 0x65, 0x88}, kAvcC, true},
      {"h264 non-idr", AV_CODEC_ID_H264, {0, 0, 0, 2, 0x41, 0x9a}, kAvcC, false},
      {"h264 start codes idr",
       AV_CODEC_ID_H264,
       {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x65, 0x88},
       {},
       true},
      // A length running past the packet: unreadable, so not clean.
      {"h264 broken length", AV_CODEC_ID_H264, {0, 0, 0, 9, 0x65, 0x88}, kAvcC, false},
      // HEVC: IDR_W_RADL (19), BLA_W_LP (16), CRA (21) behind a prefix SEI (39).
      {"hevc idr", AV_CODEC_ID_HEVC, {0, 0, 0, 2, 19 << 1, 1}, kHvcC, true},
      {"hevc bla", AV_CODEC_ID_HEVC, {0, 0, 0, 2, 16 << 1, 1}, kHvcC, true},
      {"hevc cra",
       AV_CODEC_ID_HEVC,
       {0, 0, 0, 2, 39 << 1, 1, 0, 0, 0, 2, 21 << 1, 1},
       kHvcC,
       false},
      {"hevc empty", AV_CODEC_ID_HEVC, {}, kHvcC, false},
      // AV1 and VP9 key frames depend on nothing before them.
      {"av1", AV_CODEC_ID_AV1, {0x12, 0}, {}, true},
      {"vp9", AV_CODEC_ID_VP9, {0x82}, {}, true},
  };
  for (const CleanCase &c : cases)
    EXPECT_EQ(media::startsCleanly(c.codec, c.packet.data(), c.packet.size(), c.config.data(),
                                   c.config.size()),
              c.want)
        << c.name;
}

} // namespace
