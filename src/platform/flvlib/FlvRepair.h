#pragma once

// A repaired copy of an FLV file: every whole audio and video tag copied byte
// for byte in file order, their time stamps made monotonic, the broken tail and
// the garbage between tags left out, and one complete onMetaData in front with
// the key frame index (times and file positions) that other players seek by.

#include "FlvSource.h"

#include <cstdint>
#include <functional>
#include <string>

namespace flvlib {

// Takes the copy's bytes in order; false stops the copy (a full disk).
using ByteSink = std::function<bool(const uint8_t *data, size_t size)>;

struct RepairResult {
  bool ok = false;
  std::string error; // why not, when !ok
  uint64_t tagsCopied = 0;
  uint64_t keyframes = 0;
  unsigned resyncs = 0;        // runs of garbage skipped between tags
  unsigned timestampJumps = 0; // back or far-forward jumps closed up
  bool tailCut = false;        // a tag ran past the end and was left out
  double durationSec = 0;
  uint64_t bytesWritten = 0;
};

// A jump forward of more than this between two tags is no pause a recorder
// makes but a reconnect or two files joined; the copy closes it up.
inline constexpr int64_t kMaxForwardJumpMs = 60 * 1000;

// Reads src twice (once to learn, once to copy); calls progress(done, total)
// with bytes of src now and then when given.
RepairResult WriteRepairedFlv(ByteSource &src, const ByteSink &out,
                              const std::function<void(uint64_t, uint64_t)> &progress = {});

} // namespace flvlib
