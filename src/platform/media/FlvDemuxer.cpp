#include "FlvDemuxer.h"

#include "FfmpegLibs.h"
#include "FlvAmf0.h"
#include "FlvCodecs.h"
#include "FlvIndex.h"
#include "MediaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

using flvlib::BodyKind;
using flvlib::Bytes;
using flvlib::CodecKey;
using flvlib::TagBody;

namespace {

// Opening reads tags until every stream's parameters are known, or until
// one of these is reached: a stream the header announces may never come.
constexpr int kOpenMaxTags = 400;
constexpr int64_t kOpenMaxBytes = 2 << 20;
constexpr int64_t kOpenMaxMediaMs = 1500;
// How much media (milliseconds) a stream the header does not announce gets.
constexpr int64_t kOpenUnannouncedMs = 300;
// How far past a broken tag it looks for the next good one (bytes).
constexpr size_t kResyncWindow = 1 << 20;
// Candidates in a resync whose tags are longer than this are not read to
// check their size field: a chance match would cost a large read.
constexpr uint32_t kResyncMaxTag = 4 << 20;
// Where a tag that starts a splice is placed after the latest one: about a
// frame (milliseconds).
constexpr int64_t kVideoSpliceStepMs = 40;
constexpr int64_t kAudioSpliceStepMs = 20;
// Seek points of a file with sound only are this far apart (milliseconds).
constexpr int64_t kAudioSeekSpacingMs = 1000;
// A stream skips up to this many bytes by reading them: a new request for
// each large tag would cost a round trip and a connection (bytes).
constexpr int64_t kStreamSkipByReading = 1 << 20;
// A seek into a ranged stream by its byte rate looks this far past where it
// lands for the key frame before the target (bytes), and tries this often.
constexpr int64_t kEstimateScanBytes = 8 << 20;
constexpr int kEstimateTries = 8;
// The last tag of a file is trusted for its length only within this.
constexpr double kMaxPlausibleSec = 48 * 3600.0;

AVCodecID videoCodecId(const CodecKey &k) {
  if (k.fourCc) {
    switch (k.fourCc) {
    case flvlib::kFourCcAvc:
      return AV_CODEC_ID_H264;
    case flvlib::kFourCcHevc:
      return AV_CODEC_ID_HEVC;
    case flvlib::kFourCcAv1:
      return AV_CODEC_ID_AV1;
    case flvlib::kFourCcVp9:
      return AV_CODEC_ID_VP9;
    case flvlib::kFourCcVp8:
      return AV_CODEC_ID_VP8;
    default:
      return AV_CODEC_ID_NONE;
    }
  }
  switch (k.legacy) {
  case flvlib::kVideoH263:
    return AV_CODEC_ID_FLV1;
  case flvlib::kVideoScreen:
    return AV_CODEC_ID_FLASHSV;
  case flvlib::kVideoVp6:
    return AV_CODEC_ID_VP6F;
  case flvlib::kVideoVp6Alpha:
    return AV_CODEC_ID_VP6A;
  case flvlib::kVideoScreen2:
    return AV_CODEC_ID_FLASHSV2;
  case flvlib::kVideoAvc:
    return AV_CODEC_ID_H264;
  case flvlib::kVideoHevc:
    return AV_CODEC_ID_HEVC;
  default:
    return AV_CODEC_ID_NONE;
  }
}

AVCodecID audioCodecId(const CodecKey &k, uint8_t flags) {
  if (k.fourCc) {
    switch (k.fourCc) {
    case flvlib::kFourCcOpus:
      return AV_CODEC_ID_OPUS;
    case flvlib::kFourCcFlac:
      return AV_CODEC_ID_FLAC;
    case flvlib::kFourCcAc3:
      return AV_CODEC_ID_AC3;
    case flvlib::kFourCcEac3:
      return AV_CODEC_ID_EAC3;
    case flvlib::kFourCcAac:
      return AV_CODEC_ID_AAC;
    case flvlib::kFourCcMp3:
      return AV_CODEC_ID_MP3;
    default:
      return AV_CODEC_ID_NONE;
    }
  }
  const bool eightBit = !(flags & 0x02);
  switch (k.legacy) {
  case flvlib::kSoundPcmPlatform: // written on little-endian machines, as libavformat takes it
  case flvlib::kSoundPcmLe:
    return eightBit ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
  case flvlib::kSoundAdpcm:
    return AV_CODEC_ID_ADPCM_SWF;
  case flvlib::kSoundMp3:
  case flvlib::kSoundMp3_8k:
    return AV_CODEC_ID_MP3;
  case flvlib::kSoundNelly16k:
  case flvlib::kSoundNelly8k:
  case flvlib::kSoundNelly:
    return AV_CODEC_ID_NELLYMOSER;
  case flvlib::kSoundAlaw:
    return AV_CODEC_ID_PCM_ALAW;
  case flvlib::kSoundMulaw:
    return AV_CODEC_ID_PCM_MULAW;
  case flvlib::kSoundAac:
    return AV_CODEC_ID_AAC;
  case flvlib::kSoundSpeex:
    return AV_CODEC_ID_SPEEX;
  default:
    return AV_CODEC_ID_NONE;
  }
}

// Codecs that cannot decode before their configuration record is known.
bool needsConfig(AVCodecID id) {
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_AAC ||
         id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_FLAC;
}

bool setExtradata(AVCodecParameters *par, Bytes data) {
  av_freep(&par->extradata);
  par->extradata_size = 0;
  if (data.empty())
    return true;
  auto *buf = static_cast<uint8_t *>(av_mallocz(data.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!buf)
    return false;
  std::memcpy(buf, data.data(), data.size());
  par->extradata = buf;
  par->extradata_size = int(data.size());
  return true;
}

void setChannels(AVCodecParameters *par, int channels) {
  if (channels <= 0 || par->ch_layout.nb_channels == channels)
    return;
  av_channel_layout_uninit(&par->ch_layout);
  av_channel_layout_default(&par->ch_layout, channels);
}

bool plausibleHeader(const uint8_t *h) {
  const uint8_t type = h[0] & 0x1F;
  return (h[0] & 0xC0) == 0 &&
         (type == flvlib::kTagAudio || type == flvlib::kTagVideo || type == flvlib::kTagScript) &&
         flvlib::ReadU24(h + 8) == 0;
}

bool isFileHeader(const uint8_t *h) {
  return h[0] == 'F' && h[1] == 'L' && h[2] == 'V' && h[3] == 1 && (h[4] & 0xFA) == 0;
}

} // namespace

struct FlvDemuxer::Track {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  CodecKey codec;
  int index = 0;
  AVCodecParameters *par = nullptr;
  std::vector<uint8_t> config; // the configuration record in use
  bool configured = false;
  bool configChanged = false; // handed to the decoder with the next packet
  bool sized = false;         // the picture size is known
  bool soundKnown = false;    // rate and channels come from the stream itself
  bool warnedOtherCodec = false;
  int64_t firstPts = INT64_MIN;
  int64_t firstDts = INT64_MIN;
  int64_t secondDts = INT64_MIN;

  // Its parameters are known and its first packet (and so its start) read.
  bool ready() const {
    return (configured || !needsConfig(par->codec_id)) && firstPts != INT64_MIN;
  }
};

FlvDemuxer::FlvDemuxer(AVIOContext *io, const Options &options) : m_io(io), m_options(options) {}

FlvDemuxer::~FlvDemuxer() {
  for (AVPacket *p : m_queued)
    av_packet_free(&p);
  for (auto &t : m_tracks)
    avcodec_parameters_free(&t->par);
  avio_closep(&m_io);
}

std::unique_ptr<FlvDemuxer> FlvDemuxer::open(AVIOContext *io, const Options &options, int *err) {
  *err = 0;
  std::unique_ptr<FlvDemuxer> d(new FlvDemuxer(io, options));
  const int ret = d->openStreams();
  if (ret < 0) {
    *err = ret;
    return nullptr;
  }
  return d;
}

int FlvDemuxer::openStreams() {
  m_seekable = (m_io->seekable & AVIO_SEEKABLE_NORMAL) != 0;
  m_size = avio_size(m_io);
  if (m_size <= 0)
    m_seekable = m_seekable && m_options.localFile;
  uint8_t h[flvlib::kFileHeaderSize];
  int r = readBytes(h, sizeof h);
  if (r < 0)
    return r;
  const auto header = flvlib::ParseFileHeader(Bytes(h, size_t(r)));
  if (!header)
    return AVERROR_INVALIDDATA;
  m_headerFlags = header->flags;
  // A header that claims to be shorter than itself is corrupt; the body can
  // only start after the nine bytes. The first previous-tag-size follows.
  const int64_t body = std::max<int64_t>(header->dataOffset, flvlib::kFileHeaderSize);
  r = skipBytes(body - m_pos + int64_t(flvlib::kPrevTagSizeSize));
  if (r < 0)
    return r;
  m_firstTagPos = m_pos;
  m_lastTagEnd = m_pos;
  m_frontier.end = m_pos;
  m_frontier.timeline = m_timeline.state();

  const bool wantVideo = header->flags & flvlib::kFlagVideo;
  const bool wantAudio = header->flags & flvlib::kFlagAudio;
  auto hasType = [&](AVMediaType type) {
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [type](const auto &t) { return t->type == type; });
  };
  int64_t firstMs = INT64_MIN;
  for (int tags = 0; tags < kOpenMaxTags && m_pos - m_firstTagPos < kOpenMaxBytes; ++tags) {
    Tag tag;
    r = nextTag(tag, false);
    if (r < 0) {
      av_packet_free(&tag.payload);
      if (r != AVERROR_EOF && m_tracks.empty())
        return r;
      if (r == AVERROR_EOF) {
        m_ended = true;
        if (m_lastTagEnd == m_frontier.end)
          m_frontier.atEnd = true;
      }
      break;
    }
    AVPacket *pkt = av_packet_alloc();
    if (!pkt) {
      av_packet_free(&tag.payload);
      return AVERROR(ENOMEM);
    }
    const int made = handleTag(tag, pkt);
    av_packet_free(&tag.payload);
    if (made > 0) {
      if (firstMs == INT64_MIN)
        firstMs = pkt->dts;
      m_queued.push_back(pkt);
    } else {
      av_packet_free(&pkt);
    }
    const bool allReady =
        std::all_of(m_tracks.begin(), m_tracks.end(), [](const auto &t) { return t->ready(); });
    const bool video = hasType(AVMEDIA_TYPE_VIDEO), audio = hasType(AVMEDIA_TYPE_AUDIO);
    // Writers and relays get the header's flags wrong (a live relay that
    // announces sound alone and sends video too): a stream they leave out
    // gets a moment of media to show up before it would be lost.
    const bool announced = (video || !wantVideo) && (audio || !wantAudio) && (video || audio);
    if (allReady && ((video && audio) || (announced && firstMs != INT64_MIN &&
                                          m_latestMs - firstMs >= kOpenUnannouncedMs)))
      break;
    if (firstMs != INT64_MIN && m_latestMs - firstMs > kOpenMaxMediaMs)
      break;
  }
  m_opening = false;

  m_startMs = 0;
  bool first = true;
  for (const auto &t : m_tracks) {
    if (t->firstPts == INT64_MIN)
      continue;
    m_startMs = first ? t->firstPts : std::min(m_startMs, t->firstPts);
    first = false;
    DemuxedStream &s = m_streams[size_t(t->index)];
    if (t->type == AVMEDIA_TYPE_VIDEO) {
      double rate = m_metaFrameRate;
      if (!(rate > 0 && rate <= 240) && t->secondDts != INT64_MIN && t->secondDts > t->firstDts &&
          t->secondDts - t->firstDts <= 1000)
        rate = 1000.0 / double(t->secondDts - t->firstDts);
      if (rate > 0 && rate <= 240)
        s.frameRate = AVRational{int(std::lround(rate * 1000.0)), 1000};
    }
  }
  if (m_seekable && m_size > 0)
    readLastTagTime();
  qCDebug(lcMedia) << "FLV opened:" << m_streams.size() << "streams, start" << m_startMs
                   << "ms, metadata duration" << m_metaDurationSec << "s, last tag at"
                   << m_lastTagRawMs << "ms";
  return 0;
}

// The time of the file's last tag, from the previous-tag-size at its very
// end: what the length of a file is when its metadata says too little.
void FlvDemuxer::readLastTagTime() {
  const int64_t resume = avio_seek(m_io, 0, SEEK_CUR);
  if (resume < 0 || m_size < int64_t(flvlib::kTagHeaderSize + 4))
    return;
  uint8_t b[flvlib::kTagHeaderSize];
  if (avio_seek(m_io, m_size - 4, SEEK_SET) >= 0 && avio_read(m_io, b, 4) == 4) {
    const int64_t prev = flvlib::ReadU32(b);
    const int64_t at = m_size - 4 - prev;
    if (prev > int64_t(flvlib::kTagHeaderSize) && at >= m_firstTagPos &&
        avio_seek(m_io, at, SEEK_SET) >= 0 && avio_read(m_io, b, sizeof b) == int(sizeof b) &&
        plausibleHeader(b) && int64_t(flvlib::ReadU24(b + 1)) + 11 == prev) {
      if (const auto tag = flvlib::ParseTagHeader(Bytes(b, sizeof b)))
        m_lastTagRawMs = tag->timestampMs;
    }
  }
  avio_seek(m_io, resume, SEEK_SET);
}

double FlvDemuxer::durationSec() const {
  if (isLive())
    return NAN;
  double d = m_metaDurationSec;
  if (m_latestMs != INT64_MIN)
    d = std::max(d, double(m_latestMs - m_startMs) / 1000.0);
  if (m_lastTagRawMs >= 0 && m_firstRawMs >= 0) {
    const double span = double(m_lastTagRawMs - m_startMs) / 1000.0;
    if (span > d && span < kMaxPlausibleSec)
      d = span;
  }
  return d > 0 ? d : NAN;
}

// A server that does not say the length sends a live stream: relays write
// the publisher's metadata, whose duration may well say something, but a
// download always comes with its length.
bool FlvDemuxer::isLive() const {
  return !m_options.localFile && !m_seekable && m_size <= 0;
}

int FlvDemuxer::readBytes(uint8_t *dst, int n) {
  int got = 0;
  if (m_pendingAt < m_pending.size()) {
    const int take = int(std::min<size_t>(size_t(n), m_pending.size() - m_pendingAt));
    std::memcpy(dst, m_pending.data() + m_pendingAt, size_t(take));
    m_pendingAt += size_t(take);
    got = take;
    if (m_pendingAt == m_pending.size()) {
      m_pending.clear();
      m_pendingAt = 0;
    }
  }
  if (got < n) {
    const int r = avio_read(m_io, dst + got, n - got);
    if (r < 0 && r != AVERROR_EOF) {
      m_pos += got;
      return r;
    }
    if (r > 0)
      got += r;
  }
  if (m_taping && got > 0)
    m_tape.insert(m_tape.end(), dst, dst + got);
  m_pos += got;
  return got;
}

int FlvDemuxer::skipBytes(int64_t n) {
  if (n <= 0)
    return 0;
  if (m_taping || (!m_options.localFile && n <= kStreamSkipByReading)) {
    uint8_t scratch[16 * 1024];
    while (n > 0) {
      const int r = readBytes(scratch, int(std::min<int64_t>(n, sizeof scratch)));
      if (r < 0)
        return r;
      if (r == 0)
        return 0; // the end: the next read says so
      n -= r;
    }
    return 0;
  }
  if (m_pendingAt < m_pending.size()) {
    const auto take = int64_t(std::min<size_t>(size_t(n), m_pending.size() - m_pendingAt));
    m_pendingAt += size_t(take);
    m_pos += take;
    n -= take;
    if (m_pendingAt == m_pending.size()) {
      m_pending.clear();
      m_pendingAt = 0;
    }
  }
  if (n > 0) {
    const int64_t r = avio_seek(m_io, n, SEEK_CUR);
    if (r < 0)
      return int(r);
    m_pos += n;
  }
  return 0;
}

int FlvDemuxer::seekTo(int64_t pos) {
  m_pending.clear();
  m_pendingAt = 0;
  if (!m_seekable && !m_options.localFile) {
    // A server without ranges: behind what the I/O buffer still holds, the
    // stream is asked for again from the start and read on from there.
    const int64_t bufferStart = m_io->pos - (m_io->buf_end - m_io->buffer);
    if (pos < bufferStart) {
      const int64_t r = avio_seek(m_io, 0, SEEK_SET);
      if (r < 0)
        return int(r);
      ++m_reopens;
      qCDebug(lcMedia) << "FLV: the stream is read again from its start to reach byte" << pos;
    }
  }
  const int64_t r = avio_seek(m_io, pos, SEEK_SET);
  if (r < 0)
    return int(r);
  m_pos = pos;
  return 0;
}

// The next whole tag. A tag cut off by the end of the data is the end; a
// header that is no tag's starts a search for the next one; the header of a
// second file joined on is stepped over.
int FlvDemuxer::nextTag(Tag &tag, bool headerOnly) {
  for (;;) {
    const int64_t start = m_pos;
    uint8_t h[flvlib::kTagHeaderSize];
    int r = readBytes(h, sizeof h);
    if (r < 0)
      return r;
    if (r < int(sizeof h))
      return AVERROR_EOF;
    if (isFileHeader(h)) {
      const int64_t offset = std::max<int64_t>(flvlib::ReadU32(h + 5), flvlib::kFileHeaderSize);
      r = skipBytes(start + offset + int64_t(flvlib::kPrevTagSizeSize) - m_pos);
      if (r < 0)
        return r;
      ++m_joins;
      m_timeline.spliceNext();
      qCDebug(lcMedia) << "FLV: another file's header at byte" << start;
      continue;
    }
    if (!plausibleHeader(h)) {
      r = resync(h + 1, sizeof h - 1, start + 1);
      if (r < 0)
        return r;
      continue;
    }
    const auto th = flvlib::ParseTagHeader(Bytes(h, sizeof h));
    tag.header = *th;
    tag.pos = start;
    const uint32_t size = th->dataSize;
    if (headerOnly) {
      tag.headSize = std::min<size_t>(size, sizeof tag.head);
      r = readBytes(tag.head, int(tag.headSize));
      if (r < 0)
        return r;
      if (r < int(tag.headSize))
        return AVERROR_EOF;
      r = skipBytes(int64_t(size - tag.headSize) + int64_t(flvlib::kPrevTagSizeSize));
      if (r < 0)
        return r;
    } else {
      if (!tag.payload && !(tag.payload = av_packet_alloc()))
        return AVERROR(ENOMEM);
      av_packet_unref(tag.payload);
      r = av_new_packet(tag.payload, int(size));
      if (r < 0)
        return r;
      r = readBytes(tag.payload->data, int(size));
      if (r < 0)
        return r;
      if (r < int(size))
        return AVERROR_EOF; // cut inside the tag: what came before plays
      uint8_t prev[flvlib::kPrevTagSizeSize];
      r = readBytes(prev, sizeof prev);
      if (r < 0)
        return r;
      tag.headSize = std::min<size_t>(size, sizeof tag.head);
      std::memcpy(tag.head, tag.payload->data, tag.headSize);
    }
    tag.end = start + int64_t(flvlib::kTagHeaderSize) + size + int64_t(flvlib::kPrevTagSizeSize);
    return 0;
  }
}

// Looks from `from` on for a header that is a tag's: a known type, no
// reserved bits, stream id zero, and a previous-tag-size after it that
// matches, or a file header. `have` holds the bytes from `from` on that were
// read already. What it read past the tag it found is served next.
int FlvDemuxer::resync(const uint8_t *have, size_t haveSize, int64_t from) {
  std::vector<uint8_t> win(have, have + haveSize);
  bool eof = false;
  auto fill = [&](size_t want) -> int {
    while (!eof && win.size() < want) {
      const size_t old = win.size();
      const size_t chunk = std::max<size_t>(want - old, 64 * 1024);
      win.resize(old + chunk);
      const int r = readBytes(win.data() + old, int(chunk));
      if (r < 0) {
        win.resize(old);
        return r;
      }
      win.resize(old + size_t(r));
      if (r == 0)
        eof = true;
    }
    return 0;
  };
  for (size_t i = 0; i < kResyncWindow; ++i) {
    if (const int r = fill(i + flvlib::kTagHeaderSize); r < 0)
      return r;
    if (i + flvlib::kTagHeaderSize > win.size())
      break;
    const uint8_t *h = win.data() + i;
    bool found = isFileHeader(h);
    if (!found && plausibleHeader(h)) {
      const uint32_t size = flvlib::ReadU24(h + 1);
      const size_t end = i + flvlib::kTagHeaderSize + size;
      if (size <= kResyncMaxTag) {
        if (const int r = fill(end + flvlib::kPrevTagSizeSize); r < 0)
          return r;
        found = win.size() >= end + flvlib::kPrevTagSizeSize &&
                flvlib::ReadU32(win.data() + end) == size + flvlib::kTagHeaderSize;
      }
    }
    if (found) {
      ++m_resyncs;
      qCDebug(lcMedia) << "FLV: skipped" << i + 1 << "bytes that are no tag at byte" << from - 1;
      m_pending.assign(win.begin() + ptrdiff_t(i), win.end());
      m_pendingAt = 0;
      m_pos = from + int64_t(i);
      return 0;
    }
  }
  qCWarning(lcMedia) << "FLV: no tag found after byte" << from - 1 << "; reading stops there";
  m_pending.clear();
  m_pendingAt = 0;
  return AVERROR_EOF;
}

// Every audio and video tag goes through the timeline in file order, so that
// reading and scanning give a tag the same time; the index grows with the
// tags read or scanned in order past its end.
int64_t FlvDemuxer::mapTag(const Tag &tag) {
  const bool media = tag.header.type == flvlib::kTagAudio || tag.header.type == flvlib::kTagVideo;
  const bool atFrontier = m_lastTagEnd == m_frontier.end && !m_frontier.atEnd;
  const flvlib::TimelineMender::State before = m_timeline.state();
  int64_t ms = INT64_MIN;
  if (media) {
    if (m_firstRawMs < 0)
      m_firstRawMs = tag.header.timestampMs;
    ms = m_timeline.map(tag.header.timestampMs, tag.header.type == flvlib::kTagVideo
                                                    ? kVideoSpliceStepMs
                                                    : kAudioSpliceStepMs);
    m_latestMs = std::max(m_latestMs, ms);
  }
  if (atFrontier) {
    if (media)
      indexTag(tag, ms, before);
    m_frontier.end = tag.end;
    m_frontier.timeline = m_timeline.state();
  }
  m_lastTagEnd = tag.end;
  return ms;
}

void FlvDemuxer::indexTag(const Tag &tag, int64_t ms, const flvlib::TimelineMender::State &before) {
  const Bytes head(tag.head, tag.headSize);
  if (tag.header.type == flvlib::kTagVideo) {
    const TagBody body = flvlib::ParseVideoBody(head, -1, true);
    if (!flvlib::IsKeyPicture(body))
      return;
    if (m_indexHasAudio) {
      m_index.clear();
      m_indexHasAudio = false;
    }
    m_indexHasVideo = true;
    m_index.push_back({ms, tag.pos, before});
  } else if (!m_indexHasVideo) {
    const TagBody body = flvlib::ParseAudioBody(head, -1, true);
    if (body.kind != BodyKind::Frame)
      return;
    if (!m_index.empty() && ms < m_index.back().ms + kAudioSeekSpacingMs)
      return;
    m_indexHasAudio = true;
    m_index.push_back({ms, tag.pos, before});
  }
}

int FlvDemuxer::handleTag(Tag &tag, AVPacket *out) {
  const int64_t ms = mapTag(tag);
  if (tag.header.filtered)
    return 0; // encrypted: nothing a decoder can use
  switch (tag.header.type) {
  case flvlib::kTagScript:
    handleScript(tag);
    return 0;
  case flvlib::kTagVideo:
    return handleVideo(tag, ms, out);
  case flvlib::kTagAudio:
    return handleAudio(tag, ms, out);
  default:
    return 0;
  }
}

void FlvDemuxer::handleScript(const Tag &tag) {
  if (m_metaSeen || !tag.payload)
    return;
  const Bytes payload(tag.payload->data, size_t(tag.payload->size));
  const flvlib::MetaData meta = flvlib::ParseOnMetaData(payload);
  if (!meta.found)
    return;
  m_metaSeen = true;
  if (meta.duration.present && std::isfinite(meta.duration.value) && meta.duration.value > 0 &&
      meta.duration.value < kMaxPlausibleSec)
    m_metaDurationSec = meta.duration.value;
  if (meta.frameRate.present && std::isfinite(meta.frameRate.value))
    m_metaFrameRate = meta.frameRate.value;
  m_metaKeyframes = flvlib::ParseMetaKeyframes(payload);
}

FlvDemuxer::Track *FlvDemuxer::trackFor(AVMediaType type, const CodecKey &codec, uint8_t flags) {
  for (auto &t : m_tracks) {
    if (t->type != type)
      continue;
    if (t->codec == codec)
      return t.get();
    if (!t->warnedOtherCodec) {
      t->warnedOtherCodec = true;
      qCWarning(lcMedia) << "FLV: a" << (type == AVMEDIA_TYPE_VIDEO ? "video" : "audio")
                         << "tag of another codec than the stream's; such tags are left out";
    }
    return nullptr;
  }
  if (!m_opening)
    return nullptr; // a stream that begins after the start is not played
  const AVCodecID id =
      type == AVMEDIA_TYPE_VIDEO ? videoCodecId(codec) : audioCodecId(codec, flags);
  if (id == AV_CODEC_ID_NONE)
    return nullptr;
  auto t = std::make_unique<Track>();
  t->type = type;
  t->codec = codec;
  t->index = int(m_tracks.size());
  t->par = avcodec_parameters_alloc();
  if (!t->par)
    return nullptr;
  t->par->codec_type = type;
  t->par->codec_id = id;
  if (type == AVMEDIA_TYPE_AUDIO && !codec.fourCc) {
    // What the flags say, as libavformat takes them; the codec's own header
    // corrects it where it can.
    if (const auto a = flvlib::ParseAudioTag(Bytes(&flags, 1))) {
      t->par->sample_rate = a->sampleRate;
      t->par->bits_per_coded_sample = (flags & 0x02) ? 16 : 8;
      setChannels(t->par, a->channels);
    }
  }
  DemuxedStream s;
  s.type = type;
  s.par = t->par;
  s.timeBase = AVRational{1, 1000};
  m_streams.push_back(s);
  m_tracks.push_back(std::move(t));
  return m_tracks.back().get();
}

// Hands the tag's payload over to out with data narrowed to the body.
void FlvDemuxer::emitPacket(Tag &tag, const TagBody &body, Track &t, int64_t dts, int64_t pts,
                            bool key, AVPacket *out) {
  av_packet_move_ref(out, tag.payload);
  out->data += body.offset;
  out->size = int(body.size);
  out->dts = dts;
  out->pts = pts;
  out->stream_index = t.index;
  out->pos = tag.pos;
  if (key)
    out->flags |= AV_PKT_FLAG_KEY;
  if (t.configChanged) {
    t.configChanged = false;
    if (uint8_t *side = av_packet_new_side_data(out, AV_PKT_DATA_NEW_EXTRADATA, t.config.size()))
      std::memcpy(side, t.config.data(), t.config.size());
  }
  if (t.firstPts == INT64_MIN || pts < t.firstPts)
    t.firstPts = pts;
  if (t.firstDts == INT64_MIN)
    t.firstDts = dts;
  else if (t.secondDts == INT64_MIN && dts > t.firstDts)
    t.secondDts = dts;
  m_lastPacketPos = tag.pos;
}

bool FlvDemuxer::configuresStream(const Track &t) const {
  return m_opening && t.firstDts == INT64_MIN;
}

bool FlvDemuxer::takeConfig(Track &t, Bytes config) {
  if (t.configured && std::equal(config.begin(), config.end(), t.config.begin(), t.config.end()))
    return false;
  t.config.assign(config.begin(), config.end());
  t.configured = true;
  if (configuresStream(t))
    setExtradata(t.par, config);
  else
    t.configChanged = true;
  return true;
}

int FlvDemuxer::handleVideo(Tag &tag, int64_t dts, AVPacket *out) {
  const Bytes payload(tag.payload->data, size_t(tag.payload->size));
  const TagBody body = flvlib::ParseVideoBody(payload, m_videoTrack);
  if (body.kind == BodyKind::Invalid || body.kind == BodyKind::Skip ||
      body.kind == BodyKind::EndOfSequence)
    return 0;
  if (m_videoTrack < 0)
    m_videoTrack = body.track; // of several tracks, the first one met plays
  Track *t = trackFor(AVMEDIA_TYPE_VIDEO, body.codec, payload[0]);
  if (!t)
    return 0;
  const Bytes data = payload.subspan(body.offset, body.size);
  AVCodecParameters *par = t->par;
  if (body.kind == BodyKind::Config) {
    if (takeConfig(*t, data) && configuresStream(*t)) {
      std::optional<flvlib::Size> size;
      if (par->codec_id == AV_CODEC_ID_H264)
        size = flvlib::ParseAvcConfig(data);
      else if (par->codec_id == AV_CODEC_ID_HEVC)
        size = flvlib::ParseHevcConfig(data);
      else if (par->codec_id == AV_CODEC_ID_AV1)
        size = flvlib::ParseAv1Config(data);
      if (size) {
        par->width = size->width;
        par->height = size->height;
        t->sized = true;
      }
    }
    return 0;
  }
  if (data.empty())
    return 0;
  if (m_opening && !t->sized) {
    std::optional<flvlib::Size> size;
    switch (par->codec_id) {
    case AV_CODEC_ID_FLV1:
      size = flvlib::ParseH263PictureHeader(data);
      break;
    case AV_CODEC_ID_FLASHSV:
    case AV_CODEC_ID_FLASHSV2:
      size = flvlib::ParseScreenVideoHeader(data);
      break;
    case AV_CODEC_ID_VP6F:
      size = flvlib::ParseVp6Header(data, body.vp6Adjust);
      break;
    case AV_CODEC_ID_VP6A:
      if (data.size() > 3)
        size = flvlib::ParseVp6Header(data.subspan(3), body.vp6Adjust);
      break;
    case AV_CODEC_ID_VP9:
      size = flvlib::ParseVp9KeyFrame(data);
      break;
    default:
      break;
    }
    if (size) {
      par->width = size->width;
      par->height = size->height;
      t->sized = true;
    }
  }
  if ((par->codec_id == AV_CODEC_ID_VP6F || par->codec_id == AV_CODEC_ID_VP6A) &&
      par->extradata_size != 1) {
    // The crop byte goes to the decoder as one byte of extradata.
    const uint8_t adjust = body.vp6Adjust;
    setExtradata(par, Bytes(&adjust, 1));
  }
  const bool key = flvlib::IsKeyPicture(body);
  emitPacket(tag, body, *t, dts, dts + body.compositionMs, key, out);
  return 1;
}

int FlvDemuxer::handleAudio(Tag &tag, int64_t dts, AVPacket *out) {
  const Bytes payload(tag.payload->data, size_t(tag.payload->size));
  const TagBody body = flvlib::ParseAudioBody(payload, m_audioTrack);
  if (body.kind == BodyKind::Invalid || body.kind == BodyKind::Skip ||
      body.kind == BodyKind::EndOfSequence)
    return 0;
  if (m_audioTrack < 0)
    m_audioTrack = body.track;
  Track *t = trackFor(AVMEDIA_TYPE_AUDIO, body.codec, payload[0]);
  if (!t)
    return 0;
  const Bytes data = payload.subspan(body.offset, body.size);
  AVCodecParameters *par = t->par;
  if (body.kind == BodyKind::Config) {
    switch (par->codec_id) {
    case AV_CODEC_ID_AAC:
      if (const auto c = flvlib::ParseAudioSpecificConfig(data)) {
        if (takeConfig(*t, data) && configuresStream(*t)) {
          par->sample_rate = c->sampleRate;
          setChannels(par, c->channels);
        }
        t->soundKnown = true;
      }
      break;
    case AV_CODEC_ID_OPUS:
      // The identification header; a comment header may come as well.
      if (const auto c = flvlib::ParseOpusHead(data)) {
        if (takeConfig(*t, data) && configuresStream(*t)) {
          par->sample_rate = c->sampleRate;
          setChannels(par, c->channels);
        }
        t->soundKnown = true;
      }
      break;
    case AV_CODEC_ID_FLAC:
      // The decoder takes STREAMINFO's 34 bytes alone.
      if (const auto at = flvlib::FlacStreamInfoOffset(data)) {
        const auto c = flvlib::ParseFlacStreamInfo(data);
        if (c && takeConfig(*t, data.subspan(*at, 34)) && configuresStream(*t)) {
          par->sample_rate = c->sampleRate;
          par->bits_per_raw_sample = c->sampleSize;
          setChannels(par, c->channels);
        }
        t->soundKnown = true;
      }
      break;
    default:
      break;
    }
    return 0;
  }
  if (data.empty())
    return 0;
  if (m_opening && !t->soundKnown) {
    if (par->codec_id == AV_CODEC_ID_MP3) {
      if (const auto f = flvlib::ParseMp3FrameHeader(data)) {
        par->sample_rate = f->sampleRate;
        setChannels(par, f->channels);
        t->soundKnown = true;
      }
    } else if (par->codec_id == AV_CODEC_ID_AC3 || par->codec_id == AV_CODEC_ID_EAC3) {
      if (const auto f = flvlib::ParseAc3Frame(data)) {
        par->sample_rate = f->sound.sampleRate;
        setChannels(par, f->sound.channels);
        t->soundKnown = true;
      }
    }
  }
  emitPacket(tag, body, *t, dts, dts, true, out);
  return 1;
}

int FlvDemuxer::read(AVPacket *pkt) {
  if (!m_queued.empty()) {
    AVPacket *q = m_queued.front();
    m_queued.pop_front();
    av_packet_move_ref(pkt, q);
    av_packet_free(&q);
    return 0;
  }
  if (m_ended)
    return AVERROR_EOF;
  Tag tag;
  for (;;) {
    int r = nextTag(tag, false);
    if (r < 0) {
      av_packet_free(&tag.payload);
      if (r == AVERROR_EOF) {
        m_ended = true;
        if (m_lastTagEnd == m_frontier.end)
          m_frontier.atEnd = true;
      }
      return r;
    }
    r = handleTag(tag, pkt);
    if (r > 0) {
      av_packet_free(&tag.payload);
      return 0;
    }
  }
}

// Scans the tag headers from the end of the index on until the index holds a
// key frame after targetMs or the file ends. The reading position is lost:
// the caller seeks.
int FlvDemuxer::scanIndexPast(int64_t targetMs) {
  if (m_frontier.atEnd || (!m_index.empty() && m_index.back().ms > targetMs))
    return 0;
  int r = seekTo(m_frontier.end);
  if (r < 0)
    return r;
  m_timeline.restore(m_frontier.timeline);
  m_lastTagEnd = m_frontier.end;
  for (;;) {
    Tag tag;
    r = nextTag(tag, true);
    if (r == AVERROR_EOF) {
      if (m_lastTagEnd == m_frontier.end)
        m_frontier.atEnd = true;
      return 0;
    }
    if (r < 0)
      return r;
    mapTag(tag);
    if (!m_index.empty() && m_index.back().ms > targetMs)
      return 0;
  }
}

// Ranged streams without an index: the byte rate says about where the target
// is; from there the next tag is found and the key frames after it are read
// up to the target. Too far lands before a key frame after the target and
// steps back; too short reads on or jumps again. The key frame's position in
// *keyPos; only without splices, whose raw time stamps are the times.
int FlvDemuxer::seekByEstimate(int64_t targetMs, int64_t *keyPos) {
  const double durMs = durationSec() * 1000.0;
  if (!(durMs > 0) || m_size <= m_firstTagPos)
    return AVERROR(ENOSYS);
  const bool video = std::any_of(m_tracks.begin(), m_tracks.end(),
                                 [](const auto &t) { return t->type == AVMEDIA_TYPE_VIDEO; });
  const double bytesPerMs = double(m_size - m_firstTagPos) / durMs;
  int64_t lo = m_firstTagPos, hi = m_size;
  auto guess = int64_t(double(m_firstTagPos) + double(targetMs - m_startMs) * bytesPerMs);
  const unsigned resyncsBefore = m_resyncs;
  int64_t bestPos = -1;
  for (int tries = 0; tries < kEstimateTries && lo < hi; ++tries) {
    guess = std::clamp(guess, lo, hi - 1);
    int r = seekTo(guess);
    if (r < 0)
      return r;
    if (guess > m_firstTagPos && (r = resync(nullptr, 0, guess)) < 0 && r != AVERROR_EOF)
      return r;
    int64_t keyAt = -1, firstMs = INT64_MIN, lastMs = INT64_MIN;
    bool passed = false;
    const int64_t scanFrom = m_pos;
    while (r >= 0 && m_pos - scanFrom < kEstimateScanBytes) {
      Tag tag;
      if ((r = nextTag(tag, true)) < 0)
        break;
      const uint8_t type = tag.header.type;
      if (type != flvlib::kTagVideo && type != flvlib::kTagAudio)
        continue;
      const int64_t ms = tag.header.timestampMs;
      if (firstMs == INT64_MIN)
        firstMs = ms;
      lastMs = ms;
      if (ms > targetMs) {
        passed = true;
        break;
      }
      const Bytes head(tag.head, tag.headSize);
      const bool key = type == flvlib::kTagVideo
                           ? flvlib::IsKeyPicture(flvlib::ParseVideoBody(head, -1, true))
                           : !video;
      if (key)
        keyAt = tag.pos;
    }
    m_resyncs = resyncsBefore; // landing between tags is no damage of the file
    if (r < 0 && r != AVERROR_EOF)
      return r;
    if (keyAt >= 0 && (passed || r == AVERROR_EOF)) {
      *keyPos = keyAt;
      return 0;
    }
    if (keyAt >= 0)
      bestPos = keyAt;
    if (firstMs == INT64_MIN || firstMs > targetMs || passed) {
      // Landed past the target, or no key frame between the landing and
      // the target: back by what lies between and a little more each time.
      hi = guess;
      const double backMs =
          double(std::max<int64_t>(firstMs == INT64_MIN ? 0 : firstMs - targetMs, 0)) +
          1000.0 * double(1 << tries);
      guess -= std::max<int64_t>(64 * 1024, int64_t(backMs * bytesPerMs));
    } else {
      // Short of the target after a long read: on from where it stopped.
      lo = m_pos;
      guess = m_pos + int64_t(double(targetMs - lastMs) * bytesPerMs * 0.9);
    }
  }
  if (bestPos >= 0) {
    *keyPos = bestPos;
    return 0;
  }
  return AVERROR(ENOSYS);
}

// A stream that cannot seek reads on to the target, indexing as it goes; what
// it read from the latest key frame at or before the target is kept, so that
// reading goes on from there without asking for it again.
int FlvDemuxer::scanForwardTo(int64_t targetMs) {
  int r = seekTo(m_frontier.end);
  if (r < 0)
    return r;
  m_timeline.restore(m_frontier.timeline);
  m_lastTagEnd = m_frontier.end;
  m_taping = true;
  m_tape.clear();
  m_tapeStart = m_pos;
  for (;;) {
    Tag tag;
    const size_t before = m_index.size();
    r = nextTag(tag, true);
    if (r == AVERROR_EOF) {
      if (m_lastTagEnd == m_frontier.end)
        m_frontier.atEnd = true;
      r = 0;
      break;
    }
    if (r < 0)
      break;
    mapTag(tag);
    if (m_index.size() > before) {
      if (m_index.back().ms > targetMs)
        break;
      // A key frame at or before the target: nothing before it is needed.
      m_tape.erase(m_tape.begin(), m_tape.begin() + ptrdiff_t(tag.pos - m_tapeStart));
      m_tapeStart = tag.pos;
    }
  }
  m_taping = false;
  return r;
}

int FlvDemuxer::seek(double targetSec) {
  if (!canSeek())
    return AVERROR(ENOSYS);
  const auto targetMs = int64_t(std::llround((targetSec + startSec()) * 1000.0));
  flvlib::TimelineMender::State state;
  int64_t pos = m_firstTagPos;
  bool fromIndex = false;
  const bool indexReaches = m_frontier.atEnd || (!m_index.empty() && m_index.back().ms > targetMs);
  if (!m_options.localFile && !m_metaKeyframes.empty() && m_timeline.splices() == 0) {
    // A stream would have to download the tag headers to scan them; the
    // writer's index says where its key frames are.
    const flvlib::KeyframeEntry *k = seekPointFor(m_metaKeyframes, targetMs);
    if (k && k->position >= m_firstTagPos) {
      pos = k->position;
      fromIndex = true;
    }
  } else if (!m_options.localFile && m_seekable && !indexReaches && m_timeline.splices() == 0) {
    int64_t keyPos = -1;
    const int r = seekByEstimate(targetMs, &keyPos);
    if (r < 0)
      qCWarning(lcMedia) << "FLV: no key frame found near" << targetMs << "ms:" << ffmpegError(r);
    if (keyPos >= 0) {
      pos = keyPos;
      fromIndex = true;
    }
  } else {
    std::vector<uint8_t> tape;
    int64_t tapeStart = -1;
    int r = 0;
    if (forwardOnly()) {
      if (!indexReaches) {
        r = scanForwardTo(targetMs);
        tape = std::move(m_tape);
        m_tape.clear();
        tapeStart = m_tapeStart;
      }
    } else {
      r = scanIndexPast(targetMs);
    }
    if (r < 0)
      qCWarning(lcMedia) << "FLV: scanning for key frames failed:" << ffmpegError(r);
    if (!m_index.empty()) {
      auto after = std::upper_bound(m_index.begin(), m_index.end(), targetMs,
                                    [](int64_t t, const IndexEntry &e) { return t < e.ms; });
      const IndexEntry &e = after == m_index.begin() ? m_index.front() : *(after - 1);
      pos = e.pos;
      state = e.state;
      fromIndex = true;
    }
    if (tapeStart >= 0 && pos >= tapeStart && pos <= tapeStart + int64_t(tape.size())) {
      // Read already: served from what the scan kept, and the stream goes on
      // where the scan stopped.
      for (AVPacket *p : m_queued)
        av_packet_free(&p);
      m_queued.clear();
      m_pending.assign(tape.begin() + ptrdiff_t(pos - tapeStart), tape.end());
      m_pendingAt = 0;
      m_pos = pos;
      m_timeline.restore(state);
      m_lastTagEnd = -1;
      m_ended = false;
      return 0;
    }
  }
  int r = seekTo(pos);
  if (r < 0)
    return r;
  for (AVPacket *p : m_queued)
    av_packet_free(&p);
  m_queued.clear();
  m_timeline.restore(fromIndex ? state : flvlib::TimelineMender::State{});
  // Before the first tag the timeline starts afresh, as it did at open.
  m_lastTagEnd = fromIndex ? -1 : m_firstTagPos;
  m_ended = false;
  return 0;
}

} // namespace media
