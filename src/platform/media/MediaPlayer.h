#pragma once

// The playback engine's face to the UI thread. Everything here is called on
// the UI thread and every signal arrives there (queued from the workers).
// Demuxing, decoding, scaling and sound run on the engine's own threads; no
// call here blocks on the disk or the network.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

class QPainter;

namespace media {

struct Session;

// Seconds on a monotonic time line. The engine's wall clock (used when there
// is no sound device, and as the base of the audio clock) comes from here, so
// a test can run a ten-second clip to its end in a fraction of a second.
class Clock {
public:
  virtual ~Clock() = default;
  virtual double now() = 0;
  // Every wait of the engine on this clock's time goes through here: the
  // engine has nothing to do until `seconds` have passed. Returning false
  // (the system clock) makes the engine wait that long in real time itself,
  // waking early when something happens; a test clock moves itself on instead
  // and returns true, so playback runs as fast as decoding allows.
  virtual bool skip(double seconds) {
    (void)seconds;
    return false;
  }
  // True while a test holds the clock: it will not move on by itself.
  virtual bool held() { return false; }
};

std::shared_ptr<Clock> systemClock();

// The clock tests use: time stands still until the engine waits, then jumps
// to the moment it waits for, so playback runs as fast as decoding allows. A
// test may hold it back: it never passes the limit, and the engine then waits
// in real time (woken by every change) until the limit moves. Thread-safe.
class TestClock : public Clock {
public:
  explicit TestClock(double start = 0.0) : t_(start) {}
  double now() override { return t_.load(); }
  bool skip(double seconds) override {
    double t = t_.load();
    for (;;) {
      const double lim = limit_.load();
      if (t >= lim)
        return false;
      const double next = t + seconds < lim ? t + seconds : lim;
      if (t_.compare_exchange_weak(t, next))
        return true;
    }
  }
  bool held() override { return t_.load() >= limit_.load(); }
  // Moves the clock on by hand (past any limit).
  void advance(double seconds) {
    if (seconds > 0.0)
      t_.fetch_add(seconds);
  }
  // The clock stops at t; infinity lifts the limit.
  void setLimit(double t) { limit_.store(t); }

private:
  std::atomic<double> t_;
  std::atomic<double> limit_{std::numeric_limits<double>::infinity()};
};

struct MediaInfo {
  int64_t durationMs = 0; // 0 when unknown (live streams); may grow (durationChanged)
  QSize videoSize;        // coded picture size, empty when there is no video
  bool hasAudio = false;
  bool hasVideo = false;
  bool seekable = false;
  // A live stream: no duration, it grows as it plays and never ends by
  // itself; it starts after half a second and keeps near its live edge.
  bool live = false;
};

struct OpenOptions {
  double bufferTimeSec = 0.0;     // buffered before a stream starts and after a stall
  bool pauseAtFirstFrame = false; // show the first frame, then wait for play()
  double openTimeoutSec = 30.0;   // on the engine's clock; then failed(), not Opening forever
};

enum class PlayState { Idle, Opening, Buffering, Playing, Paused, Stopped, Ended, Failed };

class MediaPlayer : public QObject {
  Q_OBJECT
public:
  explicit MediaPlayer(QObject *parent = nullptr);
  ~MediaPlayer() override;

  // Before open(); the default is systemClock().
  void setClock(std::shared_ptr<Clock> clock);
  // When false (tests, machines without sound) the engine never opens a sound
  // device and the wall clock is the master.
  void setAudioOutputEnabled(bool enabled);

  // Starts opening a local path or an http:// URL and returns at once. A
  // target is a stream exactly when it begins with "http://"; anything else is
  // a file name, never a protocol ("concat:x" is a file called so). Plays as
  // soon as the first picture is up unless options.pauseAtFirstFrame; a
  // stream first buffers options.bufferTimeSec (a local file never buffers).
  void open(const QString &target, const OpenOptions &options = {});
  // Aborts a pending open or playback at once and releases everything.
  void close();

  // At the end: from the start again, or from the place of a seek made since
  // the end, even one the engine has not reached yet.
  void play();
  void pause();
  // Pauses and goes back to the start, showing the first frame; the position
  // then reads that frame's time, as right after an open (0 until it is up).
  void stop();
  // Goes to the key frame at or before positionMs (the first key frame when
  // there is none before it) and shows it; playing goes on playing, anything
  // else (also the end) waits there for play(). The clock stands still from
  // this call until the key frame is up. Ignored unless info().seekable.
  void seek(int64_t positionMs);

  // While paused, shows the next picture and moves the position to it;
  // ignored while playing and for media without video. Steps asked for before
  // the picture is decoded are taken in turn.
  void stepFrame();
  // Media seconds per second of playing (kMinRate..kMaxRate), kept from one
  // open to the next: the pictures follow a clock that runs at the rate, the
  // sound is stretched to it at its own pitch.
  void setRate(double rate);
  double rate() const;
  static constexpr double kMinRate = 0.5, kMaxRate = 4.0;

  void setVolume(double volume); // 0..1
  void setMuted(bool muted);
  // The size the picture is shown at, in the screen's pixels; frames are
  // scaled to it once, by the engine.
  void setOutputSize(const QSize &size);

  PlayState state() const;
  MediaInfo info() const;
  // The time of the picture (or sound) being presented; right after seek()
  // the target until the key frame is up.
  int64_t positionMs() const;
  // How far the demuxer has read, for the seek bar: for a stream the time of
  // the newest packet read; for a local file, where every part is at hand,
  // the duration.
  int64_t bufferedMs() const;
  // Pictures decoded too late to be shown since open(), for statistics.
  int64_t droppedFrames() const;
  // Pictures and seconds of sound decoded since open(), for statistics.
  int64_t decodedPictures() const;
  int64_t decodedSoundMs() const;
  // Pictures painted by paintFrame() since open(), each counted once however
  // often it was painted: with decodedPictures(), whether every one was seen.
  int64_t paintedPictures() const;
  // The newest picture at the output size; null before the first frame.
  QImage currentFrame() const;
  // Its size, without making the picture.
  QSize frameSize() const;
  // Paints the newest picture into target (scaled to it if the picture's
  // size is not target's in device pixels, for the moment between a resize
  // and the next picture); false, painting nothing, before the first.
  // exposed is what p may paint (the paint event's region): where target
  // lies wholly inside it and p paints into an image of 32-bit pixels, one
  // device pixel for each of the picture's, the picture is converted
  // straight into that image, the window's backing store.
  bool paintFrame(QPainter &p, const QRect &target, const QRegion &exposed) const;

  // For tests that check that nothing (more) happens: isSettled(settleMark())
  // turns true once nothing will change until a call or the clock moves on:
  // every signal sent has arrived and every engine thread sleeps with nothing
  // to do. A demuxer waiting for the network counts as idle once it has looked
  // at the clock twice since the mark was taken without a packet coming in.
  struct SettleMark {
    uint64_t polls = 0;
    uint64_t packets = 0;
  };
  SettleMark settleMark() const;
  bool isSettled(const SettleMark &mark) const;

signals:
  void opened(const media::MediaInfo &info);
  void failed(const QString &message); // a short text for the user; then Failed
  void stateChanged(media::PlayState state);
  void frameChanged(); // read currentFrame()
  void positionChanged(int64_t positionMs);
  // The media turned out longer than it said on opening; info() has it too.
  void durationChanged(int64_t durationMs);
  void bufferingChanged(bool buffering, int percent);
  void endOfMedia(); // once per end, before any rewind the owner starts
  // A live stream's connection dropped: attempt (1, 2, ...) is on its way
  // after a wait; attempt 0 says it is back.
  void reconnecting(int attempt);

private:
  // Runs what the engine's threads posted, in order (Session::post).
  Q_INVOKABLE void runPosted();

  friend struct Session;
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace media
