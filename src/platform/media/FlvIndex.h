#pragma once

// Seek points for FLV files that carry no keyframe index of their own.

#include <QString>

#include <cstdint>

struct AVFormatContext;
struct AVStream;

namespace media {

// When the demuxer's index of the video stream st does not reach near the
// end of the file, reads the key frames from the tag headers of the local
// FLV file at path and adds them, so a seek goes straight to its key frame
// instead of reading the file up to it. Returns how many entries were added.
int addKeyframeIndex(const QString &path, AVFormatContext *ic, AVStream *st, int64_t durationMs);

} // namespace media
