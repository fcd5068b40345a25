#include "MediaPlayer.h"

#include "AudioOutput.h"
#include "FlvIndex.h"
#include "FrameTiming.h"
#include "Queues.h"
#include "SoundGain.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QAudio>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace media {

namespace {

// Decoded pictures held ahead of the screen: enough to ride over one slow
// frame, few enough that a seek throws little work away.
constexpr size_t kFrameRing = 4;
// Decoded sound held ahead of the device (seconds).
constexpr double kAudioAheadSec = 0.5;
// Bytes of packets the demuxer may read ahead over all streams; past it the
// read thread waits whatever the durations say.
constexpr size_t kMaxQueueBytes = 16u << 20;
// Each queue is full when it holds at least this many packets and ...
constexpr size_t kMinQueuePackets = 8;
// ... this many seconds of a local file (a stream's goal is its buffer time).
constexpr double kLocalReadAheadSec = 1.5;
// The longest real-time wait of the presenter (seconds): the audio clock moves
// on its own, so the presenter looks at it at least this often.
constexpr double kMaxRealWaitSec = 0.05;
constexpr double kInf = std::numeric_limits<double>::infinity();
// While catching up, at least one picture per this much media (seconds) is
// shown however late it is: the screen moves on a machine too slow to keep up.
constexpr double kMaxUnshownSec = 0.25;
// Decoder threads per stream at most (see openDecoder).
constexpr int kMaxDecoderThreads = 4;

class SystemClock : public Clock {
public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

// A time line that can stand still: the external clock and the audio clock.
struct SyncClock {
  double pts = 0.0;
  double ref = 0.0;
  bool paused = true;
  double get(double now) const { return paused ? pts : pts + (now - ref); }
  void set(double p, double now) {
    pts = p;
    ref = now;
  }
  void setPaused(bool p, double now) {
    pts = get(now);
    ref = now;
    paused = p;
  }
};

double ptsSeconds(int64_t ts, AVRational tb, double startSec) {
  return ts == AV_NOPTS_VALUE ? NAN : ts * av_q2d(tb) - startSec;
}

QString openErrorText(int err, bool stream) {
  if (err == AVERROR(ENOENT))
    return QStringLiteral("File not found.");
  if (err == AVERROR(EACCES))
    return QStringLiteral("Permission denied.");
  if (err == AVERROR_INVALIDDATA || err == AVERROR_EOF)
    return stream ? QStringLiteral("Not a Flash Video stream.")
                  : QStringLiteral("Not a Flash Video file.");
  if (err == AVERROR_HTTP_NOT_FOUND)
    return QStringLiteral("Stream not found (HTTP 404).");
  if (err == AVERROR_HTTP_FORBIDDEN || err == AVERROR_HTTP_UNAUTHORIZED)
    return QStringLiteral("Access to the stream was refused.");
  if (err == AVERROR_HTTP_BAD_REQUEST || err == AVERROR_HTTP_OTHER_4XX ||
      err == AVERROR_HTTP_SERVER_ERROR)
    return QStringLiteral("The server could not deliver the stream.");
  if (err == AVERROR(ECONNREFUSED))
    return QStringLiteral("Connection refused.");
  if (err == AVERROR(ETIMEDOUT))
    return QStringLiteral("The connection timed out.");
  if (err == AVERROR(EIO) || err == AVERROR(EHOSTUNREACH) || err == AVERROR(ENETUNREACH))
    return stream ? QStringLiteral("Cannot reach the server.")
                  : QStringLiteral("Cannot read the file.");
  if (err == AVERROR_PROTOCOL_NOT_FOUND || err == AVERROR(EINVAL))
    return QStringLiteral("Cannot open this address.");
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return QStringLiteral("Cannot open the media: %1.").arg(QString::fromUtf8(buf));
}

AVSampleFormat sampleFormatOf(const QAudioFormat &f) {
  return f.sampleFormat() == QAudioFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
}

} // namespace

std::shared_ptr<Clock> systemClock() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

// --------------------------------------------------------------------------

struct MediaPlayer::Impl {
  struct Session;

  std::shared_ptr<Clock> clock = systemClock();
  bool audioEnabled = true;
  double volume = 1.0;
  bool muted = false;
  QSize outputSize;
  std::shared_ptr<Session> session;
  PlayState lastState = PlayState::Idle; // UI thread: the state last signalled
  int64_t lastPositionMs = -1;           // UI thread: the position last signalled

  void signalState(MediaPlayer *o, PlayState s) {
    if (s == lastState)
      return;
    lastState = s;
    emit o->stateChanged(s);
  }
  void signalPosition(MediaPlayer *o);
};

// Everything of one open. The read thread, the two decoder threads and the
// presenter share it; the UI thread reaches it through MediaPlayer. Fields
// below `m` are guarded by it unless their comment says otherwise.
struct MediaPlayer::Impl::Session : std::enable_shared_from_this<Session> {
  // Fixed before any thread starts.
  QString target;
  OpenOptions options;
  bool isStream = false;
  std::shared_ptr<Clock> clock;
  QAudioDevice device; // null: no sound

  std::atomic<bool> abort{false};
  std::atomic<double> volume{1.0};
  std::atomic<bool> muted{false};
  std::atomic<bool> framePosted{false};
  std::atomic<bool> positionPosted{false};

  std::mutex ownerMutex;
  MediaPlayer *owner = nullptr; // guarded by ownerMutex; null once closed

  // Written by the read thread before it starts the others, then read only.
  AVFormatContext *fmt = nullptr; // demuxing: read thread only
  int videoIndex = -1;
  int audioIndex = -1;
  AVCodecContext *vdec = nullptr; // video decoder thread
  AVCodecContext *adec = nullptr; // audio decoder thread
  AVRational vtb{1, 1000};
  AVRational atb{1, 1000};
  double startSec = 0.0;
  double frameDurationGuess = 0.04;
  QAudioFormat audioFormat;
  int bytesPerSecond = 0;
  std::unique_ptr<AudioOutput> output;

  SwrContext *swr = nullptr; // audio decoder thread
  SwsContext *sws = nullptr; // presenter thread

  std::thread readThread, videoThread, audioThread, presenterThread;

  std::mutex m;
  std::condition_variable cv; // every change of the fields below is notified here
  bool threadsStarted = false;
  bool opened = false;
  bool failed = false;
  MediaInfo info;
  int serial = 0;           // bumped by every seek; older packets, frames and sound are stale
  bool seekPending = false; // asked for, not yet taken by the read thread
  bool seeking = false;     // taken by the read thread, not yet flushed
  double seekTargetSec = 0.0;
  bool eof = false; // the demuxer reached the end in `serial`
  PacketQueue vq, aq;
  std::deque<QueuedFrame> frames;
  std::deque<AudioChunk> chunks;
  double chunkSec = 0.0;
  int videoFinished = -1; // the serial whose video was decoded to its end
  int audioFinished = -1;
  double audioEnd = NAN; // end time of the newest sound decoded in `serial`
  int64_t decodedCount = 0;
  int64_t droppedFrames = 0; // late pictures never shown
  bool started = false;      // something of this open was presented
  int presentedSerial = -1;  // the serial whose first picture or sound was presented
  bool paused = false;
  bool stopped = false;
  bool ended = false;
  bool buffering = false;
  int bufferPct = -1;
  bool rescale = false;
  QSize outputSize;
  AVFrame *lastShown = nullptr; // presenter: the picture on the screen, for rescaling
  double lastShownPts = NAN;
  double lastShownDuration = 0.0;
  SyncClock ext;
  SyncClock audio;
  int audioClockSerial = -1;
  bool audioMaster = false;
  double positionSec = 0.0;
  double readSec = 0.0; // newest packet time in `serial`, for bufferedMs
  QImage image;
  PlayState state = PlayState::Opening;

  ~Session() {
    for (auto &f : frames)
      av_frame_free(&f.frame);
    av_frame_free(&lastShown);
    vq.clear();
    aq.clear();
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    if (fmt)
      avformat_close_input(&fmt);
    swr_free(&swr);
    sws_freeContext(sws);
  }

  // ---- signals to the UI thread ------------------------------------------

  template <class F> void post(F f) {
    std::lock_guard g(ownerMutex);
    if (!owner)
      return;
    auto self = shared_from_this();
    MediaPlayer *o = owner;
    QMetaObject::invokeMethod(
        o,
        [self, o, f = std::move(f)] {
          if (o->d->session == self)
            f(o);
        },
        Qt::QueuedConnection);
  }

  // The state as the owner sees it, from the flags; lock held.
  PlayState computeState() const {
    if (failed)
      return PlayState::Failed;
    if (!opened)
      return PlayState::Opening;
    if (ended)
      return PlayState::Ended;
    if (stopped)
      return PlayState::Stopped;
    if (buffering)
      return PlayState::Buffering;
    if (!started)
      return PlayState::Opening;
    if (paused)
      return PlayState::Paused;
    return PlayState::Playing;
  }
  void updateState() {
    const PlayState s = computeState();
    if (s == state)
      return;
    state = s;
    post([s](MediaPlayer *o) { o->d->signalState(o, s); });
  }
  void postPosition() {
    if (!positionPosted.exchange(true))
      post([](MediaPlayer *o) { o->d->signalPosition(o); });
  }
  void postFrame() {
    if (!framePosted.exchange(true))
      post([](MediaPlayer *o) {
        o->d->session->framePosted = false;
        emit o->frameChanged();
      });
  }
  void fail(const QString &message) {
    failed = true;
    post([message](MediaPlayer *o) { emit o->failed(message); });
    updateState();
    cv.notify_all();
  }

  // ---- clocks ---------------------------------------------------------------

  // A pending seek stops the clock at once, before the read thread has
  // flushed: until then every queue, the end-of-file flag and the last
  // picture still belong to the old position, and a running clock would play
  // them on (or take the old end for a new one).
  bool clockRunning() const {
    return opened && started && presentedSerial == serial && !seekPending && !seeking && !paused &&
           !stopped && !ended && !buffering && !failed;
  }
  void syncClockRun() {
    const bool run = clockRunning();
    const double now = clock->now();
    if (ext.paused == run)
      ext.setPaused(!run, now);
    if (audio.paused == run)
      audio.setPaused(!run, now);
    if (output && outputRunning != run) {
      outputRunning = run;
      output->setRunning(run);
    }
  }
  bool outputRunning = true; // what the sound device was last told
  double masterClock() {
    const double now = clock->now();
    if (audioMaster && audioClockSerial == serial) {
      // The external clock follows the sound so that losing the device
      // continues from where it was heard.
      const double a = audio.get(now);
      ext.set(a, now);
      return a;
    }
    return ext.get(now);
  }
  void setClockTo(double pts) {
    const double now = clock->now();
    ext.set(pts, now);
    positionSec = std::max(0.0, pts);
    postPosition();
  }

  // ---- the read thread --------------------------------------------------------

  // Every blocking call of the demuxer asks this, often (a tenth of a second
  // at most apart while it waits for the network).
  static int interruptCallback(void *opaque) {
    auto *self = static_cast<Session *>(opaque);
    if (self->abort.load())
      return 1;
    if (self->opening.load() && self->clock->now() > self->openDeadline) {
      self->openTimedOut = true;
      return 1;
    }
    return 0;
  }
  // Read thread: until the streams are known an answer is due within
  // options.openTimeoutSec; after that a silent server is a stall, waited out.
  std::atomic<bool> opening{true};
  std::atomic<bool> openTimedOut{false};
  double openDeadline = 0.0;

  QString openFailureText(int err) const {
    return openTimedOut ? QStringLiteral("The server did not answer.")
                        : openErrorText(err, isStream);
  }

  AVCodecContext *openDecoder(int index) {
    if (index < 0)
      return nullptr;
    const AVCodecParameters *par = fmt->streams[index]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
      return nullptr;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
      return nullptr;
    if (avcodec_parameters_to_context(ctx, par) < 0) {
      avcodec_free_context(&ctx);
      return nullptr;
    }
    ctx->pkt_timebase = fmt->streams[index]->time_base;
    AVDictionary *opts = nullptr;
    // Each decoding thread holds frames of its own: past a few threads the
    // first picture comes later and memory grows with nothing gained at the
    // sizes Flash Video comes in.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, kMaxDecoderThreads);
    av_dict_set_int(&opts, "threads", threads, 0);
    const int ret = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
    if (ret < 0)
      avcodec_free_context(&ctx);
    return ctx;
  }

  bool queuesFull() const {
    if (vq.bytes() + aq.bytes() > kMaxQueueBytes)
      return true;
    const double ahead =
        isStream ? std::max(kLocalReadAheadSec, options.bufferTimeSec + 1.0) : kLocalReadAheadSec;
    auto full = [&](const PacketQueue &q) {
      return q.count() >= kMinQueuePackets && q.duration() >= ahead;
    };
    return (!vdec || full(vq)) && (!adec || full(aq));
  }

  void startAudio(const AVCodecParameters *par) {
    if (device.isNull() || !adec)
      return;
    audioFormat = AudioOutput::chooseFormat(device, par->sample_rate, par->ch_layout.nb_channels);
    bytesPerSecond = audioFormat.bytesForDuration(1000000);
    if (bytesPerSecond <= 0)
      return;
    std::weak_ptr<Session> weak = weak_from_this();
    auto out = std::make_unique<AudioOutput>(
        device, audioFormat,
        [weak](char *data, qint64 max, double played) -> qint64 {
          auto s = weak.lock();
          return s ? s->pullSound(data, max, played) : 0;
        },
        [weak](double played) {
          if (auto s = weak.lock()) {
            std::lock_guard lk(s->m);
            s->updateAudioClock(played);
          }
        },
        [weak] {
          if (auto s = weak.lock()) {
            std::lock_guard lk(s->m);
            s->audioMaster = false;
            s->cv.notify_all();
          }
        });
    if (!out->start())
      return;
    // Held until the first picture is up, so that the device starts with
    // sound rather than with the silence of the wait.
    out->setRunning(false);
    outputRunning = false;
    output = std::move(out);
    audioMaster = true;
  }

  void readLoop() {
    AVFormatContext *ic = avformat_alloc_context();
    if (!ic) {
      std::lock_guard lk(m);
      fail(QStringLiteral("Out of memory."));
      return;
    }
    ic->interrupt_callback.callback = &Session::interruptCallback;
    ic->interrupt_callback.opaque = this;
    // A local name always goes to the file protocol, so a name that looks
    // like a protocol ("concat:", "pipe:") stays a file name; a stream may
    // only use plain HTTP.
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", isStream ? "http,tcp" : "file", 0);
    const QByteArray url =
        isStream ? target.toUtf8()
                 : (QStringLiteral("file:") + QFileInfo(target).absoluteFilePath()).toUtf8();
    openDeadline = clock->now() + options.openTimeoutSec;
    int ret = avformat_open_input(&ic, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
      std::lock_guard lk(m);
      if (!abort)
        fail(openFailureText(ret));
      return;
    }
    {
      std::lock_guard lk(m);
      fmt = ic; // freed by the destructor from here on
    }
    if (abort)
      return;
    ret = avformat_find_stream_info(ic, nullptr);
    opening = false;
    if (abort)
      return;
    if (ret < 0 || openTimedOut) {
      std::lock_guard lk(m);
      fail(openFailureText(ret));
      return;
    }
    videoIndex = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex >= 0 && (ic->streams[videoIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      videoIndex = -1;
    vdec = openDecoder(videoIndex);
    adec = openDecoder(audioIndex);
    if (!vdec)
      videoIndex = -1;
    if (!adec)
      audioIndex = -1;
    if (!vdec && !adec) {
      std::lock_guard lk(m);
      fail(QStringLiteral("No playable picture or sound in this media."));
      return;
    }
    startSec = ic->start_time != AV_NOPTS_VALUE ? ic->start_time / double(AV_TIME_BASE) : 0.0;
    MediaInfo mi;
    if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0)
      mi.durationMs = ic->duration / 1000;
    if (vdec) {
      AVStream *st = ic->streams[videoIndex];
      vtb = st->time_base;
      mi.hasVideo = true;
      mi.videoSize = QSize(st->codecpar->width, st->codecpar->height);
      const AVRational rate = av_guess_frame_rate(ic, st, nullptr);
      if (rate.num > 0 && rate.den > 0)
        frameDurationGuess = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0);
    }
    if (adec) {
      atb = ic->streams[audioIndex]->time_base;
      mi.hasAudio = true;
    }
    const bool canSeek = !isStream || (ic->pb && (ic->pb->seekable & AVIO_SEEKABLE_NORMAL));
    mi.seekable = canSeek && mi.durationMs > 0;
    if (adec)
      startAudio(ic->streams[audioIndex]->codecpar);

    std::unique_lock lk(m);
    if (abort) {
      lk.unlock();
      // Stopped here, not by the last owner of the session, which might be
      // the sound thread itself.
      output.reset();
      return;
    }
    info = mi;
    opened = true;
    paused = options.pauseAtFirstFrame;
    buffering = isStream && options.bufferTimeSec > 0.0;
    threadsStarted = true;
    auto self = shared_from_this();
    if (vdec)
      videoThread = std::thread([self] { self->decodeLoop(true); });
    if (adec)
      audioThread = std::thread([self] { self->decodeLoop(false); });
    presenterThread = std::thread([self] { self->presentLoop(); });
    post([mi](MediaPlayer *o) { emit o->opened(mi); });
    if (buffering) {
      bufferPct = 0;
      post([](MediaPlayer *o) { emit o->bufferingChanged(true, 0); });
    }
    updateState();

    AVPacket *pkt = av_packet_alloc();
    while (!abort) {
      if (seekPending) {
        seekPending = false;
        seeking = true;
        const double t = seekTargetSec;
        lk.unlock();
        ret = seekDemuxer(ic, t);
        lk.lock();
        seeking = false;
        if (ret >= 0)
          flushForSeek(t);
        else if (!seekPending)
          positionSec = ext.get(clock->now()); // stays where the clock stopped
        syncClockRun();
        stopped = stopped && ret >= 0;
        updateState();
        cv.notify_all();
        continue;
      }
      if (eof || queuesFull()) {
        cv.wait(lk);
        continue;
      }
      lk.unlock();
      ret = av_read_frame(ic, pkt);
      lk.lock();
      if (abort)
        break;
      if (ret == AVERROR(EAGAIN))
        continue;
      if (seekPending) {
        av_packet_unref(pkt);
        continue;
      }
      if (ret < 0) {
        // The end, or a cut or broken file: what was read plays, then it ends.
        eof = true;
        if (vdec)
          vq.push(nullptr, serial, NAN);
        if (adec)
          aq.push(nullptr, serial, NAN);
        cv.notify_all();
        continue;
      }
      PacketQueue *q = pkt->stream_index == videoIndex   ? &vq
                       : pkt->stream_index == audioIndex ? &aq
                                                         : nullptr;
      if (!q) {
        av_packet_unref(pkt);
        continue;
      }
      const AVRational tb = q == &vq ? vtb : atb;
      const double pts = ptsSeconds(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, tb, startSec);
      if (!std::isnan(pts))
        readSec = std::max(readSec, pts);
      AVPacket *owned = av_packet_alloc();
      av_packet_move_ref(owned, pkt);
      q->push(owned, serial, pts);
      cv.notify_all();
    }
    av_packet_free(&pkt);
  }

  // Read thread, unlocked. Goes to the key frame at or before t (before the
  // first key frame, which may lie a little after zero: to the first one).
  // In a local FLV file the tag headers tell exactly where each key frame
  // starts and when; the file's own index may round its times, so the seek
  // goes to the tag's byte position. Elsewhere the demuxer seeks by time.
  int seekDemuxer(AVFormatContext *ic, double t) {
    if (!isStream && vdec && QByteArray(ic->iformat->name).split(',').contains("flv")) {
      if (!keyframesScanned) {
        keyframesScanned = true;
        keyframes = flvlib::ScanKeyframes(
            QFile::encodeName(QFileInfo(target).absoluteFilePath()).toStdString());
        addKeyframeIndex(ic, ic->streams[videoIndex], info.durationMs, keyframes);
      }
      const auto targetMs = static_cast<int64_t>(std::llround((t + startSec) * 1000.0));
      if (const flvlib::KeyframeEntry *k = seekPointFor(keyframes, targetMs)) {
        const int ret =
            avformat_seek_file(ic, -1, k->position, k->position, k->position, AVSEEK_FLAG_BYTE);
        if (ret >= 0)
          return ret;
      }
    }
    const auto ts = static_cast<int64_t>((t + startSec) * AV_TIME_BASE);
    int ret = avformat_seek_file(ic, -1, std::numeric_limits<int64_t>::min(), ts, ts, 0);
    if (ret < 0)
      ret = avformat_seek_file(ic, -1, std::numeric_limits<int64_t>::min(), ts,
                               std::numeric_limits<int64_t>::max(), 0);
    return ret;
  }
  bool keyframesScanned = false;                // read thread
  std::vector<flvlib::KeyframeEntry> keyframes; // read thread: exact seek points

  // Lock held. Everything queued belongs to the old position.
  void flushForSeek(double t) {
    ++serial;
    vq.clear();
    aq.clear();
    for (auto &f : frames)
      av_frame_free(&f.frame);
    frames.clear();
    chunks.clear();
    chunkSec = 0.0;
    eof = false;
    ended = false;
    audioEnd = NAN;
    lastShownPts = NAN;
    readSec = t;
    setClockTo(t);
    syncClockRun();
    updateState();
    cv.notify_all();
  }

  // ---- the decoder threads ----------------------------------------------------

  void decodeLoop(bool isVideo) {
    AVCodecContext *ctx = isVideo ? vdec : adec;
    PacketQueue &q = isVideo ? vq : aq;
    AVFrame *frame = av_frame_alloc();
    int decSerial = -1;
    double nextPts = NAN; // where a frame without a time stamp goes
    std::unique_lock lk(m);
    while (!abort) {
      if (q.empty()) {
        cv.wait(lk);
        continue;
      }
      QueuedPacket p = q.pop();
      cv.notify_all();
      if (p.serial != serial) {
        av_packet_free(&p.pkt);
        continue;
      }
      lk.unlock();
      if (p.serial != decSerial) {
        avcodec_flush_buffers(ctx);
        decSerial = p.serial;
        nextPts = NAN;
      }
      int ret = avcodec_send_packet(ctx, p.pkt); // null drains the decoder
      const bool sendFailed = ret < 0 && ret != AVERROR(EAGAIN);
      while (!abort && avcodec_receive_frame(ctx, frame) >= 0) {
        const bool kept = isVideo ? deliverPicture(frame, decSerial, nextPts)
                                  : deliverSound(frame, decSerial, nextPts);
        av_frame_unref(frame);
        if (!kept)
          break;
      }
      const bool endMarker = !p.pkt;
      av_packet_free(&p.pkt);
      if (endMarker)
        avcodec_flush_buffers(ctx); // ready to decode again after a seek back
      lk.lock();
      if (endMarker && decSerial == serial) {
        (isVideo ? videoFinished : audioFinished) = decSerial;
        cv.notify_all();
      }
      (void)sendFailed;
    }
    av_frame_free(&frame);
  }

  // Lock held. A picture whose time is over before it is even queued is
  // dropped at once rather than queued behind, so that a decoder that fell
  // behind catches up with the clock; but the screen is never left without a
  // new picture for more than kMaxUnshownSec of media.
  bool lateOnArrival(double pts, double duration) {
    if (presentedSerial != serial || !clockRunning())
      return false;
    const double newest = frames.empty() ? lastShownPts : frames.back().pts;
    if (std::isnan(newest) || pts - newest >= kMaxUnshownSec)
      return false;
    return pts + duration < masterClock() - kFrameEarlyTolerance;
  }

  bool deliverPicture(AVFrame *frame, int s, double &nextPts) {
    double pts = ptsSeconds(frame->best_effort_timestamp, vtb, startSec);
    if (std::isnan(pts))
      pts = std::isnan(nextPts) ? 0.0 : nextPts;
    double duration = frameDurationGuess;
    if (frame->pkt_duration > 0)
      duration = std::clamp(frame->pkt_duration * av_q2d(vtb), 0.001, 1.0);
    nextPts = pts + duration;
    AVFrame *ref = av_frame_clone(frame);
    if (!ref)
      return false;
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return abort || s != serial || frames.size() < kFrameRing; });
    if (abort || s != serial) {
      av_frame_free(&ref);
      return false;
    }
    if (lateOnArrival(pts, duration)) {
      av_frame_free(&ref);
      ++droppedFrames;
      ++decodedCount;
      return true;
    }
    // A frame stamped before its predecessor (broken time stamps) would stall
    // the queue behind it; it takes its predecessor's time instead.
    if (!frames.empty() && pts < frames.back().pts)
      pts = frames.back().pts;
    if (!frames.empty())
      frames.back().duration = std::clamp(pts - frames.back().pts, 0.0, 1.0);
    frames.push_back({ref, pts, duration, s});
    ++decodedCount;
    cv.notify_all();
    return true;
  }

  bool deliverSound(AVFrame *frame, int s, double &nextPts) {
    if (frame->sample_rate <= 0 || frame->nb_samples <= 0)
      return true;
    double pts = ptsSeconds(frame->best_effort_timestamp, atb, startSec);
    if (std::isnan(pts))
      pts = std::isnan(nextPts) ? 0.0 : nextPts;
    const double duration = frame->nb_samples / double(frame->sample_rate);
    nextPts = pts + duration;
    AudioChunk chunk;
    chunk.pts = pts;
    chunk.duration = duration;
    chunk.serial = s;
    if (output && !resample(frame, chunk.data))
      return true;
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return abort || s != serial || chunkSec < kAudioAheadSec; });
    if (abort || s != serial)
      return false;
    chunkSec += duration;
    audioEnd = pts + duration;
    chunks.push_back(std::move(chunk));
    ++decodedCount;
    cv.notify_all();
    return true;
  }

  bool resample(AVFrame *frame, QByteArray &out) {
    AVChannelLayout in = {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
    else
      av_channel_layout_copy(&in, &frame->ch_layout);
    AVChannelLayout outLayout = {};
    av_channel_layout_default(&outLayout, audioFormat.channelCount());
    if (!swr || swrRate != frame->sample_rate || swrFormat != frame->format ||
        av_channel_layout_compare(&swrLayout, &in) != 0) {
      swr_free(&swr);
      if (swr_alloc_set_opts2(&swr, &outLayout, sampleFormatOf(audioFormat),
                              audioFormat.sampleRate(), &in, AVSampleFormat(frame->format),
                              frame->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&outLayout);
        return false;
      }
      swrRate = frame->sample_rate;
      swrFormat = frame->format;
      av_channel_layout_uninit(&swrLayout);
      av_channel_layout_copy(&swrLayout, &in);
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&outLayout);
    const int maxOut = swr_get_out_samples(swr, frame->nb_samples);
    if (maxOut <= 0)
      return false;
    const int bytesPerSample = audioFormat.bytesPerFrame();
    out.resize(qsizetype(maxOut) * bytesPerSample);
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    const int n = swr_convert(swr, &dst, maxOut, const_cast<const uint8_t **>(frame->extended_data),
                              frame->nb_samples);
    if (n < 0)
      return false;
    out.resize(qsizetype(n) * bytesPerSample);
    return true;
  }
  int swrRate = 0;             // audio decoder thread: what swr was set up for
  int swrFormat = -1;          // audio decoder thread
  AVChannelLayout swrLayout{}; // audio decoder thread

  // ---- the sound device's side -------------------------------------------------

  // What the device was handed, in its own time line: spans of sound with
  // their media time, and of silence. The played time read from the device
  // maps back to the media time actually heard.
  struct DeviceSpan {
    double start = 0.0; // device seconds
    double length = 0.0;
    double pts = 0.0;
    int serial = -1; // -1: silence, which says nothing of the media time
  };
  std::deque<DeviceSpan> deviceSpans;
  double deviceEnd = 0.0; // device seconds handed over so far

  void handOver(double length, double pts, int spanSerial) {
    if (length <= 0.0)
      return;
    if (!deviceSpans.empty()) {
      DeviceSpan &last = deviceSpans.back();
      const bool continues = last.serial == spanSerial &&
                             (spanSerial < 0 || std::abs(last.pts + last.length - pts) < 1e-3);
      if (continues) {
        last.length += length;
        deviceEnd += length;
        return;
      }
    }
    deviceSpans.push_back({deviceEnd, length, pts, spanSerial});
    deviceEnd += length;
  }

  // Lock held. Sets the sound clock from the time the device has played.
  void updateAudioClock(double played) {
    while (deviceSpans.size() > 1 &&
           deviceSpans.front().start + deviceSpans.front().length <= played)
      deviceSpans.pop_front();
    if (deviceSpans.empty() || deviceSpans.front().start > played)
      return;
    const DeviceSpan &span = deviceSpans.front();
    if (span.serial < 0 || span.serial != serial) {
      // Silence, or sound from before a seek: the sound says nothing of the
      // position now; the external clock carries on from where it was heard.
      audioClockSerial = -1;
      return;
    }
    const double now = clock->now();
    audio.set(span.pts + std::min(played - span.start, span.length), now);
    audio.paused = !clockRunning();
    audioClockSerial = span.serial;
  }

  qint64 pullSound(char *data, qint64 max, double played) {
    std::lock_guard lk(m);
    qint64 written = 0;
    if (!abort && clockRunning() && audioMaster && bytesPerSecond > 0) {
      while (written < max && !chunks.empty()) {
        AudioChunk &c = chunks.front();
        if (c.serial != serial) {
          chunkSec -= c.duration;
          chunks.pop_front();
          continue;
        }
        const qint64 n = std::min<qint64>(max - written, c.data.size() - c.offset);
        std::memcpy(data + written, c.data.constData() + c.offset, size_t(n));
        handOver(double(n) / bytesPerSecond, c.pts + double(c.offset) / bytesPerSecond, c.serial);
        written += n;
        c.offset += n;
        if (c.offset >= c.data.size()) {
          chunkSec -= c.duration;
          chunks.pop_front();
        }
      }
    }
    if (written > 0) {
      applyGain(data, written, audioFormat.sampleFormat(), linearGain(volume, muted));
      cv.notify_all();
    }
    if (bytesPerSecond > 0)
      handOver(double(max - written) / bytesPerSecond, 0.0, -1);
    updateAudioClock(played);
    return written;
  }

  // ---- the presenter ------------------------------------------------------------

  QImage render(AVFrame *f, QSize out) {
    if (f->width <= 0 || f->height <= 0)
      return {};
    if (out.isEmpty())
      out = QSize(f->width, f->height);
    out = out.boundedTo(QSize(8192, 8192));
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
    sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), out.width(),
                               out.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                               nullptr);
    if (!sws)
      return {};
    size_t slot = 0;
    QImage img = takePooled(out, slot);
    if (img.isNull())
      return {};
    if (alpha)
      img.reinterpretAsFormat(QImage::Format_ARGB32);
    uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    if (alpha)
      compositeOnBlack(img);
    keepPooled(slot, img);
    return img;
  }

  // Presenter thread. A picture to scale into: one of the last few that
  // nobody holds any more (the UI thread lets go of a picture once it painted
  // a newer one), so a large output does not cost a fresh allocation and its
  // page faults every frame. It leaves the pool while it is written, so that
  // writing does not copy it, and goes back with keepPooled.
  QImage takePooled(QSize size, size_t &slot) {
    for (size_t i = 0; i < pool.size(); ++i) {
      if (pool[i].size() == size && pool[i].isDetached()) {
        slot = i;
        return std::exchange(pool[i], QImage());
      }
    }
    slot = poolNext;
    poolNext = (poolNext + 1) % pool.size();
    pool[slot] = QImage();
    return QImage(size, QImage::Format_RGB32);
  }
  void keepPooled(size_t slot, const QImage &img) { pool[slot] = img; }
  std::array<QImage, 4> pool; // presenter thread
  size_t poolNext = 0;        // presenter thread

  // Lock held on entry and exit; released while scaling.
  void showFrame(std::unique_lock<std::mutex> &lk, QueuedFrame f) {
    const QSize out = outputSize;
    lk.unlock();
    QImage img = render(f.frame, out);
    lk.lock();
    if (f.serial != serial) {
      av_frame_free(&f.frame);
      return;
    }
    av_frame_free(&lastShown);
    lastShown = f.frame;
    lastShownPts = f.pts;
    lastShownDuration = f.duration;
    if (!img.isNull()) {
      image = std::move(img);
      postFrame();
    }
  }

  void dropStale() {
    while (!frames.empty() && frames.front().serial != serial) {
      av_frame_free(&frames.front().frame);
      frames.pop_front();
      cv.notify_all();
    }
    while (!chunks.empty() && chunks.front().serial != serial) {
      chunkSec -= chunks.front().duration;
      chunks.pop_front();
      cv.notify_all();
    }
  }

  // Seconds of media read ahead of the position by the stream that has least.
  double bufferedAhead() const {
    double ahead = kInf;
    if (vdec)
      ahead = std::min(ahead, std::isnan(vq.lastPts()) ? 0.0 : vq.lastPts() - positionSec);
    if (adec)
      ahead = std::min(ahead, std::isnan(aq.lastPts()) ? 0.0 : aq.lastPts() - positionSec);
    return ahead;
  }

  void evaluateBuffering() {
    const int pct = bufferPercent(bufferedAhead(), options.bufferTimeSec);
    if (eof || pct >= 100 || vq.bytes() + aq.bytes() >= kMaxQueueBytes) {
      buffering = false;
      bufferPct = -1;
      post([](MediaPlayer *o) { emit o->bufferingChanged(false, 100); });
      syncClockRun();
      updateState();
    } else if (pct != bufferPct) {
      bufferPct = pct;
      post([pct](MediaPlayer *o) { emit o->bufferingChanged(true, pct); });
    }
  }

  // Lock held. The first picture (or sound) after an open or a seek; it is
  // shown even when paused and sets the clock. False: nothing to present yet.
  bool presentFirst(std::unique_lock<std::mutex> &lk) {
    const bool videoOver = !vdec || (videoFinished == serial && frames.empty());
    if (vdec && !frames.empty()) {
      QueuedFrame f = frames.front();
      frames.pop_front();
      cv.notify_all();
      const int s = serial;
      showFrame(lk, f);
      if (s != serial)
        return true; // a seek came in meanwhile; start over with it
      setClockTo(f.pts);
    } else if (adec && videoOver && !chunks.empty()) {
      setClockTo(chunks.front().pts);
    } else if (videoOver && (!adec || (audioFinished == serial && chunks.empty())) && eof) {
      if (!started && decodedCount == 0) {
        fail(QStringLiteral("The media could not be decoded."));
        return true;
      }
      // Nothing after the seek target: the end is here.
    } else {
      return false;
    }
    presentedSerial = serial;
    started = true;
    syncClockRun();
    updateState();
    return true;
  }

  void presentLoop() {
    std::unique_lock lk(m);
    while (!abort && !failed) {
      dropStale();
      if (rescale && lastShown && presentedSerial == serial) {
        rescale = false;
        AVFrame *copy = av_frame_clone(lastShown);
        QueuedFrame f{copy, lastShownPts, lastShownDuration, serial};
        if (copy)
          showFrame(lk, f);
        continue;
      }
      rescale = false;
      if (buffering)
        evaluateBuffering();
      if (presentedSerial != serial) {
        if (!presentFirst(lk))
          cv.wait(lk);
        continue;
      }
      if (!clockRunning()) {
        cv.wait(lk);
        continue;
      }

      const double master = masterClock();
      double wake = kInf;
      bool needDecoder = false; // the next step waits for a decoder, not for time
      bool shown = false;
      if (vdec) {
        while (!frames.empty()) {
          const double next = frames.size() > 1 ? frames[1].pts : NAN;
          const FrameDecision dec = decideFrame(frames.front().pts, next, master, false);
          if (dec.action == FrameAction::Drop) {
            av_frame_free(&frames.front().frame);
            frames.pop_front();
            ++droppedFrames;
            cv.notify_all();
            continue;
          }
          if (dec.action == FrameAction::Show) {
            QueuedFrame f = frames.front();
            frames.pop_front();
            cv.notify_all();
            if (f.pts - master > kNoSyncThreshold)
              setClockTo(f.pts);
            showFrame(lk, f);
            shown = true;
          } else {
            wake = dec.waitSec;
          }
          break;
        }
        if (shown)
          continue;
        if (frames.empty() && videoFinished != serial)
          needDecoder = true;
      }
      if (adec && !audioMaster) {
        // No device: the sound is taken away as its time passes.
        while (!chunks.empty() &&
               chunks.front().pts + chunks.front().duration <= master + kFrameEarlyTolerance) {
          chunkSec -= chunks.front().duration;
          chunks.pop_front();
          cv.notify_all();
        }
        if (!chunks.empty())
          wake = std::min(wake, chunks.front().pts + chunks.front().duration - master);
        else if (audioFinished != serial && !vdec)
          needDecoder = true;
      }
      positionSec = std::max(0.0, master);
      if (info.durationMs > 0)
        positionSec = std::min(positionSec, info.durationMs / 1000.0);
      postPosition();

      const bool videoDone = !vdec || (videoFinished == serial && frames.empty());
      const bool audioDone = !adec || (audioFinished == serial && chunks.empty());
      if (eof && videoDone && audioDone) {
        double endAt = -kInf;
        if (vdec && !std::isnan(lastShownPts))
          endAt = std::max(endAt, lastShownPts + lastShownDuration);
        if (adec && !std::isnan(audioEnd))
          endAt = std::max(endAt, audioEnd);
        if (master >= endAt - kFrameEarlyTolerance) {
          ended = true;
          paused = true;
          if (std::isfinite(endAt))
            positionSec = std::max(positionSec, endAt);
          if (info.durationMs > 0)
            positionSec = std::min(positionSec, info.durationMs / 1000.0);
          syncClockRun();
          postPosition();
          post([](MediaPlayer *o) { emit o->endOfMedia(); });
          updateState();
          continue;
        }
        wake = std::min(wake, endAt - master);
        needDecoder = false;
      }
      if (isStream && options.bufferTimeSec > 0.0 && !eof) {
        const bool videoStarved = vdec && frames.empty() && vq.empty() && videoFinished != serial;
        const bool audioStarved = adec && chunks.empty() && aq.empty() && audioFinished != serial;
        if (videoStarved || audioStarved) {
          buffering = true;
          bufferPct = -1;
          syncClockRun();
          evaluateBuffering();
          updateState();
          continue;
        }
      }

      if (needDecoder || wake == kInf) {
        cv.wait_for(lk, std::chrono::duration<double>(kMaxRealWaitSec));
      } else if (!(audioMaster && audioClockSerial == serial) && clock->skip(wake)) {
        // A test clock moved on by itself.
      } else {
        cv.wait_for(lk, std::chrono::duration<double>(std::min(wake, kMaxRealWaitSec)));
      }
    }
  }

  // ---- shutdown --------------------------------------------------------------------

  // Stops every thread. A read thread still inside the open is left to return
  // by itself (the interrupt callback makes it quick): a name lookup can block
  // for seconds, and closing must not.
  void shutdown() {
    {
      std::lock_guard g(ownerMutex);
      owner = nullptr;
    }
    abort = true;
    bool joinAll;
    {
      std::lock_guard lk(m);
      joinAll = threadsStarted;
      cv.notify_all();
    }
    if (!joinAll) {
      if (readThread.joinable())
        readThread.detach();
      return;
    }
    for (std::thread *t : {&readThread, &videoThread, &audioThread, &presenterThread})
      if (t->joinable())
        t->join();
    output.reset();
    av_channel_layout_uninit(&swrLayout);
  }
};

// --------------------------------------------------------------------------

void MediaPlayer::Impl::signalPosition(MediaPlayer *o) {
  session->positionPosted = false;
  const int64_t ms = o->positionMs();
  if (ms == lastPositionMs)
    return;
  lastPositionMs = ms;
  emit o->positionChanged(ms);
}

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
  qRegisterMetaType<media::MediaInfo>();
  qRegisterMetaType<media::PlayState>();
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

MediaPlayer::~MediaPlayer() {
  close();
}

void MediaPlayer::setClock(std::shared_ptr<Clock> clock) {
  d->clock = clock ? std::move(clock) : systemClock();
}

void MediaPlayer::setAudioOutputEnabled(bool enabled) {
  d->audioEnabled = enabled;
}

void MediaPlayer::open(const QString &target, const OpenOptions &options) {
  close();
  auto s = std::make_shared<Impl::Session>();
  s->target = target;
  s->options = options;
  s->isStream = target.startsWith(QLatin1String("http://"));
  s->clock = d->clock;
  s->volume = d->volume;
  s->muted = d->muted;
  s->outputSize = d->outputSize;
  if (d->audioEnabled) {
    const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
    if (!dev.isNull())
      s->device = dev;
  }
  s->owner = this;
  d->session = s;
  d->lastPositionMs = -1;
  d->signalState(this, PlayState::Opening);
  s->readThread = std::thread([s] { s->readLoop(); });
}

void MediaPlayer::close() {
  std::shared_ptr<Impl::Session> s = std::move(d->session);
  if (!s)
    return;
  s->shutdown();
  d->signalState(this, PlayState::Idle);
}

void MediaPlayer::play() {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (!s->opened || s->failed)
    return;
  if (s->ended) {
    // From the start again, unless a seek asked for another place first.
    s->ended = false;
    if (!s->seekPending && !s->seeking) {
      s->seekPending = true;
      s->seekTargetSec = 0.0;
      s->positionSec = 0.0;
      s->postPosition();
    }
  }
  s->paused = false;
  s->stopped = false;
  s->syncClockRun();
  s->updateState();
  s->cv.notify_all();
}

void MediaPlayer::pause() {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (!s->opened || s->failed || s->ended)
    return;
  s->paused = true;
  s->syncClockRun();
  s->updateState();
  s->cv.notify_all();
}

void MediaPlayer::stop() {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (!s->opened || s->failed)
    return;
  s->paused = true;
  s->stopped = true;
  s->ended = false;
  s->seekPending = true;
  s->seekTargetSec = 0.0;
  s->positionSec = 0.0;
  s->syncClockRun();
  s->postPosition();
  s->updateState();
  s->cv.notify_all();
}

void MediaPlayer::seek(int64_t positionMs) {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (!s->opened || s->failed || !s->info.seekable)
    return;
  double t = std::max<int64_t>(0, positionMs) / 1000.0;
  if (s->info.durationMs > 0)
    t = std::min(t, s->info.durationMs / 1000.0);
  s->seekPending = true;
  s->seekTargetSec = t;
  s->positionSec = t;
  s->syncClockRun();
  s->postPosition();
  s->cv.notify_all();
}

void MediaPlayer::setVolume(double volume) {
  d->volume = std::clamp(volume, 0.0, 1.0);
  if (d->session)
    d->session->volume = d->volume;
}

void MediaPlayer::setMuted(bool muted) {
  d->muted = muted;
  if (d->session)
    d->session->muted = muted;
}

void MediaPlayer::setOutputSize(const QSize &size) {
  if (size == d->outputSize)
    return;
  d->outputSize = size;
  if (auto &s = d->session) {
    std::lock_guard lk(s->m);
    s->outputSize = size;
    s->rescale = true;
    s->cv.notify_all();
  }
}

PlayState MediaPlayer::state() const {
  if (!d->session)
    return PlayState::Idle;
  std::lock_guard lk(d->session->m);
  return d->session->state;
}

MediaInfo MediaPlayer::info() const {
  if (!d->session)
    return {};
  std::lock_guard lk(d->session->m);
  return d->session->info;
}

int64_t MediaPlayer::positionMs() const {
  if (!d->session)
    return 0;
  std::lock_guard lk(d->session->m);
  return static_cast<int64_t>(std::llround(d->session->positionSec * 1000.0));
}

int64_t MediaPlayer::bufferedMs() const {
  if (!d->session)
    return 0;
  auto &s = *d->session;
  std::lock_guard lk(s.m);
  if (!s.isStream || s.eof)
    return s.info.durationMs > 0 ? s.info.durationMs
                                 : static_cast<int64_t>(std::llround(s.readSec * 1000.0));
  int64_t ms = static_cast<int64_t>(std::llround(s.readSec * 1000.0));
  return s.info.durationMs > 0 ? std::min(ms, s.info.durationMs) : ms;
}

int64_t MediaPlayer::droppedFrames() const {
  if (!d->session)
    return 0;
  std::lock_guard lk(d->session->m);
  return d->session->droppedFrames;
}

QImage MediaPlayer::currentFrame() const {
  if (!d->session)
    return {};
  std::lock_guard lk(d->session->m);
  return d->session->image;
}

} // namespace media
