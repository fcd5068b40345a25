// The read thread: opens the media, starts the other threads, then demuxes
// into the packet queues and carries out seeks.

#include "FfmpegLibs.h"
#include "MediaLog.h"
#include "Session.h"
#include "TlsOptions.h"

#include <StreamUrl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace media {

namespace {

// Each queue is full when it holds at least this many packets and ...
constexpr size_t kMinQueuePackets = 8;
// ... this many seconds of a local file (a stream's goal is its buffer time).
constexpr double kLocalReadAheadSec = 1.5;
// Decoder threads per stream at most (see openDecoder).
constexpr int kMaxDecoderThreads = 4;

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
  return QStringLiteral("Cannot open the media: %1.").arg(ffmpegError(err));
}

// Decoding threads for a stream. Each one holds frames of its own and every
// picture wakes them all: for the small pictures Flash Video mostly comes in,
// one thread decodes a frame in a few milliseconds and more threads only add
// task switches and a later first picture. Larger pictures get a thread per
// kPixelsPerDecoderThread, up to what the machine has.
constexpr int kPixelsPerDecoderThread = 640 * 480;

int decoderThreads(const AVCodecParameters *par) {
  if (par->codec_type != AVMEDIA_TYPE_VIDEO)
    return 1;
  const int64_t pixels = int64_t(std::max(par->width, 1)) * std::max(par->height, 1);
  const int wanted = int((pixels + kPixelsPerDecoderThread - 1) / kPixelsPerDecoderThread);
  return std::clamp(std::min(wanted, QThread::idealThreadCount()), 1, kMaxDecoderThreads);
}

} // namespace

// Every blocking call of the demuxer asks this, often (a tenth of a second at
// most apart while it waits for the network).
int Session::interruptCallback(void *opaque) {
  auto *self = static_cast<Session *>(opaque);
  ++self->interruptPolls;
  if (self->abort.load())
    return 1;
  if (self->opening.load() && self->clock->now() > self->openDeadline) {
    if (!self->openTimedOut.exchange(true))
      qCWarning(lcMedia).noquote() << "open of" << desktop::RedactUrl(self->target)
                                   << "timed out after" << self->options.openTimeoutSec << "s";
    return 1;
  }
  return 0;
}

QString Session::openFailureText(int err) const {
  if (!openTimedOut)
    qCWarning(lcMedia).noquote() << "open of" << desktop::RedactUrl(target)
                                 << "failed:" << ffmpegError(err);
  if (!openTimedOut && isStream && certificateRefused())
    return QStringLiteral("The server's certificate could not be verified.");
  return openTimedOut ? QStringLiteral("The server did not answer.") : openErrorText(err, isStream);
}

AVCodecContext *Session::openDecoder(int index) {
  if (index < 0)
    return nullptr;
  const AVCodecParameters *par = fmt->streams[index]->codecpar;
  const AVCodec *codec = avcodec_find_decoder(par->codec_id);
  if (!codec) {
    qCWarning(lcMedia) << "no decoder for" << avcodec_get_name(par->codec_id);
    return nullptr;
  }
  AVCodecContext *ctx = avcodec_alloc_context3(codec);
  if (!ctx) {
    qCWarning(lcMedia) << "out of memory for the decoder of" << codec->name;
    return nullptr;
  }
  int ret = avcodec_parameters_to_context(ctx, par);
  if (ret >= 0) {
    ctx->pkt_timebase = fmt->streams[index]->time_base;
    AVDictionary *opts = nullptr;
    av_dict_set_int(&opts, "threads", decoderThreads(par), 0);
    ret = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
  }
  if (ret < 0) {
    qCWarning(lcMedia).noquote() << "cannot open the decoder" << codec->name << ":"
                                 << ffmpegError(ret);
    avcodec_free_context(&ctx);
  }
  return ctx;
}

bool Session::queuesFull(double share) const {
  if (double(vq.bytes() + aq.bytes()) > double(kMaxQueueBytes) * share)
    return true;
  const double ahead = share * (isStream ? std::max(kLocalReadAheadSec, options.bufferTimeSec + 1.0)
                                         : kLocalReadAheadSec);
  const auto packets = std::max<size_t>(1, size_t(double(kMinQueuePackets) * share));
  auto full = [&](const PacketQueue &q) { return q.count() >= packets && q.duration() >= ahead; };
  return (!vdec || full(vq)) && (!adec || full(aq));
}

void Session::startAudio(const AVCodecParameters *par) {
  if (device.isNull() || !adec)
    return;
  audioFormat = AudioOutput::chooseFormat(device, par->sample_rate, par->ch_layout.nb_channels);
  bytesPerSecond = audioFormat.bytesForDuration(1000000);
  if (bytesPerSecond <= 0) {
    qCWarning(lcMedia) << "the sound device offers no usable format; playing without sound";
    return;
  }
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
          qCWarning(lcMedia) << "the sound device went away; the wall clock takes over";
          std::lock_guard lk(s->m);
          s->audioMaster = false;
          s->notify();
        }
      });
  if (!out->start()) {
    qCWarning(lcMedia).noquote() << "cannot start the sound device" << device.description()
                                 << "; playing without sound";
    return;
  }
  // Held until the first picture is up, so that the device starts with sound
  // rather than with the silence of the wait.
  out->setRunning(false);
  outputRunning = false;
  output = std::move(out);
  audioMaster = true;
}

void Session::readLoop() {
  if (const QString &missing = ffmpeg::waitUntilLoaded(); !missing.isEmpty()) {
    std::lock_guard lk(m);
    if (!abort)
      fail(missing);
    return;
  }
  if (abort)
    return;
  AVFormatContext *ic = avformat_alloc_context();
  if (!ic) {
    std::lock_guard lk(m);
    fail(QStringLiteral("Out of memory."));
    return;
  }
  ic->interrupt_callback.callback = &Session::interruptCallback;
  ic->interrupt_callback.opaque = this;
  // A local name always goes to the file protocol, so a name that looks like
  // a protocol ("concat:", "pipe:") stays a file name; a stream may only use
  // HTTP and HTTPS, whose server must show a certificate we trust. FFmpeg
  // takes the name as the bytes the file system holds.
  AVDictionary *opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", isStream ? kStreamProtocols : "file", 0);
  if (isStream)
    setTlsOptions(&opts);
  const QByteArray url = isStream ? target.toUtf8() : QByteArray("file:") + pathBytes;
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
    // Stopped here, not by the last owner of the session, which might be the
    // sound thread itself.
    output.reset();
    return;
  }
  info = mi;
  run = options.pauseAtFirstFrame ? Run::Paused : Run::Playing;
  buffering = isStream && options.bufferTimeSec > 0.0;
  threadsStarted = true;
  live = kReadThread | kPresenterThread | (vdec ? kVideoThread : 0u) | (adec ? kAudioThread : 0u);
  qCDebug(lcMedia).noquote() << "opened" << desktop::RedactUrl(target) << "duration"
                             << mi.durationMs << "ms video" << mi.videoSize << "audio"
                             << mi.hasAudio << "sound device" << (output != nullptr);
  auto self = shared_from_this();
  if (vdec)
    videoThread = std::thread([self] {
      nameThread("ov-video");
      self->decodeLoop(true);
    });
  if (adec)
    audioThread = std::thread([self] {
      nameThread("ov-audio");
      self->decodeLoop(false);
    });
  presenterThread = std::thread([self] {
    nameThread("ov-present");
    self->presentLoop();
  });
  post([mi](MediaPlayer *o) { emit o->opened(mi); });
  if (buffering) {
    bufferPct = 0;
    post([](MediaPlayer *o) { emit o->bufferingChanged(true, 0); });
  }
  updateState();

  AVPacket *pkt = av_packet_alloc();
  while (!abort) {
    if (seek == SeekStep::Asked) {
      seek = SeekStep::Taken;
      const double t = seekTargetSec;
      lk.unlock();
      ret = seekDemuxer(ic, t);
      lk.lock();
      const bool askedAgain = seek == SeekStep::Asked;
      if (!askedAgain)
        seek = SeekStep::None;
      if (ret >= 0) {
        flushForSeek(t);
      } else {
        qCWarning(lcMedia) << "seek to" << t << "s failed:" << ffmpegError(ret);
        if (!askedAgain)
          positionSec = ext.get(clock->now()); // stays where the clock stopped
        if (run == Run::Stopped)
          run = Run::Paused;
      }
      syncClockRun();
      updateState();
      notify();
      continue;
    }
    if (eof || queuesFull(readerResting ? kRefillShare : 1.0)) {
      readerResting = !eof;
      sleep(lk, kReadThread);
      continue;
    }
    readerResting = false;
    reading = true;
    lk.unlock();
    ret = av_read_frame(ic, pkt);
    lk.lock();
    reading = false;
    if (abort)
      break;
    if (ret == AVERROR(EAGAIN))
      continue;
    if (seek == SeekStep::Asked) {
      av_packet_unref(pkt);
      continue;
    }
    if (ret < 0) {
      // The end, or a cut or broken file: what was read plays, then it ends.
      if (ret == AVERROR_EOF)
        qCDebug(lcMedia) << "end of the media read";
      else
        qCWarning(lcMedia) << "reading stopped:" << ffmpegError(ret);
      eof = true;
      if (vdec)
        vq.push(nullptr, serial, NAN);
      if (adec)
        aq.push(nullptr, serial, NAN);
      notify();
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
    ++packetsRead;
    // The decoder of the stream; the presenter too while it buffers, since
    // the packets are what it counts.
    notify((q == &vq ? kVideoThread : kAudioThread) | (buffering ? kPresenterThread : 0u));
  }
  av_packet_free(&pkt);
  exited |= kReadThread;
}

// Unlocked. Goes to the key frame at or before t (before the first key frame,
// which may lie a little after zero: to the first one). In a local FLV file
// the tag headers tell exactly where each key frame starts and when; the
// file's own index may round its times, so the seek goes to the tag's byte
// position. Elsewhere the demuxer seeks by time.
int Session::seekDemuxer(AVFormatContext *ic, double t) {
  if (!isStream && vdec && QByteArray(ic->iformat->name).split(',').contains("flv")) {
    if (!keyframesScanned) {
      keyframesScanned = true;
      keyframes = flvlib::ScanKeyframes(pathBytes.toStdString());
      addKeyframeIndex(ic, ic->streams[videoIndex], info.durationMs, keyframes);
    }
    const auto targetMs = static_cast<int64_t>(std::llround((t + startSec) * 1000.0));
    if (const flvlib::KeyframeEntry *k = seekPointFor(keyframes, targetMs)) {
      const int ret =
          avformat_seek_file(ic, -1, k->position, k->position, k->position, AVSEEK_FLAG_BYTE);
      if (ret >= 0)
        return ret;
      qCWarning(lcMedia) << "seek to the key frame at byte" << k->position
                         << "failed:" << ffmpegError(ret) << "; seeking by time";
    }
  }
  const auto ts = static_cast<int64_t>((t + startSec) * AV_TIME_BASE);
  int ret = avformat_seek_file(ic, -1, std::numeric_limits<int64_t>::min(), ts, ts, 0);
  if (ret < 0)
    ret = avformat_seek_file(ic, -1, std::numeric_limits<int64_t>::min(), ts,
                             std::numeric_limits<int64_t>::max(), 0);
  return ret;
}

// Lock held. Everything queued belongs to the old position.
void Session::flushForSeek(double t) {
  ++serial;
  vq.clear();
  aq.clear();
  for (auto &f : frames)
    av_frame_free(&f.frame);
  frames.clear();
  chunks.clear();
  chunkSec = 0.0;
  eof = false;
  if (run == Run::Ended)
    run = Run::Paused;
  audioEnd = NAN;
  lastShownPts = NAN;
  readSec = t;
  setClockTo(t);
  syncClockRun();
  updateState();
  notify();
}

} // namespace media
