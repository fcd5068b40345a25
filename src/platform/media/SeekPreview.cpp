#include "SeekPreview.h"

#include "Demuxer.h"
#include "FfmpegLibs.h"
#include "FlvKeyframes.h"
#include "MediaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace media {

namespace {

// Packets read after a seek before giving up on a picture: a decoder with
// reordering needs a few; a file whose key frame is far from its index entry
// is not worth a longer wait.
constexpr int kMaxPacketsPerPicture = 96;
// How much lower than the player the previews run (nice steps).
constexpr int kNiceSteps = 10;

struct Request {
  uint64_t generation = 0; // of the source
  int64_t ms = -1;
};

} // namespace

struct SeekPreview::Worker {
  explicit Worker(SeekPreview *owner) : owner_(owner), thread_([this] { run(); }) {}

  ~Worker() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    abort_ = true;
    cv_.notify_all();
    thread_.join();
    closeMedia();
  }

  void setSource(const QString &path) {
    std::lock_guard lk(m_);
    path_ = path;
    ++generation_;
    pending_ = {};
    abort_ = true; // a decode of the old file is of no use now
    cv_.notify_all();
  }

  void request(int64_t ms) {
    std::lock_guard lk(m_);
    pending_ = {generation_, std::max<int64_t>(ms, 0)};
    cv_.notify_all();
  }

private:
  static int interrupted(void *opaque) { return static_cast<Worker *>(opaque)->abort_.load(); }

  void run() {
    pthread_setname_np(pthread_self(), "ov-preview");
    // Pictures for the hover must never take time from the pictures playing.
    setpriority(PRIO_PROCESS, pid_t(gettid()), kNiceSteps);
    std::unique_lock lk(m_);
    for (;;) {
      cv_.wait(lk, [&] { return stop_ || pending_.ms >= 0; });
      if (stop_)
        return;
      const Request r = std::exchange(pending_, {});
      if (r.generation != generation_)
        continue;
      const QString path = path_;
      abort_ = false;
      lk.unlock();
      serve(r, path);
      lk.lock();
    }
  }

  // Worker thread only from here on.
  void serve(const Request &r, const QString &path) {
    if (r.generation != openGeneration_) {
      closeMedia();
      openGeneration_ = r.generation;
      openMedia(path);
    }
    int64_t keyMs = r.ms;
    if (!keys_.empty()) {
      auto it = std::upper_bound(keys_.begin(), keys_.end(), r.ms);
      keyMs = it == keys_.begin() ? keys_.front() : *std::prev(it);
    }
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == keyMs) {
        cache_.splice(cache_.begin(), cache_, it); // most recently used first
        answer(r, keyMs, it->second);
        return;
      }
    int64_t shownMs = keyMs;
    QImage picture = decodeAt(keyMs, shownMs);
    if (abort_)
      return;
    // Without an index the key frame is only known once decoded.
    if (keys_.empty())
      keyMs = shownMs;
    if (!picture.isNull()) {
      cache_.emplace_front(keyMs, picture);
      if (cache_.size() > kCacheSize)
        cache_.pop_back();
    }
    answer(r, keyMs, picture);
  }

  void answer(const Request &r, int64_t keyMs, const QImage &picture) {
    const uint64_t gen = r.generation;
    // Queued to the owner, which drops what is still queued when it goes, and
    // the worker goes with it: `this` is alive whenever this runs. An answer
    // for a file left meanwhile is not shown.
    QMetaObject::invokeMethod(
        owner_,
        [this, gen, ms = r.ms, keyMs, picture] {
          std::unique_lock lk(m_);
          const bool current = gen == generation_;
          lk.unlock();
          if (current)
            emit owner_->ready(ms, keyMs, picture);
        },
        Qt::QueuedConnection);
  }

  void openMedia(const QString &path) {
    if (path.isEmpty())
      return;
    const QByteArray bytes = QFile::encodeName(path);
    int64_t startMs = 0;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int err = 0;
    const AVIOInterruptCB cb{&Worker::interrupted, this};
    demuxer_ = openDemuxer(QByteArray("file:") + bytes, cb, &opts, &err);
    av_dict_free(&opts);
    if (!demuxer_) {
      qCDebug(lcMedia).noquote() << "no previews of" << path << ":" << ffmpegError(err);
      return;
    }
    if (std::isfinite(demuxer_->startSec()))
      startMs = std::llround(demuxer_->startSec() * 1000.0);
    video_ = demuxer_->bestStream(AVMEDIA_TYPE_VIDEO);
    if (video_ < 0) {
      demuxer_.reset();
      return;
    }
    demuxer_->selectStreams(video_, -1);
    const DemuxedStream &st = demuxer_->streams()[size_t(video_)];
    timeBase_ = st.timeBase;
    const AVCodec *codec = avcodec_find_decoder(st.par->codec_id);
    dec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!dec_ || avcodec_parameters_to_context(dec_, st.par) < 0) {
      closeMedia();
      return;
    }
    dec_->pkt_timebase = st.timeBase;
    AVDictionary *decOpts = nullptr;
    av_dict_set_int(&decOpts, "threads", 1, 0);
    const int ret = avcodec_open2(dec_, codec, &decOpts);
    av_dict_free(&decOpts);
    if (ret < 0) {
      qCWarning(lcMedia).noquote() << "cannot open a decoder for previews:" << ffmpegError(ret);
      closeMedia();
      return;
    }
    // Key frames by the file's own tags when it is FLV: the same points the
    // player's seek lands on.
    keys_.clear();
    for (const auto &k : flvlib::ScanKeyframes(bytes.toStdString()))
      keys_.push_back(k.timestampMs - startMs);
    std::sort(keys_.begin(), keys_.end());
    startMs_ = startMs;
  }

  void closeMedia() {
    avcodec_free_context(&dec_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    demuxer_.reset();
    keys_.clear();
    cache_.clear();
    video_ = -1;
  }

  QImage decodeAt(int64_t keyMs, int64_t &shownMs) {
    if (!demuxer_ || !dec_)
      return {};
    if (demuxer_->seek(double(keyMs) / 1000.0) < 0)
      return {};
    avcodec_flush_buffers(dec_);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    QImage out;
    bool sentEnd = false;
    for (int n = 0; pkt && frame && n < kMaxPacketsPerPicture && !abort_;) {
      int ret = avcodec_receive_frame(dec_, frame);
      if (ret == 0) {
        const int64_t ts = frame->best_effort_timestamp;
        shownMs = ts == AV_NOPTS_VALUE
                      ? keyMs
                      : std::llround(double(ts) * av_q2d(timeBase_) * 1000.0) - startMs_;
        out = scale(frame);
        break;
      }
      if (ret != AVERROR(EAGAIN) || sentEnd)
        break;
      ret = demuxer_->read(pkt);
      if (ret < 0) {
        avcodec_send_packet(dec_, nullptr); // drain what the decoder holds
        sentEnd = true;
        continue;
      }
      if (pkt->stream_index == video_) {
        ++n;
        avcodec_send_packet(dec_, pkt);
      }
      av_packet_unref(pkt);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    if (sentEnd)
      avcodec_flush_buffers(dec_);
    return out;
  }

  QImage scale(const AVFrame *f) {
    if (f->width <= 0 || f->height <= 0)
      return {};
    double aspect = double(f->width) / double(f->height);
    if (f->sample_aspect_ratio.num > 0 && f->sample_aspect_ratio.den > 0)
      aspect *= av_q2d(f->sample_aspect_ratio);
    const int h = std::clamp(int(std::lround(kWidth / aspect)) & ~1, 2, kWidth * 4);
    sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), kWidth, h,
                                AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_)
      return {};
    QImage img(kWidth, h, QImage::Format_RGB32);
    if (img.isNull())
      return {};
    uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, stride);
    return img;
  }

  SeekPreview *owner_;
  std::mutex m_; // guards the fields up to the thread
  std::condition_variable cv_;
  QString path_;
  uint64_t generation_ = 0;
  Request pending_;
  bool stop_ = false;
  std::atomic<bool> abort_{false};
  std::thread thread_;

  // The worker thread's own.
  uint64_t openGeneration_ = 0;
  std::unique_ptr<Demuxer> demuxer_;
  AVCodecContext *dec_ = nullptr;
  SwsContext *sws_ = nullptr;
  int video_ = -1;
  AVRational timeBase_{1, 1000};
  int64_t startMs_ = 0;
  std::vector<int64_t> keys_;
  std::list<std::pair<int64_t, QImage>> cache_;
};

SeekPreview::SeekPreview(QObject *parent) : QObject(parent) {}

SeekPreview::~SeekPreview() = default;

void SeekPreview::setSource(const QString &localPath) {
  if (localPath == m_source)
    return;
  m_source = localPath;
  if (localPath.isEmpty() && !m_worker)
    return;
  if (!m_worker) {
    ffmpeg::startLoading();
    m_worker = std::make_unique<Worker>(this);
  }
  m_worker->setSource(localPath);
}

QString SeekPreview::source() const {
  return m_source;
}

void SeekPreview::request(int64_t positionMs) {
  if (m_source.isEmpty() || !m_worker)
    return;
  m_worker->request(positionMs);
}

} // namespace media
