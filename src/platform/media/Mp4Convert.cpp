#include "Mp4Convert.h"

#include "AtomicFile.h"
#include "Demuxer.h"
#include "FfmpegLibs.h"
#include "MediaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSize>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace media {

namespace {

// How much lower than the player a conversion runs (nice steps).
constexpr int kNiceSteps = 10;

bool Mp4Holds(AVCodecID id) {
  switch (id) {
  case AV_CODEC_ID_H264:
  case AV_CODEC_ID_HEVC:
  case AV_CODEC_ID_AV1:
  case AV_CODEC_ID_VP9:
  case AV_CODEC_ID_AAC:
  case AV_CODEC_ID_MP3:
  case AV_CODEC_ID_OPUS:
  case AV_CODEC_ID_FLAC:
  case AV_CODEC_ID_AC3:
  case AV_CODEC_ID_EAC3:
    return true;
  default:
    return false;
  }
}

// Codecs whose MP4 entry is built from the configuration record the
// container carried: without it the stream is encoded instead.
bool NeedsConfig(AVCodecID id) {
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_AAC ||
         id == AV_CODEC_ID_AV1 || id == AV_CODEC_ID_FLAC || id == AV_CODEC_ID_OPUS;
}

QString Why(int err) {
  if (err == AVERROR(ENOSPC))
    return QStringLiteral("the disk is full");
  if (err == AVERROR(EACCES) || err == AVERROR(EPERM))
    return QStringLiteral("permission denied");
  if (err == AVERROR(ENOENT))
    return QStringLiteral("the file or folder does not exist");
  return ffmpegError(err);
}

// One stream of the result: copied, or decoded and encoded again.
struct Track {
  int in = -1;
  AVStream *out = nullptr;
  AVRational inTb{1, 1000};
  bool copy = true;
  AVCodecContext *dec = nullptr;
  AVCodecContext *enc = nullptr;
  SwsContext *sws = nullptr;
  SwrContext *swr = nullptr;
  // Sound waiting for a whole encoder frame, one plane per channel.
  std::vector<std::vector<float>> pending;
  int64_t nextSample = 0; // pts of the next encoded sound frame, in samples
  bool haveNext = false;
  double endSec = 0; // the latest end of a packet read, from the start

  ~Track() {
    avcodec_free_context(&dec);
    avcodec_free_context(&enc);
    sws_freeContext(sws);
    swr_free(&swr);
  }
};

class Conversion {
public:
  Conversion(const QString &source, const QString &target, const std::atomic<bool> &cancel,
             const std::function<void(double)> &progress)
      : source_(source), target_(target), cancel_(cancel), progress_(progress) {}

  ~Conversion() {
    if (oc_) {
      if (oc_->pb)
        avio_closep(&oc_->pb);
      avformat_free_context(oc_);
    }
    for (AVPacket *p : kept_)
      av_packet_free(&p);
    av_packet_free(&pkt_);
    av_packet_free(&outPkt_);
    av_frame_free(&frame_);
    av_frame_free(&conv_);
  }

  ConversionResult run() {
    ConversionResult r;
    if (!open(r))
      return r;
    // Written and checked under a temporary name; only a result that checked
    // out is put on the disk and named, and never over a file.
    desktop::TReplaceOptions options;
    options.KeepExisting = true;
    const desktop::TReplaceResult written = desktop::ReplaceFileWith(
        target_,
        [&](int, const QByteArray &temp) -> std::optional<QString> {
          tmp_ = temp;
          if (makeTracks(r) && learnFormats(r) && begin(r) && copyAll(r) && finish(r) && check(r))
            return std::nullopt;
          if (oc_ && oc_->pb)
            avio_closep(&oc_->pb);
          return r.error.isEmpty() ? QStringLiteral("cancelled") : r.error;
        },
        options);
    if (!written) {
      if (!r.cancelled && r.error.isEmpty())
        r.error = written.Fault == desktop::TReplaceResult::TFault::Exists
                      ? QStringLiteral("%1 exists").arg(QFileInfo(target_).fileName())
                      : QStringLiteral("cannot write the MP4: %1").arg(written.Cause);
      return r;
    }
    r.ok = true;
    r.output = target_;
    return r;
  }

private:
  static int interrupted(void *opaque) {
    return static_cast<Conversion *>(opaque)->cancel_.load() ? 1 : 0;
  }

  bool fail(ConversionResult &r, const QString &why) {
    if (cancel_) {
      r.cancelled = true;
      r.error.clear();
    } else {
      r.error = why;
    }
    return false;
  }

  bool open(ConversionResult &r) {
    ffmpeg::startLoading();
    if (const QString &missing = ffmpeg::waitUntilLoaded(); !missing.isEmpty())
      return fail(r, missing);
    const QFileInfo fi(source_);
    if (!fi.isFile())
      return fail(r, fi.exists() ? QStringLiteral("not a file") : QStringLiteral("file not found"));
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int err = 0;
    const AVIOInterruptCB cb{&Conversion::interrupted, this};
    demuxer_ = openDemuxer(QByteArray("file:") + QFile::encodeName(source_), cb, &opts, &err);
    av_dict_free(&opts);
    if (!demuxer_)
      return fail(r, err == AVERROR_INVALIDDATA
                         ? QStringLiteral("not a video file the player reads")
                         : Why(err));
    durationSec_ = demuxer_->durationSec();
    startSec_ = std::isfinite(demuxer_->startSec()) ? demuxer_->startSec() : 0;
    pkt_ = av_packet_alloc();
    outPkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    conv_ = av_frame_alloc();
    return pkt_ && outPkt_ && frame_ && conv_ ? true : fail(r, QStringLiteral("out of memory"));
  }

  bool makeTracks(ConversionResult &r) {
    const int video = demuxer_->bestStream(AVMEDIA_TYPE_VIDEO);
    const int audio = demuxer_->bestStream(AVMEDIA_TYPE_AUDIO);
    if (video < 0 && audio < 0)
      return fail(r, QStringLiteral("it holds no picture or sound"));
    demuxer_->selectStreams(video, audio);
    const QByteArray tmpUrl = QByteArray("file:") + tmp_;
    if (avformat_alloc_output_context2(&oc_, nullptr, "mp4", tmpUrl.constData()) < 0 || !oc_)
      return fail(r, QStringLiteral("cannot make an MP4 here"));
    for (int index : {video, audio}) {
      if (index < 0)
        continue;
      auto t = std::make_unique<Track>();
      t->in = index;
      const DemuxedStream &st = demuxer_->streams()[size_t(index)];
      t->inTb = st.timeBase;
      const AVCodecParameters *par = st.par;
      t->copy = Mp4Holds(par->codec_id) && (!NeedsConfig(par->codec_id) || par->extradata_size > 0);
      t->out = avformat_new_stream(oc_, nullptr);
      if (!t->out)
        return fail(r, QStringLiteral("out of memory"));
      const bool ok = t->copy ? copyParameters(*t, par) : makeEncoder(*t, st, r);
      if (!ok)
        return r.error.isEmpty() ? fail(r, QStringLiteral("cannot set up the streams")) : false;
      if (st.type == AVMEDIA_TYPE_VIDEO) {
        r.hasVideo = true;
        r.videoCopied = t->copy;
        videoSize_ = {t->out->codecpar->width, t->out->codecpar->height};
        frameSec_ = st.frameRate.num > 0 && st.frameRate.den > 0 ? av_q2d(av_inv_q(st.frameRate))
                                                                 : frameSec_;
      } else {
        r.hasAudio = true;
        r.audioCopied = t->copy;
      }
      if (par->codec_id == AV_CODEC_ID_FLAC && t->copy)
        oc_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
      byIn_.resize(std::max<size_t>(byIn_.size(), size_t(index) + 1), nullptr);
      byIn_[size_t(index)] = t.get();
      tracks_.push_back(std::move(t));
    }
    return true;
  }

  bool copyParameters(Track &t, const AVCodecParameters *par) {
    if (avcodec_parameters_copy(t.out->codecpar, par) < 0)
      return false;
    t.out->codecpar->codec_tag = 0; // the MP4 muxer picks its own
    t.out->time_base = t.inTb;
    return true;
  }

  bool openDecoder(Track &t, const AVCodecParameters *par, ConversionResult &r) {
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    t.dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!t.dec || avcodec_parameters_to_context(t.dec, par) < 0)
      return fail(r, QStringLiteral("no decoder for %1").arg(avcodec_get_name(par->codec_id)));
    t.dec->pkt_timebase = t.inTb;
    AVDictionary *o = nullptr;
    av_dict_set(&o, "threads", "auto", 0);
    const int ret = avcodec_open2(t.dec, codec, &o);
    av_dict_free(&o);
    return ret < 0 ? fail(r, QStringLiteral("cannot decode %1: %2")
                                 .arg(avcodec_get_name(par->codec_id), Why(ret)))
                   : true;
  }

  bool makeEncoder(Track &t, const DemuxedStream &st, ConversionResult &r) {
    const AVCodecParameters *par = st.par;
    if (!openDecoder(t, par, r))
      return false;
    const bool video = st.type == AVMEDIA_TYPE_VIDEO;
    const AVCodec *codec = avcodec_find_encoder_by_name(video ? "libx264" : "aac");
    if (!codec)
      return fail(r, video ? QStringLiteral("the H.264 encoder is missing")
                           : QStringLiteral("the AAC encoder is missing"));
    t.enc = avcodec_alloc_context3(codec);
    if (!t.enc)
      return fail(r, QStringLiteral("out of memory"));
    AVDictionary *o = nullptr;
    if (video) {
      // 4:2:0 needs even sizes: an odd line or column is left out.
      t.enc->width = std::max(2, par->width & ~1);
      t.enc->height = std::max(2, par->height & ~1);
      t.enc->pix_fmt = AV_PIX_FMT_YUV420P;
      t.enc->sample_aspect_ratio = par->sample_aspect_ratio;
      t.enc->time_base = t.inTb;
      if (st.frameRate.num > 0)
        t.enc->framerate = st.frameRate;
      av_dict_set_int(&o, "crf", kConvertCrf, 0);
      av_dict_set(&o, "preset", kConvertPreset, 0);
    } else {
      int rate = par->sample_rate > 0 ? par->sample_rate : 44100;
      // The AAC rates: the nearest at or above the source's, so nothing is lost.
      static const int kRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                   32000, 44100, 48000, 64000, 88200, 96000};
      const int *up = std::lower_bound(std::begin(kRates), std::end(kRates), rate);
      rate = up == std::end(kRates) ? 96000 : *up;
      const int channels = std::clamp(par->ch_layout.nb_channels, 1, 2);
      t.enc->sample_rate = rate;
      t.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
      av_channel_layout_default(&t.enc->ch_layout, channels);
      t.enc->bit_rate =
          std::min(kConvertAudioBitRateMax, kConvertAudioBitRatePerChannel * channels);
      t.enc->time_base = AVRational{1, rate};
      t.pending.assign(size_t(channels), {});
    }
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER)
      t.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int ret = avcodec_open2(t.enc, codec, &o);
    av_dict_free(&o);
    if (ret < 0)
      return fail(r, QStringLiteral("cannot encode %1: %2").arg(codec->name, Why(ret)));
    if (avcodec_parameters_from_context(t.out->codecpar, t.enc) < 0)
      return false;
    t.out->time_base = t.enc->time_base;
    return true;
  }

  // A picture stream copied without its pixel format (a VP9 or AV1 record
  // that said too little) would get an MP4 entry no player opens: its first
  // packets are decoded to learn it, and kept to be written first.
  bool learnFormats(ConversionResult &r) {
    std::vector<Track *> unknown;
    for (auto &t : tracks_)
      if (t->copy && t->out->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
          t->out->codecpar->format < 0)
        unknown.push_back(t.get());
    for (Track *t : unknown) {
      const AVCodecParameters *par = t->out->codecpar;
      const AVCodec *codec = avcodec_find_decoder(par->codec_id);
      AVCodecContext *dec = codec ? avcodec_alloc_context3(codec) : nullptr;
      if (dec && avcodec_parameters_to_context(dec, par) >= 0 &&
          avcodec_open2(dec, codec, nullptr) >= 0)
        t->dec = dec;
      else
        avcodec_free_context(&dec);
    }
    constexpr size_t kMaxKept = 256;
    while (!unknown.empty() && kept_.size() < kMaxKept && !cancel_) {
      AVPacket *p = av_packet_alloc();
      if (!p || demuxer_->read(p) < 0) {
        av_packet_free(&p);
        break;
      }
      kept_.push_back(p);
      for (auto it = unknown.begin(); it != unknown.end();) {
        Track *t = *it;
        bool learnt = !t->dec;
        if (t->dec && p->stream_index == t->in && avcodec_send_packet(t->dec, p) >= 0 &&
            avcodec_receive_frame(t->dec, frame_) == 0) {
          AVCodecParameters *out = t->out->codecpar;
          out->format = frame_->format;
          if (out->width <= 0 || out->height <= 0)
            out->width = frame_->width, out->height = frame_->height;
          if (out->profile < 0)
            out->profile = t->dec->profile;
          out->color_range = frame_->color_range;
          out->color_primaries = frame_->color_primaries;
          out->color_trc = frame_->color_trc;
          out->color_space = frame_->colorspace;
          out->chroma_location = frame_->chroma_location;
          av_frame_unref(frame_);
          learnt = true;
        }
        if (learnt) {
          avcodec_free_context(&t->dec);
          videoSize_ = {t->out->codecpar->width, t->out->codecpar->height};
          it = unknown.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Track *t : unknown)
      avcodec_free_context(&t->dec);
    return cancel_ ? fail(r, {}) : true;
  }

  bool begin(ConversionResult &r) {
    const AVIOInterruptCB cb{&Conversion::interrupted, this};
    int ret = avio_open2(&oc_->pb, oc_->url, AVIO_FLAG_WRITE, &cb, nullptr);
    if (ret < 0)
      return fail(r, QStringLiteral("cannot write in %1: %2")
                         .arg(QDir::toNativeSeparators(QFileInfo(target_).path()), Why(ret)));
    AVDictionary *o = nullptr;
    // The index goes in front, so the result plays while it downloads.
    av_dict_set(&o, "movflags", "+faststart", 0);
    ret = avformat_write_header(oc_, &o);
    av_dict_free(&o);
    return ret < 0 ? fail(r, QStringLiteral("cannot write the MP4: %1").arg(Why(ret))) : true;
  }

  // Time stamps of the source move to start at zero, as players expect of an MP4.
  int64_t shift(AVRational tb) const { return std::llround(startSec_ / av_q2d(tb)); }

  bool write(AVPacket *p, Track &t, AVRational from, ConversionResult &r, bool shifted = false) {
    p->stream_index = t.out->index;
    if (!shifted) {
      const int64_t by = shift(from);
      if (p->pts != AV_NOPTS_VALUE)
        p->pts -= by;
      if (p->dts != AV_NOPTS_VALUE)
        p->dts -= by;
    }
    av_packet_rescale_ts(p, from, t.out->time_base);
    p->pos = -1;
    const int ret = av_interleaved_write_frame(oc_, p);
    return ret < 0 ? fail(r, QStringLiteral("cannot write the MP4: %1").arg(Why(ret))) : true;
  }

  bool drainEncoder(Track &t, ConversionResult &r) {
    for (;;) {
      const int ret = avcodec_receive_packet(t.enc, outPkt_);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return true;
      if (ret < 0)
        return fail(r, QStringLiteral("encoding failed: %1").arg(Why(ret)));
      if (!write(outPkt_, t, t.enc->time_base, r, true))
        return false;
    }
  }

  bool encodeVideo(Track &t, AVFrame *f, ConversionResult &r) {
    t.sws = sws_getCachedContext(t.sws, f->width, f->height, AVPixelFormat(f->format), t.enc->width,
                                 t.enc->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                 nullptr);
    if (!t.sws)
      return fail(r, QStringLiteral("cannot convert the picture"));
    av_frame_unref(conv_);
    conv_->format = AV_PIX_FMT_YUV420P;
    conv_->width = t.enc->width;
    conv_->height = t.enc->height;
    if (av_frame_get_buffer(conv_, 0) < 0)
      return fail(r, QStringLiteral("out of memory"));
    sws_scale(t.sws, f->data, f->linesize, 0, f->height, conv_->data, conv_->linesize);
    conv_->pts = f->best_effort_timestamp;
    if (conv_->pts == AV_NOPTS_VALUE)
      conv_->pts = f->pts;
    if (conv_->pts != AV_NOPTS_VALUE)
      conv_->pts -= shift(t.inTb);
    // Decoding order may repeat a time; the encoder takes rising ones only.
    if (t.haveNext && conv_->pts != AV_NOPTS_VALUE && conv_->pts <= t.nextSample)
      conv_->pts = t.nextSample + 1;
    if (conv_->pts != AV_NOPTS_VALUE) {
      t.nextSample = conv_->pts;
      t.haveNext = true;
    }
    const int ret = avcodec_send_frame(t.enc, conv_);
    return ret < 0 ? fail(r, QStringLiteral("encoding failed: %1").arg(Why(ret)))
                   : drainEncoder(t, r);
  }

  // Sends whole encoder frames of what is pending; at the end (flush) the rest too.
  bool sendSound(Track &t, bool flush, ConversionResult &r) {
    const int frameSize = t.enc->frame_size > 0 ? t.enc->frame_size : 1024;
    const int channels = int(t.pending.size());
    while (int(t.pending[0].size()) >= frameSize || (flush && !t.pending[0].empty())) {
      const int n = std::min<int>(frameSize, int(t.pending[0].size()));
      av_frame_unref(conv_);
      conv_->format = AV_SAMPLE_FMT_FLTP;
      conv_->nb_samples = n;
      conv_->sample_rate = t.enc->sample_rate;
      av_channel_layout_copy(&conv_->ch_layout, &t.enc->ch_layout);
      if (av_frame_get_buffer(conv_, 0) < 0)
        return fail(r, QStringLiteral("out of memory"));
      for (int c = 0; c < channels; ++c) {
        auto &plane = t.pending[size_t(c)];
        std::copy_n(plane.begin(), n, reinterpret_cast<float *>(conv_->data[c]));
        plane.erase(plane.begin(), plane.begin() + n);
      }
      conv_->pts = t.nextSample;
      t.nextSample += n;
      const int ret = avcodec_send_frame(t.enc, conv_);
      if (ret < 0)
        return fail(r, QStringLiteral("encoding failed: %1").arg(Why(ret)));
      if (!drainEncoder(t, r))
        return false;
    }
    return true;
  }

  bool encodeSound(Track &t, AVFrame *f, ConversionResult &r) {
    if (!t.swr) {
      AVChannelLayout in{};
      if (f->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&in, &f->ch_layout);
      else
        av_channel_layout_default(
            &in, t.dec->ch_layout.nb_channels > 0 ? t.dec->ch_layout.nb_channels : 1);
      const int ret =
          swr_alloc_set_opts2(&t.swr, &t.enc->ch_layout, AV_SAMPLE_FMT_FLTP, t.enc->sample_rate,
                              &in, AVSampleFormat(f->format),
                              f->sample_rate > 0 ? f->sample_rate : t.enc->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in);
      if (ret < 0 || swr_init(t.swr) < 0)
        return fail(r, QStringLiteral("cannot convert the sound"));
      // The first sound's time, so a late start keeps its place.
      const int64_t ts = f->best_effort_timestamp;
      if (ts != AV_NOPTS_VALUE)
        t.nextSample = av_rescale_q(ts - shift(t.inTb), t.inTb, t.enc->time_base);
    }
    return convertSound(t, f, r);
  }

  bool convertSound(Track &t, AVFrame *f, ConversionResult &r) {
    const int channels = int(t.pending.size());
    const int room = swr_get_out_samples(t.swr, f ? f->nb_samples : 0);
    if (room <= 0)
      return true;
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    for (auto &plane : out)
      plane.resize(size_t(room));
    std::vector<uint8_t *> planes;
    for (auto &p : out)
      planes.push_back(reinterpret_cast<uint8_t *>(p.data()));
    const int got = swr_convert(t.swr, planes.data(), room,
                                f ? const_cast<const uint8_t **>(f->extended_data) : nullptr,
                                f ? f->nb_samples : 0);
    if (got < 0)
      return fail(r, QStringLiteral("cannot convert the sound"));
    for (int c = 0; c < channels; ++c)
      t.pending[size_t(c)].insert(t.pending[size_t(c)].end(), out[size_t(c)].begin(),
                                  out[size_t(c)].begin() + got);
    return sendSound(t, false, r);
  }

  bool decode(Track &t, const AVPacket *p, ConversionResult &r) {
    int ret = avcodec_send_packet(t.dec, p);
    if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR_INVALIDDATA)
      qCWarning(lcMedia).noquote()
          << "converting" << source_ << ": a packet did not decode:" << ffmpegError(ret);
    for (;;) {
      ret = avcodec_receive_frame(t.dec, frame_);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return true;
      if (ret < 0)
        return true; // one broken picture or sound does not end the file
      const bool ok = t.dec->codec_type == AVMEDIA_TYPE_VIDEO ? encodeVideo(t, frame_, r)
                                                              : encodeSound(t, frame_, r);
      av_frame_unref(frame_);
      if (!ok)
        return false;
    }
  }

  // How long a packet plays. FLV gives no lengths: a picture lasts a frame,
  // sound a frame of its codec.
  double packetLength(const Track &t, const AVPacket *p) const {
    if (p->duration > 0)
      return double(p->duration) * av_q2d(t.inTb);
    const AVCodecParameters *par = demuxer_->streams()[size_t(t.in)].par;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO)
      return frameSec_;
    int samples = par->frame_size;
    if (samples <= 0 && par->codec_id == AV_CODEC_ID_AAC)
      samples = 1024;
    if (samples <= 0 && par->codec_id == AV_CODEC_ID_MP3)
      samples = par->sample_rate >= 32000 ? 1152 : 576;
    return samples > 0 && par->sample_rate > 0 ? double(samples) / par->sample_rate : 0.0;
  }

  bool copyAll(ConversionResult &r) {
    const int64_t size = QFileInfo(source_).size();
    for (;;) {
      if (cancel_)
        return fail(r, {});
      int ret = 0;
      if (!kept_.empty()) {
        av_packet_move_ref(pkt_, kept_.front());
        av_packet_free(&kept_.front());
        kept_.pop_front();
      } else {
        ret = demuxer_->read(pkt_);
      }
      if (ret == AVERROR_EOF)
        break;
      if (ret < 0)
        return fail(r, QStringLiteral("cannot read it: %1").arg(Why(ret)));
      Track *t =
          size_t(pkt_->stream_index) < byIn_.size() ? byIn_[size_t(pkt_->stream_index)] : nullptr;
      if (!t) {
        av_packet_unref(pkt_);
        continue;
      }
      const int64_t ts = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
      if (ts != AV_NOPTS_VALUE) {
        const double end = double(ts) * av_q2d(t->inTb) - startSec_ + packetLength(*t, pkt_);
        t->endSec = std::max(t->endSec, end);
        if (progress_) {
          const double done = durationSec_ > 0 ? end / durationSec_
                              : size > 0       ? double(demuxer_->bytePosition()) / double(size)
                                               : 0;
          // Sound and picture come a little out of order; the bar never goes back.
          done_ = std::max(done_, std::clamp(done, 0.0, 0.999));
          progress_(done_);
        }
      }
      // MP4 keeps each sample's length; one the source did not give would be
      // guessed from the next, and the last one lost.
      if (t->copy && pkt_->duration <= 0)
        pkt_->duration = std::llround(packetLength(*t, pkt_) / av_q2d(t->inTb));
      const bool ok = t->copy ? write(pkt_, *t, t->inTb, r) : decode(*t, pkt_, r);
      av_packet_unref(pkt_);
      if (!ok)
        return false;
    }
    // What the decoders and encoders still hold.
    for (auto &t : tracks_) {
      if (t->copy)
        continue;
      if (!decode(*t, nullptr, r))
        return false;
      if (t->swr && !convertSound(*t, nullptr, r))
        return false;
      if (!t->pending.empty() && !sendSound(*t, true, r))
        return false;
      avcodec_send_frame(t->enc, nullptr);
      if (!drainEncoder(*t, r))
        return false;
      // Encoded sound lasts what was decoded, whatever the packets said.
      if (t->swr)
        t->endSec = std::max(t->endSec, double(t->nextSample) / t->enc->sample_rate);
    }
    return true;
  }

  bool finish(ConversionResult &r) {
    int ret = av_write_trailer(oc_);
    if (ret >= 0 && oc_->pb)
      ret = avio_closep(&oc_->pb);
    if (ret < 0)
      return fail(r, QStringLiteral("cannot write the MP4: %1").arg(Why(ret)));
    return cancel_ ? fail(r, {}) : true;
  }

  // Opened again: as long as what was read, within a frame, and as large.
  bool check(ConversionResult &r) {
    double expected = 0;
    for (const auto &t : tracks_)
      expected = std::max(expected, t->endSec);
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int err = 0;
    const AVIOInterruptCB cb{&Conversion::interrupted, this};
    auto result = openDemuxer(QByteArray("file:") + tmp_, cb, &opts, &err);
    av_dict_free(&opts);
    auto reject = [&](const QString &why) { return fail(r, why); };
    if (!result)
      return reject(QStringLiteral("the result does not open: %1").arg(Why(err)));
    r.durationSec = result->durationSec();
    // One picture's length, or an encoder frame of sound for sound alone.
    const double slack = (r.hasVideo ? frameSec_ : 0.05) + 0.002;
    if (!std::isfinite(r.durationSec) || std::abs(r.durationSec - expected) > slack)
      return reject(QStringLiteral("the result lasts %1 s, not %2 s")
                        .arg(r.durationSec, 0, 'f', 3)
                        .arg(expected, 0, 'f', 3));
    if (r.hasVideo) {
      const int v = result->bestStream(AVMEDIA_TYPE_VIDEO);
      const QSize got = v < 0 ? QSize()
                              : QSize(result->streams()[size_t(v)].par->width,
                                      result->streams()[size_t(v)].par->height);
      if (got != videoSize_)
        return reject(QStringLiteral("the result's picture is %1x%2, not %3x%4")
                          .arg(got.width())
                          .arg(got.height())
                          .arg(videoSize_.width())
                          .arg(videoSize_.height()));
    }
    return true;
  }

  QString source_, target_;
  QByteArray tmp_; // the temporary file the result is written to
  const std::atomic<bool> &cancel_;
  std::function<void(double)> progress_;
  std::unique_ptr<Demuxer> demuxer_;
  AVFormatContext *oc_ = nullptr;
  std::vector<std::unique_ptr<Track>> tracks_;
  std::vector<Track *> byIn_;
  AVPacket *pkt_ = nullptr, *outPkt_ = nullptr;
  AVFrame *frame_ = nullptr, *conv_ = nullptr;
  std::deque<AVPacket *> kept_; // read while learning formats, written first
  double durationSec_ = NAN, startSec_ = 0;
  double frameSec_ = 0.04;
  double done_ = 0;
  QSize videoSize_;
};

} // namespace

QString Mp4TargetName(const QString &folder, const QString &source) {
  const QString base = QFileInfo(source).completeBaseName();
  const QDir dir(folder);
  QString name = dir.filePath(base + QStringLiteral(".mp4"));
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
    name = dir.filePath(QStringLiteral("%1 (%2).mp4").arg(base).arg(n));
  return name;
}

ConversionResult ConvertToMp4(const QString &source, const QString &target,
                              const std::atomic<bool> &cancel,
                              const std::function<void(double)> &progress) {
  if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
    ConversionResult r;
    r.error = QStringLiteral("%1 exists").arg(QFileInfo(target).fileName());
    return r;
  }
  if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
    ConversionResult r;
    r.error = QStringLiteral("the result would replace its source");
    return r;
  }
  return Conversion(source, target, cancel, progress).run();
}

struct Mp4Converter::Batch {
  std::thread thread;
  std::atomic<bool> cancel{false};
  std::atomic<bool> running{false};
};

Mp4Converter::Mp4Converter(QObject *parent) : QObject(parent) {}

Mp4Converter::~Mp4Converter() {
  if (m_batch) {
    m_batch->cancel = true;
    if (m_batch->thread.joinable())
      m_batch->thread.join();
  }
}

bool Mp4Converter::running() const {
  return m_batch && m_batch->running;
}

void Mp4Converter::cancel() {
  if (m_batch)
    m_batch->cancel = true;
}

void Mp4Converter::start(const QStringList &sources, const QString &folder) {
  if (running())
    return;
  if (m_batch && m_batch->thread.joinable())
    m_batch->thread.join();
  m_batch = std::make_unique<Batch>();
  m_batch->running = true;
  Batch *b = m_batch.get();
  b->thread = std::thread([this, b, sources, folder] {
    pthread_setname_np(pthread_self(), "ov-convert");
    setpriority(PRIO_PROCESS, pid_t(gettid()), kNiceSteps);
    QStringList failures;
    const int count = int(sources.size());
    for (int i = 0; i < count && !b->cancel; ++i) {
      const QString &src = sources[i];
      const QString dir = folder.isEmpty() ? QFileInfo(src).absolutePath() : folder;
      const QString target = Mp4TargetName(dir, src);
      QElapsedTimer clock;
      clock.start();
      qint64 lastReport = -1000;
      const auto onProgress = [&](double part) {
        const qint64 now = clock.elapsed();
        if (now - lastReport < 100)
          return;
        lastReport = now;
        const double left = part > 0.02 ? double(now) / 1000.0 * (1.0 - part) / part : -1.0;
        QMetaObject::invokeMethod(
            this, [this, i, count, src, part, left] { emit progress(i, count, src, part, left); },
            Qt::QueuedConnection);
      };
      onProgress(0);
      const ConversionResult r = ConvertToMp4(src, target, b->cancel, onProgress);
      if (!r.ok && !r.cancelled)
        failures << QStringLiteral("%1: %2").arg(QFileInfo(src).fileName(), r.error);
      QMetaObject::invokeMethod(
          this, [this, i, src, r] { emit fileFinished(i, src, r); }, Qt::QueuedConnection);
    }
    const bool cancelled = b->cancel;
    b->running = false;
    QMetaObject::invokeMethod(
        this, [this, failures, cancelled] { emit finished(failures, cancelled); },
        Qt::QueuedConnection);
  });
}

} // namespace media
