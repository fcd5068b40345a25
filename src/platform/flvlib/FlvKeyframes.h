#pragma once

// Seek points of a local FLV file, for playback: where each key frame's tag
// starts and its time.

#include <cstdint>
#include <span>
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

// The index some writers put into onMetaData ("keyframes": "times" in
// seconds, "filepositions" in bytes), from a script tag's payload. Entries
// whose time or position goes backwards are left out; empty when there is
// no index.
std::vector<KeyframeEntry> ParseMetaKeyframes(std::span<const uint8_t> scriptPayload);

} // namespace flvlib
