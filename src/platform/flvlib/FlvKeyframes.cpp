#include "FlvKeyframes.h"

#include "FlvTags.h"

namespace flvlib {

namespace {
// Spacing of the seek points of a file that has only sound.
constexpr int64_t kAudioSeekSpacingMs = 1000;
} // namespace

std::vector<KeyframeEntry> ScanKeyframes(const std::string &path) {
  auto src = FileSource::open(path.c_str());
  if (!src)
    return {};
  const auto header = ParseFileHeader(src->peek(0, kFileHeaderSize));
  if (!header)
    return {};
  std::vector<KeyframeEntry> video, audio;
  bool sawVideo = false;
  TagCursor cursor(*src, *header);
  TagRef tag;
  while (cursor.next(tag)) {
    const auto head = src->peek(tag.dataOffset, std::min<uint32_t>(tag.available, 2));
    if (tag.header.type == kTagVideo && !head.empty()) {
      sawVideo = true;
      const bool key = (head[0] >> 4) == kFrameKey;
      if (key && IsVideoPicture(head))
        video.push_back({tag.header.timestampMs, int64_t(tag.offset)});
    } else if (tag.header.type == kTagAudio && !sawVideo && IsAudioFrame(head)) {
      if (audio.empty() || tag.header.timestampMs >= audio.back().timestampMs + kAudioSeekSpacingMs)
        audio.push_back({tag.header.timestampMs, int64_t(tag.offset)});
    }
  }
  return sawVideo ? video : audio;
}

} // namespace flvlib
