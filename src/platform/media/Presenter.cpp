// The presenter thread: shows each picture at its time on the master clock,
// scaled to the output size, and decides buffering and the end.

#include "FrameTiming.h"
#include "MediaLog.h"
#include "Session.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace media {

namespace {

// The longest real-time wait of the presenter (seconds): the audio clock moves
// on its own, so the presenter looks at it at least this often.
constexpr double kMaxRealWaitSec = 0.05;

// Bytes after a picture's last row that the scaler may write to.
constexpr qsizetype kWriteSlack = 256;

} // namespace

QImage ImagePool::take(QSize size, size_t &slot) {
  for (size_t i = 0; i < pool_.size(); ++i) {
    if (pool_[i].size() == size && pool_[i].isDetached()) {
      slot = i;
      return std::exchange(pool_[i], QImage());
    }
  }
  slot = next_;
  next_ = (next_ + 1) % pool_.size();
  pool_[slot] = QImage();
  // The scaler's vector code writes whole blocks of pixels and may run past
  // the end of the last row; the slack after the rows takes that.
  const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
  const qsizetype bytes = bytesPerLine * size.height() + kWriteSlack;
  auto *data = static_cast<uchar *>(std::malloc(size_t(bytes)));
  if (!data)
    return {};
  return QImage(data, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, std::free,
                data);
}

AVFrame *Session::scaleYuv(AVFrame *f, QSize out) {
  if (!scaledYuv)
    scaledYuv = av_frame_alloc();
  if (!scaledYuv)
    return nullptr;
  if (scaledYuv->width != out.width() || scaledYuv->height != out.height()) {
    av_frame_unref(scaledYuv);
    scaledYuv->format = AV_PIX_FMT_YUV420P;
    scaledYuv->width = out.width();
    scaledYuv->height = out.height();
    if (av_frame_get_buffer(scaledYuv, 0) < 0) {
      av_frame_unref(scaledYuv);
      return nullptr;
    }
  }
  // Enlarging, the fast bilinear filter halves the scaling's cost (a full
  // screen's picture spends most of its time here) and looks the same; it
  // filters too little for shrinking, which keeps the plain one.
  const bool enlarging = out.width() >= f->width && out.height() >= f->height;
  swsYuv = sws_getCachedContext(
      swsYuv, f->width, f->height, AV_PIX_FMT_YUV420P, out.width(), out.height(),
      AV_PIX_FMT_YUV420P, enlarging ? SWS_FAST_BILINEAR : SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!swsYuv)
    return nullptr;
  sws_scale(swsYuv, f->data, f->linesize, 0, f->height, scaledYuv->data, scaledYuv->linesize);
  return scaledYuv;
}

QImage Session::render(AVFrame *f, QSize out) {
  if (f->width <= 0 || f->height <= 0)
    return {};
  if (out.isEmpty())
    out = QSize(f->width, f->height);
  out = out.boundedTo(QSize(8192, 8192));
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
  const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
  if (f->format == AV_PIX_FMT_YUV420P && out != QSize(f->width, f->height)) {
    f = scaleYuv(f, out);
    if (!f)
      return {};
  }
  sws =
      sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), out.width(),
                           out.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) {
    qCWarning(lcMedia) << "cannot scale" << (desc ? desc->name : "?") << f->width << "x"
                       << f->height << "to" << out;
    return {};
  }
  size_t slot = 0;
  QImage img = pool.take(out, slot);
  if (img.isNull()) {
    qCWarning(lcMedia) << "out of memory for a picture of" << out;
    return {};
  }
  if (alpha)
    img.reinterpretAsFormat(QImage::Format_ARGB32);
  uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
  int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
  sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
  if (alpha)
    compositeOnBlack(img);
  pool.keep(slot, img);
  return img;
}

// Lock held on entry and exit; released while scaling.
void Session::showFrame(std::unique_lock<std::mutex> &lk, QueuedFrame f) {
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

void Session::dropStale() {
  while (!frames.empty() && frames.front().serial != serial) {
    av_frame_free(&frames.front().frame);
    frames.pop_front();
    notify();
  }
  while (!chunks.empty() && chunks.front().serial != serial) {
    chunkSec -= chunks.front().duration;
    chunks.pop_front();
    notify();
  }
}

// Seconds of media read ahead of the position by the stream that has least.
double Session::bufferedAhead() const {
  double ahead = kInf;
  if (vdec)
    ahead = std::min(ahead, std::isnan(vq.lastPts()) ? 0.0 : vq.lastPts() - positionSec);
  if (adec)
    ahead = std::min(ahead, std::isnan(aq.lastPts()) ? 0.0 : aq.lastPts() - positionSec);
  return ahead;
}

void Session::evaluateBuffering() {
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

// Lock held. The first picture (or sound) after an open or a seek; it is shown
// even when paused and sets the clock. False: nothing to present yet.
bool Session::presentFirst(std::unique_lock<std::mutex> &lk) {
  // What is queued while a seek is on its way belongs to the old place: it
  // would set the clock, and the position, back there. The flush wakes us.
  if (seek != SeekStep::None)
    return false;
  if (vdec && !frames.empty()) {
    QueuedFrame f = frames.front();
    frames.pop_front();
    notify(kVideoThread); // room in the ring
    const int s = serial;
    showFrame(lk, f);
    if (s != serial || seek != SeekStep::None)
      return true; // a seek came in meanwhile; start over with it
    setClockTo(f.pts);
  } else if (adec && videoDone() && !chunks.empty()) {
    setClockTo(chunks.front().pts);
  } else if (videoDone() && audioDone() && eof) {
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

// Lock held. The next picture while paused, one per step asked for; the
// sound queued behind it is cut to its time, so that playing on starts there.
// False: the picture is not decoded yet.
bool Session::stepFrame(std::unique_lock<std::mutex> &lk) {
  if (run != Run::Paused || !vdec) {
    framesToStep = 0;
    return true;
  }
  if (frames.empty()) {
    if (videoFinished == serial)
      framesToStep = 0; // the last picture is up already
    return videoFinished == serial;
  }
  QueuedFrame f = frames.front();
  frames.pop_front();
  --framesToStep;
  notify(kVideoThread); // room in the ring
  const int s = serial;
  showFrame(lk, f);
  if (s != serial || seek != SeekStep::None)
    return true;
  setClockTo(f.pts);
  // What the device still holds was queued for the old place: it tells
  // nothing of the new one, and the external clock carries on from here.
  audio.invalidate();
  for (DeviceSpan &span : deviceSpans)
    span.serial = -1;
  soundJumped = true;
  while (!chunks.empty() && chunks.front().pts + chunks.front().duration <= f.pts) {
    chunkSec -= chunks.front().duration;
    chunks.pop_front();
  }
  if (!chunks.empty() && bytesPerSecond > 0 && chunks.front().pts < f.pts) {
    AudioChunk &c = chunks.front();
    const qsizetype frameBytes = std::max(1, audioFormat.bytesPerFrame());
    const auto skip = qsizetype((f.pts - c.pts) * bytesPerSecond) / frameBytes * frameBytes;
    c.offset = std::clamp(skip, c.offset, c.data.size());
  }
  notify(kAudioThread);
  return true;
}

void Session::presentLoop() {
  std::unique_lock lk(m);
  while (!abort && run != Run::Failed) {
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
        sleep(lk, kPresenterThread);
      continue;
    }
    if (framesToStep > 0) {
      if (!stepFrame(lk))
        sleep(lk, kPresenterThread);
      continue;
    }
    if (!clockRunning()) {
      sleep(lk, kPresenterThread);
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
          roomInRing();
          continue;
        }
        if (dec.action == FrameAction::Show) {
          QueuedFrame f = frames.front();
          frames.pop_front();
          roomInRing();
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
      // No device: the sound is taken away as its time passes; with a
      // picture to wait for, at that picture's time rather than at each piece's.
      bool taken = false;
      while (!chunks.empty() &&
             chunks.front().pts + chunks.front().duration <= master + kFrameEarlyTolerance) {
        chunkSec -= chunks.front().duration;
        chunks.pop_front();
        taken = true;
      }
      if (taken)
        roomForSound();
      if (!chunks.empty() && (!vdec || wake == kInf))
        wake = std::min(wake, chunks.front().pts + chunks.front().duration - master);
      else if (chunks.empty() && audioFinished != serial && !vdec)
        needDecoder = true;
    }
    positionSec = clampToDuration(master);
    postPosition();

    if (eof && videoDone() && audioDone()) {
      double endAt = -kInf;
      if (vdec && !std::isnan(lastShownPts))
        endAt = std::max(endAt, lastShownPts + lastShownDuration);
      if (adec && !std::isnan(audioEnd))
        endAt = std::max(endAt, audioEnd);
      if (master >= endAt - kFrameEarlyTolerance) {
        run = Run::Ended;
        if (std::isfinite(endAt))
          positionSec = std::max(positionSec, endAt);
        positionSec = clampToDuration(positionSec);
        syncClockRun();
        postPosition();
        qCDebug(lcMedia) << "end of the media at" << positionSec << "s";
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
        qCDebug(lcMedia) << "stalled; buffering" << options.bufferTimeSec << "s";
        buffering = true;
        bufferPct = -1;
        syncClockRun();
        evaluateBuffering();
        updateState();
        continue;
      }
    }

    // wake is media time; the clock runs at the rate.
    const double wakeWall = wake / rate;
    if (!needDecoder && wake != kInf && !(audioMaster && audio.fresh()) && clock->skip(wakeWall))
      continue; // a test clock moved on by itself
    // On a clock a test holds, only waiting is left to do: the presenter
    // counts as asleep for isSettled until it is woken.
    const unsigned held = !needDecoder && clock->held() ? kPresenterThread : 0u;
    asleep |= held;
    cvOf(kPresenterThread)
        .wait_for(lk, std::chrono::duration<double>(needDecoder || wake == kInf
                                                        ? kMaxRealWaitSec
                                                        : std::min(wakeWall, kMaxRealWaitSec)));
    asleep &= ~held;
  }
  exited |= kPresenterThread;
}

} // namespace media
