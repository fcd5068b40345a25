#pragma once

// Everything of one open. The read thread (ReadLoop.cpp), the two decoder
// threads (DecodeLoop.cpp), the presenter (Presenter.cpp) and the sound
// device's thread (SoundFeed.cpp) share it; the UI thread reaches it through
// the facade (MediaPlayer.cpp). Each field's owner is the section it stands in.

#include "AudioOutput.h"
#include "Demuxer.h"
#include "MediaPlayer.h"
#include "Queues.h"
#include "Scaler.h"
#include "SoundTempo.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
}

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVCodecParameters;
struct SwrContext;

namespace media {

// Decoded pictures held ahead of the screen: enough to ride over one slow
// frame, few enough that a seek throws little work away.
constexpr size_t kFrameRing = 4;
// Decoded sound held ahead of the device (seconds), at least; more when the
// device asks for more at a time (Session::soundAheadSec).
constexpr double kAudioAheadSec = 0.5;
// Bytes of packets the demuxer may read ahead over all streams; past it the
// read thread waits whatever the durations say.
constexpr size_t kMaxQueueBytes = 16u << 20;
constexpr double kInf = std::numeric_limits<double>::infinity();
// A producer waiting for room (the read thread for packets, a decoder for
// pictures or sound) is woken only once its consumer has used up this share
// of what it holds, and then fills up in one go: one wake-up for a batch
// rather than one per packet, picture or piece of sound, which is what
// playing a small video costs most.
constexpr double kRefillShare = 0.5;

// A time stamp in seconds from the media's start; NaN when there is none.
inline double ptsSeconds(int64_t ts, AVRational tb, double startSec) {
  return ts == AV_NOPTS_VALUE ? NAN : ts * av_q2d(tb) - startSec;
}

// A time line that can stand still and that knows the serial it was set in:
// once a seek has made that serial obsolete it answers NaN by itself, so no
// reader has to remember to check.
struct SyncClock {
  // Stale until set, unless born in the serial it is to follow.
  SyncClock(const int &currentSerial, int bornIn) : serial(bornIn), current_(currentSerial) {}
  bool fresh() const { return serial == current_; }
  double get(double now) const { return fresh() ? raw(now) : NAN; }
  void set(double p, double now, int s) {
    pts = p;
    ref = now;
    serial = s;
  }
  void setPaused(bool p, double now) {
    pts = raw(now);
    ref = now;
    paused = p;
  }
  // Media seconds per second of `now` from here on.
  void setSpeed(double s, double now) {
    pts = raw(now);
    ref = now;
    speed = s;
  }
  void invalidate() { serial = -1; }

  double pts = 0.0;
  double ref = 0.0;
  double speed = 1.0;
  bool paused = true;
  int serial;

private:
  double raw(double now) const { return paused ? pts : pts + (now - ref) * speed; }
  const int &current_;
};

// Where the session stands as far as the commands and the media decide it;
// buffering and the first picture are conditions of the data on top of it.
enum class Run { Opening, Playing, Paused, Stopped, Ended, Failed };
// A seek from the UI thread on its way: asked for, then taken by the read
// thread until it has flushed.
enum class SeekStep { None, Asked, Taken };

// Names the calling thread for top, perf and debuggers (at most 15 bytes).
inline void nameThread(const char *name) {
  pthread_setname_np(pthread_self(), name);
}

// One bit per engine thread, for Session::asleep.
constexpr unsigned kReadThread = 1, kVideoThread = 2, kAudioThread = 4, kPresenterThread = 8;
constexpr unsigned kAllThreads = 15;

// One stream on its way from the demuxer to the screen or the device, as
// ffplay's Decoder: the read thread fills its queue, its decoder thread
// empties it into the frame ring or the chunk queue. A side whose decoder
// is null plays no part.
struct StreamSide {
  StreamSide(AVMediaType t, unsigned bit, const char *name) : type(t), thread(bit), kind(name) {}
  ~StreamSide(); // Session.cpp
  StreamSide(const StreamSide &) = delete;
  StreamSide &operator=(const StreamSide &) = delete;

  // ---- fixed ----------------------------------------------------------------
  const AVMediaType type;
  const unsigned thread;  // its decoder thread's bit
  const char *const kind; // "video" or "audio", for the log

  // ---- written by the read thread before it starts the others, then read only
  int index = -1; // in the demuxer's streams(); -1: not played
  // Used by this side's decoder thread, which may replace it (with m held)
  // by one on more threads; others only ask whether it is there.
  AVCodecContext *dec = nullptr;
  // What dec was opened from, for opening it again; the decoder thread
  // keeps its codec configuration up to date.
  AVCodecParameters *par = nullptr;
  AVRational timeBase{1, 1000};
  std::thread decoder;

  // ---- guarded by Session::m ------------------------------------------------
  PacketQueue queue;
  int finished = -1; // the serial whose packets were decoded to their end

  bool active() const { return dec != nullptr; }
};

// A decoder for par on `threads` threads (frame and slice threading as the
// codec offers, or its library's own); null when that fails (logged).
AVCodecContext *openDecoderContext(const AVCodecParameters *par, AVRational timeBase, int threads);

struct Session : std::enable_shared_from_this<Session> {
  ~Session();

  // ---- fixed before any thread starts -------------------------------------
  QString target;
  QByteArray pathBytes; // a local file's absolute name as the file system holds it
  OpenOptions options;
  bool isStream = false;
  std::shared_ptr<Clock> clock;
  QByteArray url;      // what the I/O layer opens (set by the read thread before the open)
  QAudioDevice device; // null: no sound

  // ---- written by the read thread before it starts the others, then read only
  double startSec = 0.0;
  double frameDurationGuess = 0.04;
  bool liveStream = false; // see MediaInfo::live
  QAudioFormat audioFormat;
  int bytesPerSecond = 0;
  std::unique_ptr<AudioOutput> output;
  std::thread readThread, presenterThread;

  // ---- the two streams: each field's owner is its section in StreamSide ----
  StreamSide video{AVMEDIA_TYPE_VIDEO, kVideoThread, "video"};
  StreamSide audio{AVMEDIA_TYPE_AUDIO, kAudioThread, "audio"};

  // ---- atomic, read anywhere ------------------------------------------------
  std::atomic<bool> abort{false};
  std::atomic<double> volume{1.0};
  std::atomic<bool> muted{false};
  std::atomic<bool> framePosted{false};
  std::atomic<bool> positionPosted{false};
  // Until the streams are known an answer is due by openDeadline; after that
  // a silent server is a stall, waited out.
  std::atomic<bool> opening{true};
  std::atomic<bool> openTimedOut{false};
  // For MediaPlayer::isSettled: signals posted and not yet delivered, and how
  // often the demuxer has asked the interrupt callback.
  std::atomic<int> pendingPosts{0};
  std::atomic<uint64_t> interruptPolls{0};
  std::atomic<uint64_t> packetsRead{0};
  // When the read thread last asked the demuxer for a packet (clock seconds):
  // a live stream silent since then for long has dropped.
  std::atomic<double> readAskedAt{0.0};

  // ---- guarded by ownerMutex ----------------------------------------------
  std::mutex ownerMutex;
  MediaPlayer *owner = nullptr; // null once closed

  // ---- guarded by m; every change is announced through notify() ----------
  std::mutex m;
  std::condition_variable cvs[4]; // one per thread, in the order of the thread bits
  // The threads (one bit each) that sleep with nothing to do until notified,
  // that have ended, and that were started.
  unsigned asleep = 0;
  unsigned exited = 0;
  unsigned live = 0;
  bool reading = false; // the read thread is inside the demuxer
  bool threadsStarted = false;
  Run run = Run::Opening;
  bool buffering = false;
  int bufferPct = -1;
  bool started = false;     // something of this open was presented
  int presentedSerial = -1; // the serial whose first picture or sound was presented
  MediaInfo info;
  int serial = 0; // bumped by every seek; older packets, frames, sound and clocks are stale
  SeekStep seek = SeekStep::None;
  double seekTargetSec = 0.0;
  double rate = 1.0;      // media seconds per second of the clock: userRate * liveSpeed
  double userRate = 1.0;  // what the user asked for
  double liveSpeed = 1.0; // a live stream's catch-up (LiveEdge.h)
  int framesToStep = 0;   // pictures asked for one by one while paused
  // A frame step moved the picture past the sound the device holds: that
  // sound no longer tells the position, and the tempo filter starts over.
  bool soundJumped = false;
  bool eof = false; // the demuxer reached the end in `serial`
  // The read thread found the queues full and waits until they are down to
  // kRefillShare of it.
  bool readerResting = false;
  std::deque<QueuedFrame> frames;
  std::deque<AudioChunk> chunks;
  double chunkSec = 0.0;
  double audioEnd = NAN; // end time of the newest sound decoded in `serial`
  int64_t decodedCount = 0;
  int64_t picturesDecoded = 0; // since open, for statistics
  double soundDecodedSec = 0;  // since open, for statistics
  int64_t droppedFrames = 0;   // late pictures never shown
  bool rescale = false;
  QSize outputSize;
  AVFrame *lastShown = nullptr; // the picture on the screen, kept for rescaling
  double lastShownPts = NAN;
  double lastShownDuration = 0.0;
  SyncClock extClock{serial, 0};    // the wall clock, master without sound; 0 from the start
  SyncClock audioClock{serial, -1}; // what the device has played; nothing yet
  bool audioMaster = false;
  bool outputRunning = true; // what the sound device was last told
  double positionSec = 0.0;
  double readSec = 0.0;                 // newest packet time in `serial`, for bufferedMs
  Picture picture;                      // the newest, for the UI thread to show
  int64_t picturesShown = 0;            // since open, each once, to number them
  PlayState state = PlayState::Opening; // the state last posted
  // What the device was handed, in its own time line (SoundFeed.cpp).
  struct DeviceSpan {
    double start = 0.0; // device seconds
    double length = 0.0;
    double pts = 0.0;
    double rate = 1.0; // media seconds per device second
    int serial = -1;   // -1: silence, which says nothing of the media time
    // Silence while more sound of `serial` was due (the decoder fell behind):
    // the media time stands at pts while it plays.
    bool held = false;
  };
  std::deque<DeviceSpan> deviceSpans;
  double deviceEnd = 0.0; // device seconds handed over so far
  // The most the device asked for at once (seconds): the decoder keeps at
  // least twice that ready, so that no request finds too little.
  double deviceAskSec = 0.0;

  // ---- read thread only ---------------------------------------------------
  double openDeadline = 0.0;
  // Added to the time stamps of a live stream connected again, so that its
  // packets go on after those read before the drop.
  double liveOffsetSec = 0.0;
  std::unique_ptr<Demuxer> demuxer; // set once opened; freed by the destructor

  // ---- audio decoder thread only ------------------------------------------
  SwrContext *swr = nullptr;
  int swrRate = 0; // what swr was set up for
  int swrFormat = -1;
  AVChannelLayout swrLayout{};

  // ---- sound device's thread only ----------------------------------------
  // Sound at another rate than 1 goes through the tempo filter on its way to
  // the device; tempoPts is the media time of the next stretched byte.
  std::unique_ptr<SoundTempo> tempo;
  int tempoSerial = -1; // the serial and rate the filter was last set up for
  double tempoRate = 1.0;
  double tempoPts = NAN;

  // ---- presenter thread only ----------------------------------------------
  Scaler scaler;

  // ---- shared by every thread; lock held unless said (Session.cpp) --------
  template <class F> void post(F f);
  // Every change of a field below m is announced here. It wakes the threads
  // named (all by default), each of which counts as busy until it finds
  // nothing to do again. The hot paths of packets, pictures and sound wake
  // only the one thread that waits for them: waking every thread for every
  // packet is what a small video's playing costs most.
  void notify(unsigned threads = kAllThreads) {
    asleep &= ~threads;
    for (unsigned i = 0; i < 4; ++i)
      if (threads & (1u << i))
        cvs[i].notify_all();
  }
  std::condition_variable &cvOf(unsigned thread) { return cvs[std::countr_zero(thread)]; }
  // A thread with nothing to do until notified.
  void sleep(std::unique_lock<std::mutex> &lk, unsigned thread) {
    asleep |= thread;
    cvOf(thread).wait(lk);
    asleep &= ~thread;
  }
  template <class P> void sleepUntil(std::unique_lock<std::mutex> &lk, unsigned thread, P done) {
    while (!done())
      sleep(lk, thread);
  }
  PlayState computeState() const;
  void updateState();
  void postPosition();
  void postFrame();
  void fail(const QString &message);
  bool opened() const { return run != Run::Opening && run != Run::Failed; }
  bool videoDone() const { return !video.active() || (video.finished == serial && frames.empty()); }
  bool audioDone() const { return !audio.active() || (audio.finished == serial && chunks.empty()); }
  double clampToDuration(double sec) const;
  bool clockRunning() const;
  void syncClockRun();
  double masterClock();
  void setClockTo(double pts);
  void shutdown(); // unlocked; UI thread

  // ---- the read thread (ReadLoop.cpp) --------------------------------------
  void readLoop();
  // The open: the demuxer, the streams, their decoders and the sound device.
  // False when it failed (said) or was aborted.
  bool openMedia(MediaInfo &mi);
  // Starts the decoder threads and the presenter; false when aborted first.
  bool startThreads(const MediaInfo &mi);
  // Demuxes into the sides' queues and carries out seeks until aborted.
  void readPackets(std::unique_lock<std::mutex> &lk);
  // Lock held. A demuxer can learn the length only as it reads (metadata
  // that says less than the tags, files joined together): the duration grows
  // with what it read, in steps, and to the exact length at the end.
  void growDuration(const Demuxer &dm, bool atEnd);
  StreamSide *sideOf(int streamIndex) {
    return streamIndex < 0              ? nullptr
           : streamIndex == video.index ? &video
           : streamIndex == audio.index ? &audio
                                        : nullptr;
  }
  static int interruptCallback(void *opaque);
  QString openFailureText(int err) const;
  void openSide(StreamSide &side, int index);
  // Full to `share` of the read-ahead.
  bool queuesFull(double share = 1.0) const;
  // Lock held. After a decoder took a packet.
  void roomInQueue() {
    if (!eof && (!readerResting || !queuesFull(kRefillShare)))
      notify(kReadThread);
  }
  void startAudio(const AVCodecParameters *par);
  void flushForSeek(double t);
  // Unlocks while connecting. A live stream that dropped, connected again
  // with growing waits: true when reading goes on (or it failed, said),
  // false when the server says the stream is gone (its end).
  bool reconnectLive(std::unique_lock<std::mutex> &lk);
  // What a stream buffers before it starts and after a stall (seconds).
  double bufferGoalSec() const;

  // ---- the decoder threads (DecodeLoop.cpp) --------------------------------
  void decodeLoop(StreamSide &side);
  bool lateOnArrival(double pts, double duration);
  bool deliverPicture(AVFrame *frame, int s, double &nextPts);
  bool deliverSound(AVFrame *frame, int s, double &nextPts);
  bool resample(AVFrame *frame, QByteArray &out);

  // ---- the sound device's thread (SoundFeed.cpp) ---------------------------
  void handOver(double length, double pts, int spanSerial, double spanRate = 1.0,
                bool held = false);
  // Lock held. Silence for a request that found no sound: how it counts.
  qint64 handOverSilence(char *data, qint64 max);
  void updateAudioClock(double played);
  qint64 pullSound(char *data, qint64 max, double played);
  qint64 pullStretched(char *data, qint64 max);
  void setRate(double r); // the user's rate
  void applyRate();

  // ---- the presenter (Presenter.cpp) ---------------------------------------
  void presentLoop();
  // again: the picture on the screen, scaled anew.
  void showFrame(std::unique_lock<std::mutex> &lk, QueuedFrame f, bool again = false);
  void dropStale();
  double bufferedAhead() const;
  void evaluateBuffering();
  // Keeps a live stream near its live edge: plays faster, or jumps.
  void followLiveEdge();
  void jumpToLiveEdge();
  bool presentFirst(std::unique_lock<std::mutex> &lk);
  bool stepFrame(std::unique_lock<std::mutex> &lk);
  // Lock held. After a picture left the ring, or sound left the chunk queue.
  void roomInRing() {
    if (frames.size() <= size_t(double(kFrameRing) * kRefillShare))
      notify(kVideoThread);
  }
  double soundAheadSec() const { return std::max(kAudioAheadSec, 2.0 * deviceAskSec); }
  void roomForSound() {
    if (chunkSec < soundAheadSec() * kRefillShare)
      notify(kAudioThread);
  }
};

// The UI thread's side of MediaPlayer.
struct MediaPlayer::Impl {
  std::shared_ptr<Clock> clock = systemClock();
  bool audioEnabled = true;
  double volume = 1.0;
  bool muted = false;
  double rate = 1.0;
  QSize outputSize;
  std::shared_ptr<Session> session;
  // The newest picture as RGB, made once for whoever asks for it.
  RgbConverter converter;
  QImage frameImage;
  std::weak_ptr<const AVFrame> frameImageOf;
  // The pictures painted since open(), each once however often it is.
  int64_t paintedNumber = 0;
  int64_t picturesPainted = 0;
  PlayState lastState = PlayState::Idle; // the state last signalled
  int64_t lastPositionMs = -1;           // the position last signalled

  void signalState(MediaPlayer *o, PlayState s);
  void signalPosition(MediaPlayer *o);
  Picture picture() const;
  QImage imageOf(const Picture &p);
  void countPainted(const Picture &p);

  // What the engine's threads posted, for the UI thread to run in order.
  std::mutex postMutex;
  std::deque<std::function<void()>> posted; // guarded by postMutex
};

// Runs f(owner) on the UI thread, unless the owner closed this session first.
// The call travels in the owner's own queue under a lock of ours, and Qt's
// event only wakes the UI thread (one for a run of calls): handed over in
// Qt's event itself, the call would cross threads by Qt's lock alone, which
// the thread checker cannot see, as Qt is not instrumented.
template <class F> void Session::post(F f) {
  std::lock_guard g(ownerMutex);
  if (!owner)
    return;
  auto self = shared_from_this();
  MediaPlayer *o = owner;
  ++pendingPosts;
  bool wake = false;
  {
    std::lock_guard q(o->d->postMutex);
    wake = o->d->posted.empty();
    o->d->posted.emplace_back([self, o, f = std::move(f)] {
      if (o->d->session == self)
        f(o);
      --self->pendingPosts;
    });
  }
  if (wake)
    QMetaObject::invokeMethod(o, "runPosted", Qt::QueuedConnection);
}

} // namespace media
