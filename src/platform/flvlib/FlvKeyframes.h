#pragma once

// Seek points of a local FLV file, for playback: where each key frame's tag
// starts and its time.

#include <cstdint>
#include <string>
#include <vector>

namespace flvlib {

struct KeyframeEntry {
  int64_t timestampMs;
  int64_t position; // byte offset of the tag's first header byte
};

// Every video key frame in file order (AVC sequence headers left out); for a
// file without video, audio tags about a second apart. Empty when the file is
// not FLV or cannot be read. Reads tag headers only.
std::vector<KeyframeEntry> ScanKeyframes(const std::string &path);

} // namespace flvlib
