#pragma once

// FFmpeg's own demuxers (libavformat) behind the engine's Demuxer seam: every
// container FFmpeg reads. In a local FLV file it seeks through the key frames
// our own scan of the tag headers finds (FlvIndex.h).

#include "Demuxer.h"
#include "FlvIndex.h"

struct AVFormatContext;

namespace media {

class LavfDemuxer final : public Demuxer {
public:
  // Opens url and reads the streams' parameters (avformat_find_stream_info);
  // null and *err on failure.
  static std::unique_ptr<LavfDemuxer> open(const QByteArray &url, const AVIOInterruptCB &interrupt,
                                           AVDictionary **ioOptions, int *err);
  ~LavfDemuxer() override;

  const std::vector<DemuxedStream> &streams() const override { return streams_; }
  double durationSec() const override;
  double startSec() const override;
  int read(AVPacket *pkt) override;
  int seek(double targetSec) override;
  int64_t bytePosition() const override { return lastPos_; }
  QString containerName() const override;
  int bestStream(AVMediaType type) const override;
  bool canSeek() const override;
  void selectStreams(int videoIndex, int audioIndex) override;

private:
  LavfDemuxer() = default;
  bool isFlv() const;

  AVFormatContext *ic_ = nullptr;
  std::vector<DemuxedStream> streams_;
  QByteArray localPath_; // a local file's name; empty for a stream
  int videoIndex_ = -1;
  int64_t lastPos_ = -1;
  bool keyframesScanned_ = false;
  std::vector<flvlib::KeyframeEntry> keyframes_; // exact seek points of a local FLV file
};

} // namespace media
