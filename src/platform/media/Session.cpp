#include "Session.h"

#include "LiveEdge.h"
#include "MediaLog.h"

#include <StreamUrl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace media {

namespace {

const char *stateName(PlayState s) {
  switch (s) {
  case PlayState::Idle:
    return "Idle";
  case PlayState::Opening:
    return "Opening";
  case PlayState::Buffering:
    return "Buffering";
  case PlayState::Playing:
    return "Playing";
  case PlayState::Paused:
    return "Paused";
  case PlayState::Stopped:
    return "Stopped";
  case PlayState::Ended:
    return "Ended";
  case PlayState::Failed:
    return "Failed";
  }
  return "?";
}

} // namespace

StreamSide::~StreamSide() {
  queue.clear();
  avcodec_free_context(&dec);
  avcodec_parameters_free(&par);
}

Session::~Session() {
  for (auto &f : frames)
    av_frame_free(&f.frame);
  av_frame_free(&lastShown);
  swr_free(&swr);
  av_channel_layout_uninit(&swrLayout);
}

PlayState Session::computeState() const {
  switch (run) {
  case Run::Failed:
    return PlayState::Failed;
  case Run::Opening:
    return PlayState::Opening;
  case Run::Ended:
    return PlayState::Ended;
  case Run::Stopped:
    return PlayState::Stopped;
  case Run::Playing:
  case Run::Paused:
    break;
  }
  if (buffering)
    return PlayState::Buffering;
  if (!started)
    return PlayState::Opening;
  return run == Run::Paused ? PlayState::Paused : PlayState::Playing;
}

void Session::updateState() {
  const PlayState s = computeState();
  if (s == state)
    return;
  qCDebug(lcMedia) << "state" << stateName(state) << "->" << stateName(s);
  state = s;
  post([s](MediaPlayer *o) { o->d->signalState(o, s); });
}

// A picture on its way brings the position with it: one wake-up of the UI
// thread per picture, not two. The position it reads is the newest, since it
// reads it under the lock the presenter holds while it moves it.
void Session::postPosition() {
  if (!framePosted && !positionPosted.exchange(true))
    post([](MediaPlayer *o) { o->d->signalPosition(o); });
}

void Session::postFrame() {
  if (!framePosted.exchange(true))
    post([](MediaPlayer *o) {
      o->d->session->framePosted = false;
      emit o->frameChanged();
      o->d->signalPosition(o);
    });
}

void Session::fail(const QString &message) {
  qCWarning(lcMedia).noquote() << "cannot play" << desktop::RedactUrl(target) << ":" << message;
  run = Run::Failed;
  post([message](MediaPlayer *o) { emit o->failed(message); });
  updateState();
  notify();
}

double Session::clampToDuration(double sec) const {
  sec = std::max(0.0, sec);
  if (info.durationMs > 0)
    sec = std::min(sec, info.durationMs / 1000.0);
  return sec;
}

// A pending seek stops the clock at once, before the read thread has flushed:
// until then every queue, the end-of-file flag and the last picture still
// belong to the old position, and a running clock would play them on (or take
// the old end for a new one).
double Session::bufferGoalSec() const {
  return liveStream ? kLiveBufferSec : options.bufferTimeSec;
}

bool Session::clockRunning() const {
  return run == Run::Playing && started && presentedSerial == serial && seek == SeekStep::None &&
         !buffering;
}

void Session::syncClockRun() {
  const bool runs = clockRunning();
  const double now = clock->now();
  if (extClock.paused == runs)
    extClock.setPaused(!runs, now);
  if (audioClock.paused == runs)
    audioClock.setPaused(!runs, now);
  if (output && outputRunning != runs) {
    outputRunning = runs;
    output->setRunning(runs);
  }
}

double Session::masterClock() {
  const double now = clock->now();
  if (audioMaster && audioClock.fresh()) {
    // The external clock follows the sound so that losing the device
    // continues from where it was heard.
    const double a = audioClock.get(now);
    extClock.set(a, now, serial);
    return a;
  }
  return extClock.get(now);
}

// Lock held. The wall clock runs at the rate at once; the sound clock follows
// the spans the device plays, each at the rate it was stretched to.
void Session::setRate(double r) {
  userRate = r;
  applyRate();
}

void Session::applyRate() {
  const double r = userRate * liveSpeed;
  if (r == rate)
    return;
  rate = r;
  extClock.setSpeed(r, clock->now());
  if (!audioMaster)
    audioClock.setSpeed(r, clock->now());
  notify(kPresenterThread);
}

void Session::setClockTo(double pts) {
  extClock.set(pts, clock->now(), serial);
  positionSec = std::max(0.0, pts);
  postPosition();
}

// Stops every thread. A read thread still inside the open is left to return
// by itself (the interrupt callback makes it quick): a name lookup can block
// for seconds, and closing must not.
void Session::shutdown() {
  {
    std::lock_guard g(ownerMutex);
    owner = nullptr;
  }
  abort = true;
  bool joinAll;
  {
    std::lock_guard lk(m);
    joinAll = threadsStarted;
    notify();
  }
  if (!joinAll) {
    if (readThread.joinable())
      readThread.detach();
    return;
  }
  for (std::thread *t : {&readThread, &video.decoder, &audio.decoder, &presenterThread})
    if (t->joinable())
      t->join();
  output.reset();
}

} // namespace media
