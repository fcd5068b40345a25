#pragma once

// Our own FLV demuxer: every tag of the format, legacy and enhanced (HEVC,
// AV1, VP9, Opus, FLAC, AC-3, E-AC-3; HEVC under codec id 12; multitrack),
// over FFmpeg's I/O. It hands libavcodec the packets and parameters that
// libavformat's FLV demuxer hands it for the legacy codecs, mends time
// stamps that jump (FlvTimeline.h), finds its way back after garbage, and
// seeks through a key frame index it builds from the tag headers as it reads
// or scans.

#include "Demuxer.h"
#include "FlvBody.h"
#include "FlvFormat.h"
#include "FlvKeyframes.h"
#include "FlvTimeline.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct AVIOContext;

namespace media {

class FlvDemuxer final : public Demuxer {
public:
  struct Options {
    // A local file: seeking scans the tag headers, which costs a disk read;
    // a stream would have to download them.
    bool localFile = false;
  };

  // Reads the header and the first tags of io (which it takes over and
  // closes) until every stream's parameters are known. Null and *err on
  // failure: AVERROR_INVALIDDATA when io holds no FLV.
  static std::unique_ptr<FlvDemuxer> open(AVIOContext *io, const Options &options, int *err);
  ~FlvDemuxer() override;
  FlvDemuxer(const FlvDemuxer &) = delete;
  FlvDemuxer &operator=(const FlvDemuxer &) = delete;

  const std::vector<DemuxedStream> &streams() const override { return m_streams; }
  double durationSec() const override;
  double startSec() const override { return m_startMs / 1000.0; }
  int read(AVPacket *pkt) override;
  int seek(double targetSec) override;
  int64_t bytePosition() const override { return m_lastPacketPos; }
  QString containerName() const override { return QStringLiteral("FLV"); }
  bool isLive() const override;
  // A stream whose server takes no ranges still seeks when it says its
  // length: forward by reading on, backward by asking for it again.
  bool canSeek() const override { return m_seekable || forwardOnly(); }

  // What it met on the way, for the log and tests.
  unsigned resyncs() const { return m_resyncs; }
  unsigned splices() const { return m_timeline.splices(); }
  unsigned joinedFiles() const { return m_joins; }
  size_t indexSize() const { return m_index.size(); }
  unsigned reopens() const { return m_reopens; }

private:
  FlvDemuxer(AVIOContext *io, const Options &options);

  struct Tag {
    flvlib::TagHeader header;
    int64_t pos = 0;             // of its first header byte
    int64_t end = 0;             // after its previous-tag-size field
    AVPacket *payload = nullptr; // the whole payload (reading); null when scanning
    uint8_t head[24] = {};       // the payload's first bytes (scanning)
    size_t headSize = 0;
  };
  struct Track; // one stream's state, in the .cpp

  int openStreams();
  int nextTag(Tag &tag, bool headerOnly);
  int resync(const uint8_t *have, size_t haveSize, int64_t from);
  int readBytes(uint8_t *dst, int n);
  int skipBytes(int64_t n);
  int seekTo(int64_t pos);
  int64_t mapTag(const Tag &tag);
  void indexTag(const Tag &tag, int64_t ms, const flvlib::TimelineMender::State &before);
  // 1 with a packet in out, 0 when the tag made none.
  int handleTag(Tag &tag, AVPacket *out);
  int handleVideo(Tag &tag, int64_t dts, AVPacket *out);
  int handleAudio(Tag &tag, int64_t dts, AVPacket *out);
  void handleScript(const Tag &tag);
  Track *trackFor(AVMediaType type, const flvlib::CodecKey &codec, uint8_t flags);
  bool takeConfig(Track &t, flvlib::Bytes config);
  // A configuration read before the track's first packet makes the stream's
  // parameters; a later one goes with the next packet.
  bool configuresStream(const Track &t) const;
  void emitPacket(Tag &tag, const flvlib::TagBody &body, Track &t, int64_t dts, int64_t pts,
                  bool key, AVPacket *out);
  int scanIndexPast(int64_t targetMs);
  bool forwardOnly() const {
    return !m_seekable && !m_options.localFile && m_size > 0 && m_metaDurationSec > 0;
  }
  int seekByEstimate(int64_t targetMs, int64_t *keyPos);
  int scanForwardTo(int64_t targetMs);
  void readLastTagTime();

  AVIOContext *m_io;
  Options m_options;
  bool m_seekable = false;
  int64_t m_size = -1; // bytes, -1 while unknown (a stream)

  // Reading position, and bytes a resync read ahead that are served first.
  int64_t m_pos = 0;
  std::vector<uint8_t> m_pending;
  size_t m_pendingAt = 0;

  int64_t m_firstTagPos = 0;
  bool m_opening = true; // tags are being read to learn the streams
  std::vector<DemuxedStream> m_streams;
  std::vector<std::unique_ptr<Track>> m_tracks; // by stream index
  std::deque<AVPacket *> m_queued;              // read while opening
  flvlib::TimelineMender m_timeline;
  int64_t m_startMs = 0;
  int64_t m_firstRawMs = -1;
  int64_t m_latestMs = INT64_MIN; // the greatest packet time read or scanned
  int64_t m_lastPacketPos = -1;
  int64_t m_lastTagEnd = -1;
  bool m_ended = false;
  unsigned m_resyncs = 0;
  unsigned m_joins = 0;
  unsigned m_reopens = 0;
  // While a stream that cannot seek scans ahead, what it reads is kept from
  // the latest key frame on, so that landing there reads nothing again.
  bool m_taping = false;
  int64_t m_tapeStart = 0;
  std::vector<uint8_t> m_tape;
  uint8_t m_headerFlags = 0;
  bool m_metaSeen = false;
  double m_metaDurationSec = 0;
  double m_metaFrameRate = 0;
  std::vector<flvlib::KeyframeEntry> m_metaKeyframes;
  int64_t m_lastTagRawMs = -1; // of the file's last tag, read at open

  // The key frame index and how far it reaches: every tag up to
  // m_frontier.end was indexed, with the timeline state m_frontier.timeline.
  struct IndexEntry {
    int64_t ms;
    int64_t pos;
    flvlib::TimelineMender::State state; // before the tag was mapped
  };
  std::vector<IndexEntry> m_index;
  struct Frontier {
    int64_t end = -1;
    flvlib::TimelineMender::State timeline;
    bool atEnd = false;
  } m_frontier;
  bool m_indexHasVideo = false;
  bool m_indexHasAudio = false; // its entries are sound tags (a file without video so far)
  int m_videoTrack = -1;        // the chosen track of multitrack video, -1 until one is seen
  int m_audioTrack = -1;
};

} // namespace media
