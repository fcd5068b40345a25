// The read thread: opens the media, starts the other threads, then demuxes
// into the packet queues and carries out seeks.

#include "Demuxer.h"
#include "FfmpegLibs.h"
#include "LiveEdge.h"
#include "MediaLog.h"
#include "Session.h"
#include "TlsOptions.h"

#include <StreamUrl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace media {

namespace {

// Each queue is full when it holds at least this many packets and ...
constexpr size_t kMinQueuePackets = 8;
// ... this many seconds of a local file (a stream's goal is its buffer time).
constexpr double kLocalReadAheadSec = 1.5;
// The duration a demuxer learns while reading is passed on in steps of this
// (milliseconds), not with every packet.
constexpr int64_t kDurationStepMs = 500;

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
  if (self->liveStream && !self->opening.load() &&
      self->clock->now() - self->readAskedAt.load() > kLiveSilenceSec) {
    qCWarning(lcMedia) << "the live stream sent nothing for" << kLiveSilenceSec << "s";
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

AVCodecContext *openDecoderContext(const AVCodecParameters *par, AVRational timeBase, int threads) {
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
    ctx->pkt_timebase = timeBase;
    AVDictionary *opts = nullptr;
    av_dict_set_int(&opts, "threads", threads, 0);
    ret = avcodec_open2(ctx, codec, &opts);
    av_dict_free(&opts);
  }
  if (ret < 0) {
    qCWarning(lcMedia).noquote() << "cannot open the decoder" << codec->name << "on" << threads
                                 << "threads:" << ffmpegError(ret);
    avcodec_free_context(&ctx);
  }
  return ctx;
}

// The side plays stream `index` if its decoder opens; otherwise it stays
// inactive (index -1). A picture decoder starts on one thread: one decodes
// the pictures Flash Video mostly comes in, even 1080p, in a fraction of
// their time, and more only add task switches, memory and a later first
// picture; the decoder thread measures and opens it again on more threads
// where one is too slow (DecodeLoop.cpp).
void Session::openSide(StreamSide &side, int index) {
  side.index = -1;
  if (index < 0)
    return;
  const DemuxedStream &st = demuxer->streams()[size_t(index)];
  AVCodecParameters *par = avcodec_parameters_alloc();
  if (!par || avcodec_parameters_copy(par, st.par) < 0) {
    qCWarning(lcMedia) << "out of memory for the decoder of" << avcodec_get_name(st.par->codec_id);
    avcodec_parameters_free(&par);
    return;
  }
  AVCodecContext *ctx = openDecoderContext(par, st.timeBase, 1);
  if (!ctx) {
    avcodec_parameters_free(&par);
    return;
  }
  side.index = index;
  side.dec = ctx;
  side.par = par;
  side.timeBase = st.timeBase;
}

bool Session::queuesFull(double share) const {
  if (double(video.queue.bytes() + audio.queue.bytes()) > double(kMaxQueueBytes) * share)
    return true;
  // A live stream is read as it comes: what waits unread at the server is
  // time behind the live edge that nothing here could see.
  const double ahead =
      liveStream ? kInf
                 : share * (isStream ? std::max(kLocalReadAheadSec, options.bufferTimeSec + 1.0)
                                     : kLocalReadAheadSec);
  const auto packets = std::max<size_t>(1, size_t(double(kMinQueuePackets) * share));
  auto full = [&](const StreamSide &side) {
    return !side.active() || (side.queue.count() >= packets && side.queue.duration() >= ahead);
  };
  return full(video) && full(audio);
}

void Session::startAudio(const AVCodecParameters *par) {
  if (device.isNull() || !audio.active())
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
  MediaInfo mi;
  if (!openMedia(mi))
    return;
  std::unique_lock lk(m);
  if (!startThreads(mi)) {
    lk.unlock();
    // Stopped here, not by the last owner of the session, which might be the
    // sound thread itself.
    output.reset();
    return;
  }
  readPackets(lk);
  exited |= kReadThread;
}

bool Session::openMedia(MediaInfo &mi) {
  if (const QString &missing = ffmpeg::waitUntilLoaded(); !missing.isEmpty()) {
    std::lock_guard lk(m);
    if (!abort)
      fail(missing);
    return false;
  }
  if (abort)
    return false;
  // A local name always goes to the file protocol, so a name that looks like
  // a protocol ("concat:", "pipe:") stays a file name; a stream may only use
  // HTTP and HTTPS, whose server must show a certificate we trust. FFmpeg
  // takes the name as the bytes the file system holds.
  AVDictionary *opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", isStream ? kStreamProtocols : "file", 0);
  if (isStream)
    setTlsOptions(&opts);
  url = isStream ? target.toUtf8() : QByteArray("file:") + pathBytes;
  openDeadline = clock->now() + options.openTimeoutSec;
  const AVIOInterruptCB interrupt{&Session::interruptCallback, this};
  int ret = 0;
  std::unique_ptr<Demuxer> opened = openDemuxer(url, interrupt, &opts, &ret);
  av_dict_free(&opts);
  opening = false;
  if (abort)
    return false;
  if (!opened || openTimedOut) {
    std::lock_guard lk(m);
    fail(openFailureText(ret));
    return false;
  }
  demuxer = std::move(opened); // freed by the destructor from here on
  Demuxer &dm = *demuxer;
  openSide(video, dm.bestStream(AVMEDIA_TYPE_VIDEO));
  openSide(audio, dm.bestStream(AVMEDIA_TYPE_AUDIO));
  if (!video.active() && !audio.active()) {
    std::lock_guard lk(m);
    fail(QStringLiteral("No playable picture or sound in this media."));
    return false;
  }
  dm.selectStreams(video.index, audio.index);
  startSec = dm.startSec();
  if (const double d = dm.durationSec(); std::isfinite(d) && d > 0.0)
    mi.durationMs = static_cast<int64_t>(std::floor(d * 1000.0 + 1e-6));
  if (video.active()) {
    const DemuxedStream &st = dm.streams()[size_t(video.index)];
    mi.hasVideo = true;
    mi.videoSize = QSize(st.par->width, st.par->height);
    const AVRational rate = st.frameRate;
    if (rate.num > 0 && rate.den > 0)
      frameDurationGuess = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0);
  }
  mi.hasAudio = audio.active();
  const bool canSeek = !isStream || dm.canSeek();
  mi.seekable = canSeek && mi.durationMs > 0;
  liveStream = isStream && dm.isLive();
  mi.live = liveStream;
  if (liveStream)
    mi.durationMs = 0;
  if (audio.active())
    startAudio(dm.streams()[size_t(audio.index)].par);
  return true;
}

bool Session::startThreads(const MediaInfo &mi) {
  if (abort)
    return false;
  info = mi;
  run = options.pauseAtFirstFrame ? Run::Paused : Run::Playing;
  buffering = isStream && bufferGoalSec() > 0.0;
  threadsStarted = true;
  live = kReadThread | kPresenterThread;
  qCDebug(lcMedia).noquote() << "opened" << desktop::RedactUrl(target) << "duration"
                             << mi.durationMs << "ms video" << mi.videoSize << "audio"
                             << mi.hasAudio << "sound device" << (output != nullptr);
  auto self = shared_from_this();
  for (StreamSide *side : {&video, &audio}) {
    if (!side->active())
      continue;
    live |= side->thread;
    side->decoder = std::thread([self, side] {
      nameThread(("ov-" + std::string(side->kind)).c_str());
      self->decodeLoop(*side);
    });
  }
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
  return true;
}

void Session::readPackets(std::unique_lock<std::mutex> &lk) {
  AVPacket *pkt = av_packet_alloc();
  while (!abort) {
    Demuxer &dm = *demuxer; // a live stream connected again has another
    if (seek == SeekStep::Asked) {
      seek = SeekStep::Taken;
      const double t = seekTargetSec;
      if (isStream && !buffering && bufferGoalSec() > 0.0) {
        // A stream may have to read far (or from its start again) to get
        // there: the bar says so meanwhile, and the buffer fills after it.
        buffering = true;
        bufferPct = 0;
        post([](MediaPlayer *o) { emit o->bufferingChanged(true, 0); });
        syncClockRun();
        updateState();
      }
      lk.unlock();
      const int ret = dm.seek(t);
      lk.lock();
      const bool askedAgain = seek == SeekStep::Asked;
      if (!askedAgain)
        seek = SeekStep::None;
      if (ret >= 0) {
        flushForSeek(t);
      } else {
        qCWarning(lcMedia) << "seek to" << t << "s failed:" << ffmpegError(ret);
        if (!askedAgain)
          positionSec = extClock.get(clock->now()); // stays where the clock stopped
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
    readAskedAt = clock->now();
    lk.unlock();
    const int ret = dm.read(pkt);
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
    if (ret < 0 && liveStream && reconnectLive(lk)) {
      if (run == Run::Failed)
        break;
      continue;
    }
    if (ret < 0) {
      // The end, or a cut or broken file: what was read plays, then it ends.
      if (ret == AVERROR_EOF)
        qCDebug(lcMedia) << "end of the media read";
      else
        qCWarning(lcMedia) << "reading stopped:" << ffmpegError(ret);
      eof = true;
      growDuration(dm, true);
      for (StreamSide *side : {&video, &audio})
        if (side->active())
          side->queue.push(nullptr, serial, NAN);
      notify();
      continue;
    }
    StreamSide *side = sideOf(pkt->stream_index);
    if (!side) {
      av_packet_unref(pkt);
      continue;
    }
    if (liveOffsetSec != 0.0) {
      const auto shift = int64_t(std::llround(liveOffsetSec / av_q2d(side->timeBase)));
      if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts += shift;
      if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts += shift;
    }
    const double pts =
        ptsSeconds(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, side->timeBase, startSec);
    if (!std::isnan(pts))
      readSec = std::max(readSec, pts);
    AVPacket *owned = av_packet_alloc();
    av_packet_move_ref(owned, pkt);
    side->queue.push(owned, serial, pts);
    ++packetsRead;
    growDuration(dm, false);
    // The decoder of the stream; the presenter too while it buffers, since
    // the packets are what it counts.
    notify(side->thread | (buffering ? kPresenterThread : 0u));
  }
  av_packet_free(&pkt);
}

bool Session::reconnectLive(std::unique_lock<std::mutex> &lk) {
  for (int attempt = 1;; ++attempt) {
    const double wait = reconnectDelaySec(attempt);
    if (wait < 0.0) {
      fail(QStringLiteral("The connection to the live stream was lost."));
      return true;
    }
    qCWarning(lcMedia).noquote() << "the live stream" << desktop::RedactUrl(target)
                                 << "dropped; connecting again in" << wait << "s (attempt"
                                 << attempt << ")";
    post([attempt](MediaPlayer *o) { emit o->reconnecting(attempt); });
    // The wait is on the engine's clock, so a test's clock runs it at once.
    const double due = clock->now() + wait;
    for (double now = clock->now(); !abort && now < due; now = clock->now())
      if (!clock->skip(due - now))
        cvOf(kReadThread).wait_for(lk, std::chrono::duration<double>(std::min(due - now, 0.1)));
    if (abort)
      return true;
    reading = true; // waiting for the network, as inside the demuxer
    lk.unlock();
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", kStreamProtocols, 0);
    setTlsOptions(&opts);
    openTimedOut = false;
    // A relay that holds a request for a stream it has no more (waiting for
    // a publisher) must not keep the player at it for the whole open time.
    openDeadline = clock->now() + std::min(options.openTimeoutSec, kLiveReconnectTimeoutSec);
    opening = true;
    const AVIOInterruptCB interrupt{&Session::interruptCallback, this};
    int err = 0;
    std::unique_ptr<Demuxer> d = openDemuxer(url, interrupt, &opts, &err);
    av_dict_free(&opts);
    opening = false;
    lk.lock();
    reading = false;
    if (abort)
      return true;
    if (!d || openTimedOut) {
      if (err == AVERROR_HTTP_NOT_FOUND) {
        qCDebug(lcMedia) << "the live stream is gone: its end";
        post([](MediaPlayer *o) { emit o->reconnecting(0); });
        return false;
      }
      qCWarning(lcMedia).noquote()
          << "connecting again failed:"
          << (openTimedOut ? QStringLiteral("no answer") : ffmpegError(err));
      continue;
    }
    // The same streams must come back, or the decoders could not go on.
    const int v = d->bestStream(AVMEDIA_TYPE_VIDEO), a = d->bestStream(AVMEDIA_TYPE_AUDIO);
    auto same = [&](const StreamSide &side, int index) {
      if (!side.active())
        return true;
      return index >= 0 && d->streams()[size_t(index)].par->codec_id ==
                               demuxer->streams()[size_t(side.index)].par->codec_id;
    };
    if (!same(video, v) || !same(audio, a)) {
      fail(QStringLiteral("The live stream came back with other codecs."));
      return true;
    }
    if (video.active())
      video.index = v;
    if (audio.active())
      audio.index = a;
    d->selectStreams(video.active() ? v : -1, audio.active() ? a : -1);
    // Its packets follow on after the last one read, about a frame later.
    liveOffsetSec = readSec + startSec + frameDurationGuess - d->startSec();
    demuxer = std::move(d);
    qCDebug(lcMedia) << "the live stream is back after" << attempt << "attempt(s)";
    post([](MediaPlayer *o) { emit o->reconnecting(0); });
    return true;
  }
}

void Session::growDuration(const Demuxer &dm, bool atEnd) {
  if (dm.isLive() || info.durationMs <= 0)
    return;
  const double d = dm.durationSec();
  if (!std::isfinite(d))
    return;
  const auto ms = static_cast<int64_t>(std::floor(d * 1000.0 + 1e-6));
  if (ms <= info.durationMs || (!atEnd && ms < info.durationMs + kDurationStepMs))
    return;
  qCDebug(lcMedia) << "the media is longer than it said:" << ms << "ms";
  info.durationMs = ms;
  post([ms](MediaPlayer *o) { emit o->durationChanged(ms); });
}

// Lock held. Everything queued belongs to the old position.
void Session::flushForSeek(double t) {
  ++serial;
  video.queue.clear();
  audio.queue.clear();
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
