#include "FlvTags.h"

#include <algorithm>

namespace flvlib {

TagCursor::TagCursor(ByteSource &src, const FileHeader &header) : src_(src) {
  // A header that claims to be shorter than itself is corrupt; the body can
  // only start after the nine bytes.
  const uint64_t body = std::max<uint64_t>(header.dataOffset, kFileHeaderSize);
  pos_ = body + kPrevTagSizeSize;
}

// strict: also the previous-tag-size after the tag must match, which is what
// tells a real tag from chance bytes while resynchronising.
bool TagCursor::acceptableAt(uint64_t pos, TagHeader &out, bool strict) {
  const auto head = src_.peek(pos, kTagHeaderSize);
  auto tag = ParseTagHeader(head);
  if (!tag || !PlausibleTag(*tag))
    return false;
  if (strict) {
    const uint64_t end = pos + kTagHeaderSize + tag->dataSize;
    if (end + kPrevTagSizeSize <= src_.size()) {
      uint8_t prev[kPrevTagSizeSize];
      if (src_.readAside(end, prev, sizeof prev) < sizeof prev ||
          ReadU32(prev) != tag->dataSize + kTagHeaderSize)
        return false;
    } else if (end > src_.size() && tag->dataSize > (1u << 20)) {
      // A last tag cut off is fine; an absurd size at the tail is chance.
      return false;
    }
  }
  out = *tag;
  return true;
}

bool TagCursor::next(TagRef &tag) {
  const uint64_t size = src_.size();
  if (error_ != TagError::None)
    return false;
  if (pos_ >= size)
    return false;
  if (size - pos_ < kTagHeaderSize) {
    error_ = TagError::Truncated;
    pos_ = size;
    return false;
  }
  TagHeader h;
  if (!acceptableAt(pos_, h, false)) {
    const uint64_t limit = std::min(size, pos_ + kResyncWindow);
    uint64_t p = pos_ + 1;
    bool found = false;
    for (; p + kTagHeaderSize <= limit; ++p) {
      const auto b = src_.peek(p, 1);
      if (b.empty())
        break;
      if (b[0] != kTagAudio && b[0] != kTagVideo && b[0] != kTagScript)
        continue;
      if (acceptableAt(p, h, true)) {
        found = true;
        break;
      }
    }
    if (!found) {
      error_ = TagError::Garbage;
      pos_ = size;
      return false;
    }
    ++resyncs_;
    pos_ = p;
  }
  tag.header = h;
  tag.offset = pos_;
  tag.dataOffset = pos_ + kTagHeaderSize;
  const uint64_t avail = size - tag.dataOffset;
  if (h.dataSize > avail) {
    tag.available = static_cast<uint32_t>(avail);
    error_ = TagError::Truncated;
    pos_ = size;
  } else {
    tag.available = h.dataSize;
    pos_ = tag.dataOffset + h.dataSize + kPrevTagSizeSize;
  }
  return true;
}

} // namespace flvlib
