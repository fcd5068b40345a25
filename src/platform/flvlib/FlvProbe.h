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

// Largest script tag payload that is parsed; a larger one is parsed up to here.
inline constexpr size_t kMaxScriptPayload = 4u << 20;

ProbeResult ProbeFlv(ByteSource &src);
ProbeResult ProbeFlvBytes(std::span<const uint8_t> data);

} // namespace flvlib
