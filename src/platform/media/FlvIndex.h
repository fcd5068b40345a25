#pragma once

// Seek points of local FLV files, read from the tag headers.

#include "FlvKeyframes.h"

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVStream;

namespace media {

// Hands the key frames to the demuxer's index of the video stream st when the
// file's own index (from its metadata) does not reach near the end, so that
// the demuxer's own seeking also goes straight to a key frame instead of
// reading the file up to it. Returns how many entries were added.
int addKeyframeIndex(AVFormatContext *ic, AVStream *st, int64_t durationMs,
                     const std::vector<flvlib::KeyframeEntry> &keyframes);

// Where a seek to targetMs starts: the last key frame at or before it, else
// the first one; null when there are none. keyframes is in file order.
const flvlib::KeyframeEntry *seekPointFor(const std::vector<flvlib::KeyframeEntry> &keyframes,
                                          int64_t targetMs);

} // namespace media
