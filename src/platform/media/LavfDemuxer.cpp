#include "LavfDemuxer.h"

#include "FfmpegLibs.h"
#include "MediaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <limits>

namespace media {

std::unique_ptr<LavfDemuxer> LavfDemuxer::open(const QByteArray &url,
                                               const AVIOInterruptCB &interrupt,
                                               AVDictionary **ioOptions, int *err) {
  *err = 0;
  AVFormatContext *ic = avformat_alloc_context();
  if (!ic) {
    *err = AVERROR(ENOMEM);
    return nullptr;
  }
  ic->interrupt_callback = interrupt;
  int ret = avformat_open_input(&ic, url.constData(), nullptr, ioOptions);
  if (ret < 0) {
    *err = ret;
    return nullptr; // avformat_open_input freed ic
  }
  std::unique_ptr<LavfDemuxer> d(new LavfDemuxer);
  d->ic_ = ic;
  if (url.startsWith("file:"))
    d->localPath_ = url.mid(5);
  ret = avformat_find_stream_info(ic, nullptr);
  if (ret < 0) {
    *err = ret;
    return nullptr;
  }
  d->streams_.reserve(ic->nb_streams);
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream *st = ic->streams[i];
    DemuxedStream s;
    s.type = st->codecpar->codec_type;
    s.par = st->codecpar;
    s.timeBase = st->time_base;
    s.attachedPicture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (s.type == AVMEDIA_TYPE_VIDEO)
      s.frameRate = av_guess_frame_rate(ic, st, nullptr);
    d->streams_.push_back(s);
  }
  return d;
}

LavfDemuxer::~LavfDemuxer() {
  if (ic_)
    avformat_close_input(&ic_);
}

double LavfDemuxer::durationSec() const {
  return ic_->duration != AV_NOPTS_VALUE && ic_->duration > 0 ? ic_->duration / double(AV_TIME_BASE)
                                                              : NAN;
}

double LavfDemuxer::startSec() const {
  return ic_->start_time != AV_NOPTS_VALUE ? ic_->start_time / double(AV_TIME_BASE) : 0.0;
}

int LavfDemuxer::read(AVPacket *pkt) {
  const int ret = av_read_frame(ic_, pkt);
  if (ret >= 0 && pkt->pos >= 0)
    lastPos_ = pkt->pos;
  return ret;
}

bool LavfDemuxer::isFlv() const {
  return ic_->iformat && QByteArray(ic_->iformat->name).split(',').contains("flv");
}

int LavfDemuxer::bestStream(AVMediaType type) const {
  const int i = av_find_best_stream(ic_, type, -1, -1, nullptr, 0);
  if (i >= 0 && streams_[size_t(i)].attachedPicture)
    return -1;
  return i;
}

bool LavfDemuxer::canSeek() const {
  return localPath_.size() > 0 || (ic_->pb && (ic_->pb->seekable & AVIO_SEEKABLE_NORMAL));
}

void LavfDemuxer::selectStreams(int videoIndex, int audioIndex) {
  (void)audioIndex;
  videoIndex_ = videoIndex;
}

// Goes to the key frame at or before t (before the first key frame, which may
// lie a little after zero: to the first one). In a local FLV file the tag
// headers tell exactly where each key frame starts and when; the file's own
// index may round its times, so the seek goes to the tag's byte position.
// Elsewhere libavformat seeks by time.
int LavfDemuxer::seek(double t) {
  const double start = startSec();
  if (!localPath_.isEmpty() && videoIndex_ >= 0 && isFlv()) {
    if (!keyframesScanned_) {
      keyframesScanned_ = true;
      keyframes_ = flvlib::ScanKeyframes(localPath_.toStdString());
      const double d = durationSec();
      const int64_t durationMs = std::isnan(d) ? 0 : ic_->duration / 1000;
      addKeyframeIndex(ic_, ic_->streams[videoIndex_], durationMs, keyframes_);
    }
    const auto targetMs = static_cast<int64_t>(std::llround((t + start) * 1000.0));
    if (const flvlib::KeyframeEntry *k = seekPointFor(keyframes_, targetMs)) {
      const int ret =
          avformat_seek_file(ic_, -1, k->position, k->position, k->position, AVSEEK_FLAG_BYTE);
      if (ret >= 0)
        return ret;
      qCWarning(lcMedia) << "seek to the key frame at byte" << k->position
                         << "failed:" << ffmpegError(ret) << "; seeking by time";
    }
  }
  const auto ts = static_cast<int64_t>((t + start) * AV_TIME_BASE);
  int ret = avformat_seek_file(ic_, -1, std::numeric_limits<int64_t>::min(), ts, ts, 0);
  if (ret < 0)
    ret = avformat_seek_file(ic_, -1, std::numeric_limits<int64_t>::min(), ts,
                             std::numeric_limits<int64_t>::max(), 0);
  return ret;
}

QString LavfDemuxer::containerName() const {
  if (!ic_->iformat)
    return {};
  const QByteArray name(ic_->iformat->name);
  const QList<QByteArray> names = name.split(',');
  struct Known {
    const char *lavf;
    const char *people;
  };
  static const Known known[] = {
      {"flv", "FLV"},      {"live_flv", "FLV"},   {"mp4", "MP4"},   {"matroska", "Matroska"},
      {"avi", "AVI"},      {"mpegts", "MPEG-TS"}, {"asf", "ASF"},   {"ogg", "Ogg"},
      {"mpeg", "MPEG-PS"}, {"mp3", "MP3"},        {"wav", "WAV"},   {"swf", "SWF"},
      {"aac", "AAC"},      {"h264", "H.264"},     {"hevc", "HEVC"}, {"rm", "RealMedia"},
  };
  for (const auto &k : known)
    if (names.contains(k.lavf))
      return QString::fromLatin1(k.people);
  return QString::fromLatin1(names.value(0)).toUpper();
}

} // namespace media
