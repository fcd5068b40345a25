// The presenter thread: shows each picture at its time on the master clock,
// scaled to the output size, and decides buffering and the end.

#include "FrameTiming.h"
#include "LiveEdge.h"
#include "MediaLog.h"
#include "Session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace media {

namespace {

// The longest real-time wait of the presenter (seconds): the audio clock moves
// on its own, so the presenter looks at it at least this often.
constexpr double kMaxRealWaitSec = 0.05;

} // namespace

// Lock held on entry and exit; released while scaling.
void Session::showFrame(std::unique_lock<std::mutex> &lk, QueuedFrame f, bool again) {
  const QSize out = outputSize;
  lk.unlock();
  Picture pic = scaler.present(f.frame, out);
  lk.lock();
  if (f.serial != serial) {
    av_frame_free(&f.frame);
    return;
  }
  av_frame_free(&lastShown);
  lastShown = f.frame;
  lastShownPts = f.pts;
  lastShownDuration = f.duration;
  if (!again)
    ++picturesShown;
  if (!pic.isNull()) {
    pic.number = picturesShown;
    picture = std::move(pic);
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
  for (const StreamSide *side : {&video, &audio})
    if (side->active()) {
      const double last = side->queue.lastPts();
      ahead = std::min(ahead, std::isnan(last) ? 0.0 : last - positionSec);
    }
  return ahead;
}

void Session::evaluateBuffering() {
  // A seek on its way ends buffering only once it has landed: what is
  // queued until then belongs to the old place.
  if (seek != SeekStep::None)
    return;
  const int pct = bufferPercent(bufferedAhead(), bufferGoalSec());
  if (eof || pct >= 100 || video.queue.bytes() + audio.queue.bytes() >= kMaxQueueBytes) {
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
  if (video.active() && !frames.empty()) {
    QueuedFrame f = frames.front();
    frames.pop_front();
    notify(kVideoThread); // room in the ring
    const int s = serial;
    showFrame(lk, f);
    if (s != serial || seek != SeekStep::None)
      return true; // a seek came in meanwhile; start over with it
    setClockTo(f.pts);
  } else if (audio.active() && videoDone() && !chunks.empty()) {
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
  if (run != Run::Paused || !video.active()) {
    framesToStep = 0;
    return true;
  }
  if (frames.empty()) {
    if (video.finished == serial)
      framesToStep = 0; // the last picture is up already
    return video.finished == serial;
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
  audioClock.invalidate();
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

// Lock held. readSec is the newest packet read, so what lies between it and
// the position is how far the picture is behind the live edge, give or take
// the server's own buffer.
void Session::followLiveEdge() {
  const LiveDecision d = decideLive(readSec - positionSec, liveSpeed != 1.0);
  if (d.jump) {
    jumpToLiveEdge();
    return;
  }
  if (d.speed != liveSpeed) {
    qCDebug(lcMedia) << "live:" << readSec - positionSec << "s behind; speed" << d.speed;
    liveSpeed = d.speed;
    applyRate();
  }
}

// Lock held. What was read from the newest key frame on plays at once; what
// came before it, decoded or not, is dropped, as by a seek.
void Session::jumpToLiveEdge() {
  const int next = serial + 1;
  double at = video.active() ? video.queue.keepFromLastKey(next) : NAN;
  if (!video.active())
    at = readSec - kLiveBufferSec;
  if (std::isnan(at))
    return; // no key frame read yet: nothing to jump to
  qCDebug(lcMedia) << "live:" << readSec - positionSec << "s behind; jumping to" << at << "s";
  serial = next;
  if (audio.active())
    audio.queue.keepFrom(at, next);
  for (auto &f : frames)
    av_frame_free(&f.frame);
  frames.clear();
  chunks.clear();
  chunkSec = 0.0;
  audioEnd = NAN;
  lastShownPts = NAN;
  if (liveSpeed != 1.0) {
    liveSpeed = 1.0;
    applyRate();
  }
  setClockTo(at);
  syncClockRun();
  updateState();
  notify();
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
        showFrame(lk, f, true);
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
    if (video.active()) {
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
      if (frames.empty() && video.finished != serial)
        needDecoder = true;
    }
    if (audio.active() && !audioMaster) {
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
      if (!chunks.empty() && (!video.active() || wake == kInf))
        wake = std::min(wake, chunks.front().pts + chunks.front().duration - master);
      else if (chunks.empty() && audio.finished != serial && !video.active())
        needDecoder = true;
    }
    positionSec = clampToDuration(master);
    postPosition();

    if (eof && videoDone() && audioDone()) {
      double endAt = -kInf;
      if (video.active() && !std::isnan(lastShownPts))
        endAt = std::max(endAt, lastShownPts + lastShownDuration);
      if (audio.active() && !std::isnan(audioEnd))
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
    if (liveStream && run == Run::Playing) {
      followLiveEdge();
      if (presentedSerial != serial)
        continue; // jumped
    }
    if (isStream && bufferGoalSec() > 0.0 && !eof) {
      const bool videoStarved =
          video.active() && frames.empty() && video.queue.empty() && video.finished != serial;
      const bool audioStarved =
          audio.active() && chunks.empty() && audio.queue.empty() && audio.finished != serial;
      // Starved with the goal read already is a decoder still at work (its
      // packets taken, its picture not out yet), not a stall to buffer:
      // buffering would end at once, and start again, round and round.
      if ((videoStarved || audioStarved) && bufferPercent(bufferedAhead(), bufferGoalSec()) < 100) {
        qCDebug(lcMedia) << "stalled; buffering" << bufferGoalSec() << "s";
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
    if (!needDecoder && wake != kInf && !(audioMaster && audioClock.fresh()) &&
        clock->skip(wakeWall))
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
