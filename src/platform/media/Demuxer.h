#pragma once

// The seam between the read thread and the container: a demuxer hands the
// engine the streams it found and then their packets, and seeks. FFmpeg's own
// (LavfDemuxer) reads every container FFmpeg knows; openDemuxer picks one.

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecParameters;
struct AVPacket;

namespace media {

// One elementary stream as a demuxer hands it to the decoders.
struct DemuxedStream {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecParameters *par = nullptr; // owned by the demuxer, valid while it lives
  AVRational timeBase{1, 1000};
  // Pictures per second as the container or the first packets suggest; 0/1
  // when nothing says.
  AVRational frameRate{0, 1};
  // A cover picture (a single still) rather than a video to play.
  bool attachedPicture = false;
};

class Demuxer {
public:
  virtual ~Demuxer() = default;
  // Known after open; a packet's stream_index indexes this.
  virtual const std::vector<DemuxedStream> &streams() const = 0;
  virtual double durationSec() const = 0; // NaN when unknown (live)
  virtual double startSec() const = 0;    // first time stamp, seconds
  // 0 with a packet, AVERROR_EOF at the end, another negative AVERROR on failure.
  virtual int read(AVPacket *pkt) = 0;
  // To the key frame at or before targetSec (from the start); negative AVERROR on failure.
  virtual int seek(double targetSec) = 0;
  virtual int64_t bytePosition() const { return -1; }
  virtual QString containerName() const = 0; // "FLV", "MP4", "Matroska", ... as people name them
  virtual bool isLive() const { return false; }

  // The stream of `type` to play: by default the first one of that type that
  // is not an attached picture; -1 when there is none.
  virtual int bestStream(AVMediaType type) const;
  // Whether seek() can go anywhere (a file, or a stream whose server seeks).
  virtual bool canSeek() const { return true; }
  // The engine plays these streams (-1: none); packets of others are dropped
  // by the engine, and a demuxer may stop handing them out.
  virtual void selectStreams(int videoIndex, int audioIndex) {
    (void)videoIndex;
    (void)audioIndex;
  }
};

// Opens url with FFmpeg's I/O and the given interrupt callback; picks the
// demuxer. url is what FFmpeg takes: "file:" and a local file's name as the
// file system holds its bytes, or an http(s) URL. ioOptions are the I/O
// layer's (the protocol whitelist, ...); what was not used is left in them.
// nullptr and *err (AVERROR) on failure.
std::unique_ptr<Demuxer> openDemuxer(const QByteArray &url, const AVIOInterruptCB &interrupt,
                                     AVDictionary **ioOptions, int *err);

} // namespace media
