// The facade: the UI thread's calls, each turned into a change of the
// session's state under its lock. Every seek, also the rewind of play() at the
// end and of stop(), goes through requestSeek below.

#include "MediaPlayer.h"

#include "FfmpegLibs.h"
#include "MediaLog.h"
#include "Session.h"

#include <AppPaths.h>
#include <PathBytes.h>

#include <QMediaDevices>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>

namespace media {

namespace {

class SystemClock : public Clock {
public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

// A local name as the absolute bytes the file system knows it by. Relative
// names are taken against the working directory now, as the caller meant them.
QByteArray absolutePathBytes(const QString &target) {
  QByteArray path = desktop::PathToBytes(target);
  if (path.startsWith('/'))
    return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) {
    qCWarning(lcMedia) << "cannot read the working directory; opening" << target << "as given";
    return path;
  }
  QByteArray abs(cwd);
  if (!abs.endsWith('/'))
    abs += '/';
  return abs + path;
}

// Lock held. The session's one way to a new position.
void requestSeek(Session &s, double t) {
  s.seek = SeekStep::Asked;
  s.seekTargetSec = t;
  s.positionSec = t;
  s.framesToStep = 0;
  s.syncClockRun();
  s.postPosition();
  s.notify();
}

} // namespace

std::shared_ptr<Clock> systemClock() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

void MediaPlayer::Impl::signalState(MediaPlayer *o, PlayState s) {
  if (s == lastState)
    return;
  lastState = s;
  emit o->stateChanged(s);
}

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
  // Only the read thread waits for it, as it opens the media.
  ffmpeg::startLoading();
}

MediaPlayer::~MediaPlayer() {
  close();
}

void MediaPlayer::runPosted() {
  // A call may close this player, or delete it.
  const QPointer<MediaPlayer> alive(this);
  while (alive) {
    std::function<void()> call;
    {
      std::lock_guard q(d->postMutex);
      if (d->posted.empty())
        return;
      call = std::move(d->posted.front());
      d->posted.pop_front();
    }
    call();
  }
}

void MediaPlayer::setClock(std::shared_ptr<Clock> clock) {
  d->clock = clock ? std::move(clock) : systemClock();
}

void MediaPlayer::setAudioOutputEnabled(bool enabled) {
  d->audioEnabled = enabled;
}

void MediaPlayer::open(const QString &target, const OpenOptions &options) {
  close();
  auto s = std::make_shared<Session>();
  s->target = target;
  s->options = options;
  s->isStream = IsStreamUrl(target);
  if (!s->isStream)
    s->pathBytes = absolutePathBytes(target);
  s->clock = d->clock;
  s->volume = d->volume;
  s->muted = d->muted;
  s->rate = d->rate;
  s->userRate = d->rate;
  s->extClock.speed = d->rate;
  s->audioClock.speed = d->rate;
  s->outputSize = d->outputSize;
  if (d->audioEnabled) {
    const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
    if (!dev.isNull())
      s->device = dev;
    else
      qCDebug(lcMedia) << "no sound device; the wall clock is the master";
  }
  s->owner = this;
  d->session = s;
  d->lastPositionMs = -1;
  d->paintedNumber = 0;
  d->picturesPainted = 0;
  qCDebug(lcMedia).noquote() << "opening" << desktop::RedactUrl(target);
  d->signalState(this, PlayState::Opening);
  s->readThread = std::thread([s] {
    nameThread("ov-read");
    s->readLoop();
  });
}

void MediaPlayer::close() {
  std::shared_ptr<Session> s = std::move(d->session);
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
  if (!s->opened())
    return;
  // At the end: from the start again, unless a seek asked for another place first.
  if (s->run == Run::Ended && s->seek == SeekStep::None)
    requestSeek(*s, 0.0);
  s->run = Run::Playing;
  s->framesToStep = 0;
  s->syncClockRun();
  s->updateState();
  s->notify();
}

void MediaPlayer::pause() {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (s->run != Run::Playing)
    return;
  s->run = Run::Paused;
  s->syncClockRun();
  s->updateState();
  s->notify();
}

void MediaPlayer::stop() {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (!s->opened())
    return;
  s->run = Run::Stopped;
  requestSeek(*s, 0.0);
  s->updateState();
}

void MediaPlayer::seek(int64_t positionMs) {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (!s->opened() || !s->info.seekable)
    return;
  requestSeek(*s, s->clampToDuration(positionMs / 1000.0));
}

void MediaPlayer::stepFrame() {
  auto &s = d->session;
  if (!s)
    return;
  std::lock_guard lk(s->m);
  if (s->run != Run::Paused || !s->video.active() || !s->started || s->seek != SeekStep::None)
    return;
  ++s->framesToStep;
  s->notify(kPresenterThread);
}

void MediaPlayer::setRate(double rate) {
  d->rate = std::clamp(rate, kMinRate, kMaxRate);
  if (auto &s = d->session) {
    std::lock_guard lk(s->m);
    s->setRate(d->rate);
  }
}

double MediaPlayer::rate() const {
  return d->rate;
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
    s->notify();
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
  // A local file has every part at hand, and so has a stream read to its end.
  if ((!s.isStream || s.eof) && s.info.durationMs > 0)
    return s.info.durationMs;
  return static_cast<int64_t>(std::llround(s.clampToDuration(s.readSec) * 1000.0));
}

int64_t MediaPlayer::droppedFrames() const {
  if (!d->session)
    return 0;
  std::lock_guard lk(d->session->m);
  return d->session->droppedFrames;
}

int64_t MediaPlayer::decodedPictures() const {
  if (!d->session)
    return 0;
  std::lock_guard lk(d->session->m);
  return d->session->picturesDecoded;
}

int64_t MediaPlayer::decodedSoundMs() const {
  if (!d->session)
    return 0;
  std::lock_guard lk(d->session->m);
  return static_cast<int64_t>(std::llround(d->session->soundDecodedSec * 1000.0));
}

MediaPlayer::SettleMark MediaPlayer::settleMark() const {
  if (!d->session)
    return {};
  return {d->session->interruptPolls.load(), d->session->packetsRead.load()};
}

bool MediaPlayer::isSettled(const SettleMark &mark) const {
  if (!d->session)
    return true;
  Session &s = *d->session;
  if (s.pendingPosts.load() > 0)
    return false;
  std::lock_guard lk(s.m);
  const bool waitsForData =
      s.interruptPolls.load() >= mark.polls + 2 && s.packetsRead.load() == mark.packets;
  if (!s.threadsStarted)
    return s.run == Run::Failed || waitsForData;
  const unsigned idle = s.asleep | s.exited | (s.reading && waitsForData ? kReadThread : 0u);
  return (idle & s.live) == s.live;
}

Picture MediaPlayer::Impl::picture() const {
  if (!session)
    return {};
  std::lock_guard lk(session->m);
  return session->picture;
}

QImage MediaPlayer::Impl::imageOf(const Picture &p) {
  if (!p.yuv)
    return p.rgb;
  if (frameImageOf.lock() != p.yuv) {
    frameImage = converter.toImage(p);
    frameImageOf = p.yuv;
  }
  return frameImage;
}

void MediaPlayer::Impl::countPainted(const Picture &p) {
  if (p.number > paintedNumber) {
    paintedNumber = p.number;
    ++picturesPainted;
  }
}

int64_t MediaPlayer::paintedPictures() const {
  return d->picturesPainted;
}

QImage MediaPlayer::currentFrame() const {
  return d->imageOf(d->picture());
}

QSize MediaPlayer::frameSize() const {
  return d->picture().size();
}

namespace {

// Where target starts in the memory p paints into, when the picture can be
// written there itself: p paints with the raster engine into an image of
// 32-bit pixels, target maps onto as many whole device pixels as the
// picture has, inside the image, and nothing of it is clipped away (by the
// paint event's region or a clip of p's own). Null otherwise.
uchar *directTarget(QPainter &p, const QRect &target, QSize picture, const QRegion &exposed,
                    qsizetype &stride) {
  if (!(QRegion(target) - exposed).isEmpty())
    return nullptr;
  if (p.hasClipping() && !(QRegion(target) - p.clipRegion()).isEmpty())
    return nullptr;
  if (p.opacity() < 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return nullptr;
  QPaintEngine *engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster)
    return nullptr;
  QPaintDevice *device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image)
    return nullptr;
  auto *image = static_cast<QImage *>(device);
  switch (image->format()) {
  case QImage::Format_RGB32:
  case QImage::Format_ARGB32:
  case QImage::Format_ARGB32_Premultiplied:
    break;
  default:
    return nullptr;
  }
  // A screen of more device pixels than pixels scales the painter; the
  // picture, made at the device's pixels, must land on whole ones.
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxScale)
    return nullptr;
  const QRectF mapped = t.mapRect(QRectF(target));
  const QRect at = mapped.toRect();
  if (QRectF(at) != mapped || at.size() != picture || !image->rect().contains(at))
    return nullptr;
  stride = image->bytesPerLine();
  // The painter has the image detached already; bits() would detach it from
  // the painter's own reference and write into a copy.
  return const_cast<uchar *>(image->constBits()) + at.y() * stride + qsizetype(at.x()) * 4;
}

} // namespace

bool MediaPlayer::paintFrame(QPainter &p, const QRect &target, const QRegion &exposed) const {
  const Picture pic = d->picture();
  if (pic.isNull())
    return false;
  if (pic.yuv) {
    qsizetype stride = 0;
    if (uchar *at = directTarget(p, target, pic.size(), exposed, stride)) {
      p.beginNativePainting();
      const bool done = d->converter.convert(*pic.yuv, at, stride);
      p.endNativePainting();
      if (done) {
        d->countPainted(pic);
        return true;
      }
    }
  }
  const QImage img = d->imageOf(pic);
  if (img.isNull())
    return false;
  if (img.size() == target.size()) {
    // Clipped to the picture alone, the copy is one block move; under a clip
    // of several rectangles the painter would fill it span by span instead.
    p.save();
    p.setClipRect(target, Qt::IntersectClip);
    p.drawImage(target.topLeft(), img);
    p.restore();
  } else {
    p.drawImage(QRectF(target), img);
  }
  d->countPainted(pic);
  return true;
}

} // namespace media
