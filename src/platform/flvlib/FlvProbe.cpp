#include "FlvProbe.h"

#include "FlvBody.h"
#include "FlvCodecs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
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

// A codec as the record holds it: the legacy id, or the FourCC of an
// enhanced tag.
uint32_t CodecValue(const TagBody &b) {
  return b.codec.fourCc ? b.codec.fourCc : b.codec.legacy;
}

struct VideoState {
  bool seen = false;
  uint32_t codec = 0;
  bool sizeKnown = false;
  int width = 0, height = 0;
  int attempts = 0;
  StreamStats pictures;
  bool sizeDone() const { return sizeKnown || attempts >= kMaxHeaderAttempts; }
};

struct AudioState {
  bool seen = false;
  uint32_t format = 0;
  bool paramsKnown = false; // from flags only, until complete
  AudioParams params;
  int attempts = 0;
  StreamStats frames;
  bool paramsDone() const {
    return (paramsKnown && params.complete) || attempts >= kMaxHeaderAttempts;
  }
};

// The size and sound parameters the codec's own headers give, for a tag
// whose body is b (head: the first bytes of its payload).
std::optional<Size> StreamSize(Bytes head, const TagBody &b) {
  const Bytes data = head.subspan(std::min(b.offset, head.size()));
  if (!b.enhanced && b.codec.legacy != kVideoHevc) {
    if (auto v = ParseVideoTag(head); v && v->hasSize)
      return Size{v->width, v->height};
    return std::nullopt;
  }
  const uint32_t c = CodecValue(b);
  if (b.kind == BodyKind::Config) {
    if (c == kFourCcAvc)
      return ParseAvcConfig(data);
    if (c == kFourCcHevc || c == kVideoHevc)
      return ParseHevcConfig(data);
    if (c == kFourCcAv1)
      return ParseAv1Config(data);
  } else if (b.kind == BodyKind::Frame && c == kFourCcVp9 && b.frameType == kFrameKey) {
    return ParseVp9KeyFrame(data);
  }
  return std::nullopt;
}

std::optional<AudioParams> StreamSound(Bytes head, const TagBody &b) {
  if (!b.enhanced)
    return ParseAudioTag(head);
  const Bytes data = head.subspan(std::min(b.offset, head.size()));
  AudioParams a;
  a.format = kSoundExHeader;
  a.sampleSize = 16;
  std::optional<SoundConfig> c;
  const uint32_t cc = b.codec.fourCc;
  if (b.kind == BodyKind::Config) {
    if (cc == kFourCcOpus)
      c = ParseOpusHead(data);
    else if (cc == kFourCcFlac)
      c = ParseFlacStreamInfo(data);
    else if (cc == kFourCcAac)
      if (auto asc = ParseAudioSpecificConfig(data))
        c = SoundConfig{asc->sampleRate, asc->channels, 16};
  } else if (b.kind == BodyKind::Frame) {
    if (cc == kFourCcAc3 || cc == kFourCcEac3) {
      if (auto f = ParseAc3Frame(data))
        c = f->sound;
    } else if (cc == kFourCcMp3) {
      if (auto f = ParseMp3FrameHeader(data))
        c = SoundConfig{f->sampleRate, f->channels, 16};
    }
  }
  if (!c)
    return std::nullopt;
  a.sampleRate = c->sampleRate;
  a.channels = c->channels;
  if (c->sampleSize > 0)
    a.sampleSize = c->sampleSize;
  a.complete = true;
  return a;
}

// Sound formats whose rate the format fixes, whatever flags or metadata say.
int FixedRate(uint32_t format) {
  switch (format) {
  case kSoundAlaw:
  case kSoundMulaw:
  case kSoundNelly8k:
  case kSoundMp3_8k:
    return 8000;
  case kSoundNelly16k:
  case kSoundSpeex:
    return 16000;
  default:
    return 0;
  }
}

// The metadata's audiosamplerate as writers put it: 5500, 11000, 22000 and
// 44000 are the codes of the flags' four rates, not rates.
int32_t MetaRate(int32_t v) {
  switch (v) {
  case 5500:
    return 5512;
  case 11000:
    return 11025;
  case 22000:
    return 22050;
  case 44000:
    return 44100;
  default:
    return v;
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
    scannedAll_ = r.scannedAll;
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
        src_.peek(tag.dataOffset, std::min<size_t>(tag.available, decode ? kHeadBytes : 24));
    if (head.empty())
      return;
    if (h.type == kTagVideo) {
      const TagBody b = ParseVideoBody(head, -1, true);
      // A legacy tag names its codec in its first byte, whatever follows.
      if (!video_.seen && (!b.enhanced || b.codec.fourCc)) {
        video_.seen = true;
        video_.codec = CodecValue(b);
      }
      if (b.kind == BodyKind::Invalid || b.kind == BodyKind::Skip)
        return;
      if (!h.filtered && !video_.sizeDone() && CodecValue(b) == video_.codec) {
        ++video_.attempts;
        if (auto size = StreamSize(head, b)) {
          video_.sizeKnown = true;
          video_.width = size->width;
          video_.height = size->height;
        }
      }
      if (h.filtered || b.kind == BodyKind::Frame)
        video_.pictures.add(h.timestampMs, h.dataSize > b.offset ? h.dataSize - b.offset : 0);
    } else if (h.type == kTagAudio) {
      const TagBody b = ParseAudioBody(head, -1, true);
      // A legacy tag names its codec in its first byte, whatever follows.
      if (!audio_.seen && (!b.enhanced || b.codec.fourCc)) {
        audio_.seen = true;
        audio_.format = CodecValue(b);
      }
      if (b.kind == BodyKind::Invalid || b.kind == BodyKind::Skip)
        return;
      if (!h.filtered && !audio_.paramsDone() && CodecValue(b) == audio_.format) {
        ++audio_.attempts;
        if (auto a = StreamSound(head, b); a && (a->complete || !audio_.paramsKnown)) {
          audio_.params = *a;
          audio_.paramsKnown = true;
        }
      }
      if (h.filtered || b.kind == BodyKind::Frame)
        audio_.frames.add(h.timestampMs, h.dataSize > b.offset ? h.dataSize - b.offset : 0);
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
  // Codecs whose figures only their own headers tell right: the metadata of
  // AAC copies the flags (always 44 kHz stereo), screen video's the size the
  // recorder was asked for, and the enhanced codecs have no flags at all.
  bool videoNeedsItsHeaders() const {
    int32_t id = 0;
    const uint32_t c = video_.seen                        ? video_.codec
                       : AsInt(meta_.videoCodecId, 1, id) ? uint32_t(id)
                                                          : 0;
    return c == kVideoScreen || c == kVideoScreen2 || c == kVideoHevc || c > 0xFF;
  }
  bool audioNeedsItsHeaders() const {
    int32_t id = 0;
    const uint32_t c = audio_.seen                        ? audio_.format
                       : AsInt(meta_.audioCodecId, 1, id) ? uint32_t(id)
                                                          : 0;
    return c == kSoundAac || c == kSoundExHeader || c > 0xFF;
  }

  bool missing() const {
    if (!Positive(meta_.duration))
      return true;
    int32_t id;
    if (hasVideo()) {
      if (!AsInt(meta_.videoCodecId, 1, id) && !video_.seen)
        return true;
      if (!(UsableInt(meta_.width) && UsableInt(meta_.height)) && !video_.sizeDone())
        return true;
      if (videoNeedsItsHeaders() && !video_.sizeDone())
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
      if (audioNeedsItsHeaders() && !audio_.paramsDone())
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
    // The metadata's id as it stands, unless the tags are enhanced: their
    // FourCC is the codec's only name.
    if (video_.seen && video_.codec > 0xFF)
      rec.VideoCodecId = int32_t(video_.codec);
    else if (AsInt(meta_.videoCodecId, 1, v))
      rec.VideoCodecId = v;
    else if (video_.seen)
      rec.VideoCodecId = int32_t(video_.codec);
    else if (!hasVideo() || scannedAll_)
      rec.VideoCodecId = kNoStream;
    rec.Width = MetaOr(meta_.width, 1, video_.width);
    rec.Height = MetaOr(meta_.height, 1, video_.height);
    if (video_.sizeKnown && (videoNeedsItsHeaders() || rec.Width == 0 || rec.Height == 0)) {
      rec.Width = video_.width;
      rec.Height = video_.height;
    }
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

    if (audio_.seen && audio_.format > 0xFF)
      rec.AudioCodecId = int32_t(audio_.format);
    else if (AsInt(meta_.audioCodecId, 1, v))
      rec.AudioCodecId = v;
    else if (audio_.seen)
      rec.AudioCodecId = int32_t(audio_.format);
    else if (!hasAudio() || scannedAll_)
      rec.AudioCodecId = kNoStream;
    const AudioParams a = audio_.paramsKnown ? audio_.params : AudioParams{};
    rec.AudioSampleRate = MetaRate(MetaOr(meta_.audioSampleRate, 1, a.sampleRate));
    rec.AudioSampleSize = MetaOr(meta_.audioSampleSize, 1, a.sampleSize);
    if (meta_.stereoPresent)
      rec.AudioChannels = meta_.stereo ? 2 : 1;
    else
      rec.AudioChannels = uint8_t(std::clamp(a.channels, 0, 255));
    // The stream's own figures where the flags (and metadata copied from
    // them) cannot say them.
    const bool ownHeader = audio_.paramsKnown && a.complete && audioNeedsItsHeaders();
    if (ownHeader) {
      rec.AudioSampleRate = a.sampleRate;
      if (a.channels > 0)
        rec.AudioChannels = uint8_t(std::clamp(a.channels, 0, 255));
      rec.AudioSampleSize = a.sampleSize;
    } else if (const int fixed = FixedRate(uint32_t(rec.AudioCodecId)); fixed > 0) {
      rec.AudioSampleRate = fixed;
    }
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
  bool scannedAll_ = false;
};

} // namespace

ProbeResult ProbeFlv(ByteSource &src) {
  const auto header = ParseFileHeader(src.peek(0, kFileHeaderSize));
  if (!header)
    return {};
  return Prober(src, *header).run();
}

std::string ForeignContainerName(std::span<const uint8_t> h) {
  auto at = [&](size_t off, const char *sig) {
    const size_t n = std::char_traits<char>::length(sig);
    return h.size() >= off + n && std::equal(sig, sig + n, h.begin() + ptrdiff_t(off),
                                             [](char a, uint8_t b) { return uint8_t(a) == b; });
  };
  if (at(4, "ftyp") || at(4, "moov") || at(4, "mdat") || at(4, "free") || at(4, "wide"))
    return "MP4";
  if (h.size() >= 4 && h[0] == 0x1A && h[1] == 0x45 && h[2] == 0xDF && h[3] == 0xA3) {
    // EBML: the document type tells WebM from Matroska.
    for (size_t i = 4; i + 4 <= h.size(); ++i)
      if (at(i, "webm"))
        return "WebM";
    return "Matroska";
  }
  if (at(0, "RIFF") && at(8, "AVI "))
    return "AVI";
  if (at(0, "OggS"))
    return "Ogg";
  if (h.size() >= 16 && h[0] == 0x30 && h[1] == 0x26 && h[2] == 0xB2 && h[3] == 0x75 &&
      h[4] == 0x8E && h[5] == 0x66 && h[6] == 0xCF && h[7] == 0x11)
    return "ASF";
  if (h.size() >= 4 && h[0] == 0 && h[1] == 0 && h[2] == 1 && h[3] == 0xBA)
    return "MPEG-PS";
  if (h.size() >= 1 && h[0] == 0x47) // one packet's sync byte is all 64 bytes hold
    return "MPEG-TS";
  return {};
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
