#pragma once

// How many threads a picture decoder gets, decided from what one thread was
// measured to take per picture: a pure decision, kept apart from the decoder
// thread that measures, so it can be tested as a table.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace media {

// A decoder starts on one thread and gets frame threads only when one thread
// spends more than this share of a picture's time decoding it: the rest is
// the headroom for key frames and a busy machine. Frame threads cost a
// picture's delay per thread and task switches on every picture.
constexpr double kDecodeShare = 0.5;
// Media seconds of pictures measured before one thread is judged enough.
constexpr double kMeasureSec = 2.0;
// Pictures measured at least before any decision: the first key frame alone
// costs several times a picture.
constexpr int kMinMeasuredPictures = 8;
// A load (decode time over kDecodeShare of the picture's time) past this
// cannot wait for the end of the measurement: pictures are being dropped.
constexpr double kHopelessLoad = 2.0;
// Frame threads at most: past four, each adds a picture of delay and little speed.
constexpr int kMaxDecoderThreads = 4;

struct DecodeMeasure {
  int pictures = 0;    // pictures decoded while measuring
  double cpuSec = 0.0; // the decoder thread's CPU time for them
};

// 0 while the measurement goes on; otherwise the threads to decode on from
// here: 1 stays on one thread, more are frame threads. pictureSec is the
// wall-clock time a picture is on the screen (its duration over the playback
// rate); cores the machine's.
int decoderThreadsFor(const DecodeMeasure &m, double pictureSec, int cores);

// Whether a key frame's packet can start a new decoder without losing a
// picture: an H.264 IDR or an HEVC IDR or BLA picture. An HEVC CRA (open
// GOP) is followed by pictures that refer to the ones before it, which a
// decoder starting there drops. Other codecs' key frames always start
// cleanly. Length-prefixed NAL units (the avcC or hvcC form that config
// describes) or start codes; false for what cannot be read.
bool startsCleanly(AVCodecID codec, const uint8_t *data, size_t size, const uint8_t *config,
                   size_t configSize);

} // namespace media
