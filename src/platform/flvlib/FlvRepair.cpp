#include "FlvRepair.h"

#include "FlvAmf0.h"
#include "FlvFormat.h"
#include "FlvTags.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace flvlib {

namespace {

// How much of a tag's payload is looked at to learn the codec's parameters.
constexpr size_t kHeadBytes = 4096;
// Bytes copied per read of the source.
constexpr size_t kCopyChunk = 64 * 1024;
// A guess at one picture's time when the file gives none (25 per second).
constexpr int64_t kDefaultStepMs = 40;

constexpr std::string_view kOnMetaData = "onMetaData";

bool IsOnMetaData(Bytes payload) {
  return payload.size() >= 3 + kOnMetaData.size() && payload[0] == uint8_t(Amf0Type::String) &&
         ReadU16(payload.data() + 1) == kOnMetaData.size() &&
         std::memcmp(payload.data() + 3, kOnMetaData.data(), kOnMetaData.size()) == 0;
}

// Time stamps as the copy writes them. Within one stream they are decoding
// times and never go back, so a step back there is two recordings joined or a
// reconnect, and a jump of minutes is no pause a recorder makes: both are
// closed up, the rest of the file moved as one so sound and picture stay
// together. The same sequence in gives the same sequence out, so both passes
// agree without keeping a table.
class TimestampFixer {
public:
  int64_t next(uint8_t type, int64_t in) {
    int64_t out = in + offset_;
    Last &own = type == kTagVideo ? video_ : type == kTagAudio ? audio_ : other_;
    if (have_ && ((own.have && out < own.ts) || out > last_ + kMaxForwardJumpMs)) {
      const int64_t step = videoStep_ > 0 ? videoStep_ : kDefaultStepMs;
      offset_ = last_ + step - in;
      out = last_ + step;
      ++jumps_;
    }
    if (type == kTagVideo && own.have && out > own.ts)
      videoStep_ = std::min<int64_t>(out - own.ts, 1000);
    own = {out, true};
    last_ = have_ ? std::max(last_, out) : out;
    have_ = true;
    return out;
  }
  unsigned jumps() const { return jumps_; }

private:
  struct Last {
    int64_t ts = 0;
    bool have = false;
  };
  Last video_, audio_, other_;
  int64_t offset_ = 0;
  int64_t last_ = 0;
  bool have_ = false;
  int64_t videoStep_ = 0;
  unsigned jumps_ = 0;
};

// Which tags the copy keeps: every whole one but the old metadata, which the
// new one replaces.
bool Keep(ByteSource &src, const TagRef &tag) {
  if (tag.available < tag.header.dataSize)
    return false;
  if (tag.header.type != kTagScript)
    return true;
  const auto head = src.peek(tag.dataOffset, std::min<size_t>(tag.available, 16));
  return !IsOnMetaData(head);
}

// What the first pass learns.
struct Survey {
  bool video = false, audio = false;
  uint8_t videoCodec = 0, audioFormat = 0;
  bool sizeKnown = false;
  int width = 0, height = 0;
  bool audioKnown = false;
  AudioParams audioParams;
  uint64_t pictures = 0;
  int64_t firstPicture = 0, lastPicture = 0;
  // Each kind's tags with their headers, as tools that check metadata count them.
  uint64_t videoBytes = 0, audioBytes = 0, scriptBytes = 0;
  // What the codecs take, without the tags' own codec headers: the data rates.
  uint64_t videoData = 0, audioData = 0;
  int64_t lastTimestamp = 0;
  // Key frames: time, and the tag's offset from the start of the copy's body.
  std::vector<int64_t> keyTimes;
  std::vector<uint64_t> keyOffsets;
  uint64_t bodySize = 0;
  uint64_t tags = 0;
  bool tailCut = false;
};

class AmfWriter {
public:
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v >> 16));
    u16(uint16_t(v));
  }
  void name(std::string_view s) {
    u16(uint16_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void number(double d) {
    u8(uint8_t(Amf0Type::Number));
    const auto bits = std::bit_cast<uint64_t>(d);
    u32(uint32_t(bits >> 32));
    u32(uint32_t(bits));
  }
  void boolean(bool b) {
    u8(uint8_t(Amf0Type::Boolean));
    u8(b ? 1 : 0);
  }
  void string(std::string_view s) {
    u8(uint8_t(Amf0Type::String));
    name(s);
  }
  void end() {
    u16(0);
    u8(uint8_t(Amf0Type::ObjectEnd));
  }
};

double Seconds(int64_t ms) {
  return double(ms) / 1000.0;
}

// Data rates in the metadata are in kilobits of 1024 bits.
double Kbps(uint64_t bytes, double seconds) {
  return seconds > 0 ? double(bytes) * 8 / 1024 / seconds : 0;
}

// To the end of the last picture: its time and one picture's length.
double DurationSec(const Survey &s) {
  const int64_t step =
      s.pictures > 1
          ? std::max<int64_t>(1, (s.lastPicture - s.firstPicture) / int64_t(s.pictures - 1))
          : 0;
  return Seconds(s.lastTimestamp + step);
}

// The metadata's payload. Every number is eight bytes, so its size depends
// only on which fields are there and how many key frames, not on their values:
// the file positions can be filled in after the size is known.
std::vector<uint8_t> MetaPayload(const Survey &s, uint64_t bodyStart, uint64_t fileSize,
                                 uint64_t metaSize) {
  AmfWriter w;
  w.string(kOnMetaData);
  w.u8(uint8_t(Amf0Type::EcmaArray));
  const size_t countAt = w.bytes.size();
  w.u32(0);
  uint32_t count = 0;
  auto field = [&](std::string_view n) {
    w.name(n);
    ++count;
  };
  const double duration = DurationSec(s);
  field("duration"), w.number(duration);
  field("filesize"), w.number(double(fileSize));
  field("hasVideo"), w.boolean(s.video);
  field("hasAudio"), w.boolean(s.audio);
  field("hasMetadata"), w.boolean(true);
  field("hasKeyframes"), w.boolean(!s.keyTimes.empty());
  field("canSeekToEnd"), w.boolean(!s.keyTimes.empty() && s.keyTimes.back() == s.lastPicture);
  field("datasize"), w.number(double(metaSize + s.scriptBytes));
  if (s.video) {
    field("videocodecid"), w.number(s.videoCodec);
    if (s.sizeKnown) {
      field("width"), w.number(s.width);
      field("height"), w.number(s.height);
    }
    if (s.pictures > 1 && s.lastPicture > s.firstPicture) {
      field("framerate");
      w.number(double(s.pictures - 1) * 1000.0 / double(s.lastPicture - s.firstPicture));
    }
    field("videosize"), w.number(double(s.videoBytes));
    field("videodatarate"), w.number(Kbps(s.videoData, duration));
  }
  if (s.audio) {
    field("audiocodecid"), w.number(s.audioFormat);
    if (s.audioKnown) {
      field("audiosamplerate"), w.number(s.audioParams.sampleRate);
      field("audiosamplesize"), w.number(s.audioParams.sampleSize);
      field("stereo"), w.boolean(s.audioParams.channels > 1);
    }
    field("audiosize"), w.number(double(s.audioBytes));
    field("audiodatarate"), w.number(Kbps(s.audioData, duration));
  }
  field("lasttimestamp"), w.number(Seconds(s.lastTimestamp));
  if (!s.keyTimes.empty()) {
    field("lastkeyframetimestamp"), w.number(Seconds(s.keyTimes.back()));
    field("lastkeyframelocation"), w.number(double(bodyStart + s.keyOffsets.back()));
    field("keyframes");
    w.u8(uint8_t(Amf0Type::Object));
    w.name("times");
    w.u8(uint8_t(Amf0Type::StrictArray));
    w.u32(uint32_t(s.keyTimes.size()));
    for (int64_t t : s.keyTimes)
      w.number(Seconds(t));
    w.name("filepositions");
    w.u8(uint8_t(Amf0Type::StrictArray));
    w.u32(uint32_t(s.keyOffsets.size()));
    for (uint64_t o : s.keyOffsets)
      w.number(double(bodyStart + o));
    w.end();
  }
  field("metadatacreator"), w.string("Orlan View");
  w.end();
  for (int i = 0; i < 4; ++i)
    w.bytes[countAt + i] = uint8_t(count >> (24 - 8 * i));
  return std::move(w.bytes);
}

void PutTagHeader(uint8_t *p, uint8_t typeByte, uint32_t size, int64_t ts) {
  const auto t = uint32_t(std::max<int64_t>(ts, 0));
  p[0] = typeByte;
  p[1] = uint8_t(size >> 16), p[2] = uint8_t(size >> 8), p[3] = uint8_t(size);
  p[4] = uint8_t(t >> 16), p[5] = uint8_t(t >> 8), p[6] = uint8_t(t), p[7] = uint8_t(t >> 24);
  p[8] = p[9] = p[10] = 0;
}

void PutU32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

} // namespace

RepairResult WriteRepairedFlv(ByteSource &src, const ByteSink &out,
                              const std::function<void(uint64_t, uint64_t)> &progress) {
  RepairResult r;
  const auto header = ParseFileHeader(src.peek(0, kFileHeaderSize));
  if (!header) {
    r.error = "not a Flash Video file";
    return r;
  }
  const uint64_t total = src.size() * 2;
  uint64_t nextReport = 0;
  auto report = [&](uint64_t done) {
    if (progress && done >= nextReport) {
      progress(done, total);
      nextReport = done + (4u << 20);
    }
  };

  // First pass: what the metadata says and where every kept tag will go.
  Survey s;
  {
    TimestampFixer fix;
    TagCursor cursor(src, *header);
    TagRef tag;
    while (cursor.next(tag)) {
      report(tag.offset);
      if (!Keep(src, tag)) {
        s.tailCut = s.tailCut || tag.available < tag.header.dataSize;
        continue;
      }
      const auto &h = tag.header;
      const int64_t ts = fix.next(h.type, h.timestampMs);
      s.lastTimestamp = std::max(s.lastTimestamp, ts);
      const auto head = src.peek(tag.dataOffset, std::min<size_t>(tag.available, kHeadBytes));
      if (h.type == kTagVideo && !head.empty()) {
        if (!s.video)
          s.videoCodec = head[0] & 0x0F;
        s.video = true;
        s.videoBytes += kTagHeaderSize + h.dataSize;
        s.videoData +=
            h.dataSize - std::min<uint32_t>(h.dataSize, (head[0] & 0x0F) == kVideoAvc ? 5 : 1);
        if (!h.filtered && !s.sizeKnown && (head[0] & 0x0F) == s.videoCodec)
          if (auto v = ParseVideoTag(head); v && v->hasSize)
            s.sizeKnown = true, s.width = v->width, s.height = v->height;
        if (h.filtered || IsVideoPicture(head)) {
          if (s.pictures++ == 0)
            s.firstPicture = ts;
          s.lastPicture = ts;
          if ((head[0] >> 4) == kFrameKey && !h.filtered) {
            s.keyTimes.push_back(ts);
            s.keyOffsets.push_back(s.bodySize);
          }
        }
      } else if (h.type == kTagAudio && !head.empty()) {
        if (!s.audio)
          s.audioFormat = head[0] >> 4;
        s.audio = true;
        s.audioBytes += kTagHeaderSize + h.dataSize;
        s.audioData +=
            h.dataSize - std::min<uint32_t>(h.dataSize, (head[0] >> 4) == kSoundAac ? 2 : 1);
        if (!h.filtered && (!s.audioKnown || !s.audioParams.complete) &&
            (head[0] >> 4) == s.audioFormat)
          if (auto a = ParseAudioTag(head); a && (a->complete || !s.audioKnown))
            s.audioParams = *a, s.audioKnown = true;
      }
      if (h.type == kTagScript)
        s.scriptBytes += kTagHeaderSize + h.dataSize;
      s.bodySize += kTagHeaderSize + h.dataSize + kPrevTagSizeSize;
      ++s.tags;
    }
    s.tailCut = s.tailCut || cursor.error() == TagError::Truncated;
    r.resyncs = cursor.resyncs();
    r.timestampJumps = fix.jumps();
  }
  if (s.tags == 0) {
    r.error = "no whole tag to copy";
    return r;
  }

  // The copy: header, metadata, then the tags.
  const uint64_t metaStart = kFileHeaderSize + kPrevTagSizeSize;
  const size_t metaSize = MetaPayload(s, 0, 0, 0).size();
  const uint64_t bodyStart = metaStart + kTagHeaderSize + metaSize + kPrevTagSizeSize;
  const uint64_t fileSize = bodyStart + s.bodySize;
  const auto meta = MetaPayload(s, bodyStart, fileSize, kTagHeaderSize + metaSize);

  auto put = [&](const uint8_t *p, size_t n) {
    if (!out(p, n))
      return false;
    r.bytesWritten += n;
    return true;
  };
  const char *diskError = "the copy could not be written";
  uint8_t head[kFileHeaderSize + kPrevTagSizeSize] = {'F', 'L', 'V', 1, 0, 0, 0, 0, 9, 0, 0, 0, 0};
  head[4] = uint8_t((s.audio ? kFlagAudio : 0) | (s.video ? kFlagVideo : 0));
  uint8_t tagHead[kTagHeaderSize];
  uint8_t prev[kPrevTagSizeSize];
  PutTagHeader(tagHead, kTagScript, uint32_t(meta.size()), 0);
  PutU32(prev, uint32_t(kTagHeaderSize + meta.size()));
  if (!put(head, sizeof head) || !put(tagHead, sizeof tagHead) || !put(meta.data(), meta.size()) ||
      !put(prev, sizeof prev)) {
    r.error = diskError;
    return r;
  }

  TimestampFixer fix;
  TagCursor cursor(src, *header);
  TagRef tag;
  std::vector<uint8_t> buf(kCopyChunk);
  while (cursor.next(tag)) {
    report(src.size() + tag.offset);
    if (!Keep(src, tag))
      continue;
    const auto &h = tag.header;
    const int64_t ts = fix.next(h.type, h.timestampMs);
    const auto first = src.peek(tag.offset, 1);
    const uint8_t typeByte = first.empty() ? h.type : uint8_t(first[0] & 0x3F);
    PutTagHeader(tagHead, typeByte, h.dataSize, ts);
    if (!put(tagHead, sizeof tagHead)) {
      r.error = diskError;
      return r;
    }
    for (uint64_t done = 0; done < h.dataSize;) {
      const size_t n = size_t(std::min<uint64_t>(kCopyChunk, h.dataSize - done));
      if (src.read(tag.dataOffset + done, buf.data(), n) != n) {
        r.error = "the source changed while it was copied";
        return r;
      }
      if (!put(buf.data(), n)) {
        r.error = diskError;
        return r;
      }
      done += n;
    }
    PutU32(prev, kTagHeaderSize + h.dataSize);
    if (!put(prev, sizeof prev)) {
      r.error = diskError;
      return r;
    }
    ++r.tagsCopied;
  }
  if (r.tagsCopied != s.tags || r.bytesWritten != fileSize) {
    r.error = "the source changed while it was copied";
    return r;
  }
  if (progress)
    progress(total, total);
  r.ok = true;
  r.keyframes = s.keyTimes.size();
  r.tailCut = s.tailCut;
  r.durationSec = DurationSec(s);
  return r;
}

} // namespace flvlib
