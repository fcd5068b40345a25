#include "FlvKeyframes.h"

#include "FlvAmf0.h"
#include "FlvTags.h"

#include <cmath>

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

std::vector<KeyframeEntry> ParseMetaKeyframes(std::span<const uint8_t> scriptPayload) {
  const Amf0Result r = ParseAmf0(scriptPayload);
  if (r.values.size() < 2 || r.values[0].text != "onMetaData")
    return {};
  const Amf0Value *index = r.values[1].find("keyframes");
  if (!index)
    return {};
  const Amf0Value *times = index->find("times");
  const Amf0Value *positions = index->find("filepositions");
  if (!times || !positions || times->type != Amf0Type::StrictArray ||
      positions->type != Amf0Type::StrictArray)
    return {};
  std::vector<KeyframeEntry> out;
  const size_t n = std::min(times->items.size(), positions->items.size());
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Amf0Value &t = times->items[i];
    const Amf0Value &p = positions->items[i];
    if (t.type != Amf0Type::Number || p.type != Amf0Type::Number || !std::isfinite(t.number) ||
        !std::isfinite(p.number) || t.number < 0 || p.number < 0 || p.number > 9e15)
      continue;
    const KeyframeEntry e{int64_t(std::llround(t.number * 1000.0)), int64_t(p.number)};
    if (!out.empty() &&
        (e.timestampMs < out.back().timestampMs || e.position <= out.back().position))
      continue;
    out.push_back(e);
  }
  return out;
}

} // namespace flvlib
