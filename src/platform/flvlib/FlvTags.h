#pragma once

// Walks the tags of an FLV body: header fields only, payloads are left to the
// caller. Every size is checked against what the source holds; after bytes
// that are no tag it looks a bounded distance ahead for the next real one.

#include "FlvFormat.h"
#include "FlvSource.h"

#include <cstdint>

namespace flvlib {

enum class TagError {
  None,      // the tags ended where the data ended
  Truncated, // the last tag or its header runs past the end
  Garbage,   // bytes that are no tag, with no tag found after them
};

struct TagRef {
  TagHeader header;
  uint64_t offset = 0;     // of the tag's first header byte
  uint64_t dataOffset = 0; // of its payload
  uint32_t available = 0;  // payload bytes the source holds (dataSize unless truncated)
};

class TagCursor {
public:
  // How far past a bad tag header it looks for the next good one.
  static constexpr uint64_t kResyncWindow = 1 << 20;

  // Tags start after the header's data offset and the zero previous-tag-size.
  TagCursor(ByteSource &src, const FileHeader &header);

  bool next(TagRef &tag);
  TagError error() const { return error_; }
  unsigned resyncs() const { return resyncs_; }
  // Where the next tag header would start.
  uint64_t position() const { return pos_; }

private:
  bool acceptableAt(uint64_t pos, TagHeader &out, bool strict);
  ByteSource &src_;
  uint64_t pos_;
  TagError error_ = TagError::None;
  unsigned resyncs_ = 0;
};

} // namespace flvlib
