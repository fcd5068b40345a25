#include "FlvProbe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace flvlib {

namespace {

// Bytes of a payload's start that the codec headers need; an SPS with all its
// options stays well inside.
constexpr size_t kHeadBytes = 1024;
// Tags of one stream looked at for its size or sound parameters before the
// reader gives up on them (a stream whose headers it cannot decode).
constexpr int kMaxHeaderAttempts = 32;

struct StreamStats {
  uint64_t count = 0;
  int64_t first = 0;
  int64_t last = 0;
  int64_t maxTs = 0;
  uint64_t payloadBytes = 0;

  void add(int64_t ts, uint64_t bytes) {
    if (count == 0)
      first = ts;
    last = ts;
    maxTs = std::max(maxTs, ts);
    ++count;
    payloadBytes += bytes;
  }
  // The time the stream's last frame ends, counting that frame as long as the
  // average one.
  int64_t end() const {
    int64_t stop = last >= first ? last : maxTs;
    if (count > 1 && stop > first)
      stop += (stop - first) / int64_t(count - 1);
    return stop;
  }
};

bool Positive(const MetaData::Number &n) {
  return n.present && std::isfinite(n.value) && n.value > 0;
}

// A metadata number the record can hold as a 32-bit integer, or nothing.
bool AsInt(const MetaData::Number &n, double scale, int32_t &out) {
  if (!n.present || !std::isfinite(n.value))
    return false;
  const double v = std::round(n.value * scale);
  if (v < 0 || v > double(std::numeric_limits<int32_t>::max()))
    return false;
  out = int32_t(v);
  return true;
}

// A metadata number that gives a positive record integer.
bool UsableInt(const MetaData::Number &n, double scale = 1) {
  int32_t v;
  return Positive(n) && AsInt(n, scale, v) && v > 0;
}

// The metadata's value when it is usable, else what the tags said.
int32_t MetaOr(const MetaData::Number &n, double scale, int32_t fromTags) {
  int32_t v;
  return UsableInt(n, scale) && AsInt(n, scale, v) ? v : fromTags;
}

int32_t ClampInt(double v) {
  if (!std::isfinite(v) || v <= 0)
    return 0;
  return v >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                          : int32_t(std::lround(v));
}

struct VideoState {
  bool seen = false;
  uint8_t codec = 0;
  bool sizeKnown = false;
  int width = 0, height = 0;
  int attempts = 0;
  StreamStats pictures;
  bool sizeDone() const { return sizeKnown || attempts >= kMaxHeaderAttempts; }
};

struct AudioState {
  bool seen = false;
  uint8_t format = 0;
  bool paramsKnown = false; // from flags only, until complete
  AudioParams params;
  int attempts = 0;
  StreamStats frames;
  bool paramsDone() const {
    return (paramsKnown && params.complete) || attempts >= kMaxHeaderAttempts;
  }
};

size_t HeaderBytes(uint8_t type, uint8_t first) {
  if (type == kTagAudio)
    return (first >> 4) == kSoundAac ? 2 : 1;
  switch (first & 0x0F) {
  case kVideoAvc:
    return 5;
  case kVideoVp6:
    return 2;
  case kVideoVp6Alpha:
    return 5;
  default:
    return 1;
  }
}

class Prober {
public:
  Prober(ByteSource &src, const FileHeader &h) : src_(src), header_(h) {}

  ProbeResult run() {
    ProbeResult r;
    r.ok = true;
    TagCursor cursor(src_, header_);
    TagRef tag;
    bool stoppedEarly = false;
    while (cursor.next(tag)) {
      ++r.tagsRead;
      take(tag);
      if (!missing()) {
        stoppedEarly = true;
        break;
      }
    }
    r.scannedAll = !stoppedEarly;
    r.tagError = cursor.error();
    r.resyncs = cursor.resyncs();
    r.metaDataFound = meta_.found;
    r.metaDataError = metaError_;
    fill(r.info);
    return r;
  }

private:
  void take(const TagRef &tag) {
    const auto &h = tag.header;
    if (h.type == kTagScript) {
      if (!meta_.found && !h.filtered)
        script(tag);
      return;
    }
    if (tag.available == 0) // an empty tag says nothing
      return;
    // Once a stream's headers are known, its tags need only their first two
    // bytes (what kind of frame it is).
    const bool decode = (h.type == kTagVideo && !video_.sizeDone()) ||
                        (h.type == kTagAudio && !audio_.paramsDone());
    const auto head =
        src_.peek(tag.dataOffset, std::min<size_t>(tag.available, decode ? kHeadBytes : 2));
    if (head.empty())
      return;
    const uint64_t bytes =
        h.dataSize > HeaderBytes(h.type, head[0]) ? h.dataSize - HeaderBytes(h.type, head[0]) : 0;
    if (h.type == kTagVideo) {
      if (!video_.seen) {
        video_.seen = true;
        video_.codec = head[0] & 0x0F;
      }
      if (!h.filtered && !video_.sizeDone() && (head[0] & 0x0F) == video_.codec) {
        ++video_.attempts;
        if (auto v = ParseVideoTag(head); v && v->hasSize) {
          video_.sizeKnown = true;
          video_.width = v->width;
          video_.height = v->height;
        }
      }
      if (h.filtered || IsVideoPicture(head))
        video_.pictures.add(h.timestampMs, bytes);
    } else if (h.type == kTagAudio) {
      if (!audio_.seen) {
        audio_.seen = true;
        audio_.format = head[0] >> 4;
      }
      if (!h.filtered && !audio_.paramsDone() && (head[0] >> 4) == audio_.format) {
        ++audio_.attempts;
        if (auto a = ParseAudioTag(head); a && (a->complete || !audio_.paramsKnown)) {
          audio_.params = *a;
          audio_.paramsKnown = true;
        }
      }
      if (h.filtered || IsAudioFrame(head))
        audio_.frames.add(h.timestampMs, bytes);
    }
  }

  void script(const TagRef &tag) {
    const size_t n = std::min<size_t>(tag.available, kMaxScriptPayload);
    MetaData m;
    if (n <= src_.maxPeek()) {
      m = ParseOnMetaData(src_.peek(tag.dataOffset, n));
    } else {
      std::vector<uint8_t> buf(n);
      buf.resize(src_.read(tag.dataOffset, buf.data(), n));
      m = ParseOnMetaData(buf);
    }
    if (m.found) {
      meta_ = m;
      metaError_ = m.error;
    }
  }

  bool hasVideo() const {
    return video_.seen || (header_.flags & kFlagVideo) || meta_.videoCodecId.present ||
           Positive(meta_.width);
  }
  bool hasAudio() const {
    return audio_.seen || (header_.flags & kFlagAudio) || meta_.audioCodecId.present;
  }

  // Whether a value of the record is still unknown. Duration, frame rate and
  // data rates can only come from all the tags; the rest from the first ones.
  bool missing() const {
    if (!Positive(meta_.duration))
      return true;
    int32_t id;
    if (hasVideo()) {
      if (!AsInt(meta_.videoCodecId, 1, id) && !video_.seen)
        return true;
      if (!(UsableInt(meta_.width) && UsableInt(meta_.height)) && !video_.sizeDone())
        return true;
      if (!Positive(meta_.frameRate) || !UsableInt(meta_.videoDataRate, 1000))
        return true;
    }
    if (hasAudio()) {
      if (!AsInt(meta_.audioCodecId, 1, id) && !audio_.seen)
        return true;
      const bool paramsFromMeta = UsableInt(meta_.audioSampleRate) &&
                                  UsableInt(meta_.audioSampleSize) && meta_.stereoPresent;
      if (!paramsFromMeta && !audio_.paramsDone())
        return true;
      if (!UsableInt(meta_.audioDataRate, 1000))
        return true;
    }
    return false;
  }

  void fill(TFLVInfoRec &rec) const {
    rec = TFLVInfoRec{};
    rec.Version = header_.version;

    int64_t start = std::numeric_limits<int64_t>::max(), end = 0;
    for (const StreamStats *s : {&video_.pictures, &audio_.frames}) {
      if (s->count == 0)
        continue;
      start = std::min(start, s->first);
      end = std::max(end, s->end());
    }
    const double scanned = end > start ? double(end - start) / 1000.0 : 0.0;
    rec.Duration = Positive(meta_.duration) ? meta_.duration.value : scanned;

    int32_t v = 0;
    rec.VideoCodecId = AsInt(meta_.videoCodecId, 1, v) ? v : video_.seen ? video_.codec : 0;
    rec.Width = MetaOr(meta_.width, 1, video_.width);
    rec.Height = MetaOr(meta_.height, 1, video_.height);
    if (Positive(meta_.frameRate)) {
      rec.FrameRate = meta_.frameRate.value;
    } else {
      const auto &p = video_.pictures;
      if (p.count > 1 && p.last > p.first)
        rec.FrameRate = double(p.count - 1) * 1000.0 / double(p.last - p.first);
    }
    const auto rate = [&](const StreamStats &s) {
      return rec.Duration > 0 ? ClampInt(double(s.payloadBytes) * 8.0 / rec.Duration) : 0;
    };
    rec.VideoDataRate = MetaOr(meta_.videoDataRate, 1000, rate(video_.pictures));

    rec.AudioCodecId = AsInt(meta_.audioCodecId, 1, v) ? v : audio_.seen ? audio_.format : 0;
    const AudioParams a = audio_.paramsKnown ? audio_.params : AudioParams{};
    rec.AudioSampleRate = MetaOr(meta_.audioSampleRate, 1, a.sampleRate);
    rec.AudioSampleSize = MetaOr(meta_.audioSampleSize, 1, a.sampleSize);
    if (meta_.stereoPresent)
      rec.AudioChannels = meta_.stereo ? 2 : 1;
    else
      rec.AudioChannels = uint8_t(std::clamp(a.channels, 0, 255));
    rec.AudioDataRate = MetaOr(meta_.audioDataRate, 1000, rate(audio_.frames));
    if (meta_.audioDelay.present && std::isfinite(meta_.audioDelay.value))
      rec.AudioDelay = meta_.audioDelay.value;
  }

  ByteSource &src_;
  FileHeader header_;
  MetaData meta_;
  Amf0Error metaError_ = Amf0Error::None;
  VideoState video_;
  AudioState audio_;
};

} // namespace

ProbeResult ProbeFlv(ByteSource &src) {
  const auto header = ParseFileHeader(src.peek(0, kFileHeaderSize));
  if (!header)
    return {};
  return Prober(src, *header).run();
}

ProbeResult ProbeFlvBytes(std::span<const uint8_t> data) {
  MemorySource src(data);
  return ProbeFlv(src);
}

} // namespace flvlib

extern "C" int GetFLVInfoFromFile(const char *path, TFLVInfoRec *rec) {
  if (!rec)
    return 0;
  auto src = flvlib::FileSource::open(path);
  if (!src)
    return 0;
  const auto r = flvlib::ProbeFlv(*src);
  if (!r.ok)
    return 0;
  *rec = r.info;
  return 1;
}
