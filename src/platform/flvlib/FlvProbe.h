#pragma once

// Fills the information record from an FLV source: the onMetaData values
// first, then the tags for whatever the metadata lacks. It stops reading as
// soon as nothing is missing, so a file with complete metadata costs one
// small read whatever its size.

#include "FlvAmf0.h"
#include "FlvInfoRec.h"
#include "FlvSource.h"
#include "FlvTags.h"

#include <cstdint>
#include <span>
#include <string>

namespace flvlib {

struct ProbeResult {
  bool ok = false; // the data is FLV; info then holds what could be read
  TFLVInfoRec info{};
  bool metaDataFound = false;
  Amf0Error metaDataError = Amf0Error::None;
  TagError tagError = TagError::None;
  bool scannedAll = false; // whether the walk went to the last tag
  uint64_t tagsRead = 0;
  unsigned resyncs = 0;
};

// The codec id of a stream the file does not have (no sound, no picture).
inline constexpr int32_t kNoStream = -1;

// Largest script tag payload that is parsed; a larger one is parsed up to here.
inline constexpr size_t kMaxScriptPayload = 4u << 20;

ProbeResult ProbeFlv(ByteSource &src);

// For a file that is not FLV: the container its first bytes (64 do) say it
// is, among those FFmpeg plays ("MP4", "Matroska", "WebM", "AVI", "MPEG-TS",
// "Ogg", "ASF", "MPEG-PS"); empty for anything else.
std::string ForeignContainerName(std::span<const uint8_t> head);
ProbeResult ProbeFlvBytes(std::span<const uint8_t> data);

} // namespace flvlib
