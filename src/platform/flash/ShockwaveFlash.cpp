#include "ShockwaveFlash.h"

#include "PlayerKeyTable.h"
#include "PlayerLayout.h"

#include <AppPaths.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using flash::BarPart;

// Debug lines only when asked for (QT_LOGGING_RULES="ov.*.debug=true").
Q_LOGGING_CATEGORY(lcFlash, "ov.flash", QtInfoMsg)

namespace {

const char *movieStateName(int s) {
  static const char *const names[] = {"Unloaded", "Loaded",     "Playing",
                                      "Paused",   "HeldByStop", "Ended"};
  return s >= 0 && s < 6 ? names[s] : "?";
}

// Seconds skipped by the arrow keys (with Shift the long step), and the
// volume step of Up/Down (of 1).
constexpr int64_t kKeySeekMs = 5000;
constexpr int64_t kKeyLongSeekMs = 60000;
// How long the on-screen display stays: long enough to read one short line.
constexpr int kOsdMs = 1000;
constexpr double kKeyVolumeStep = 0.1;
// One wheel notch (120 units) changes the volume by this much.
constexpr double kWheelVolumeStep = 0.05;

const QString kControlClip = QStringLiteral("Controler");
// FSCommand name of our own movie; the host looks only at the argument.
const QString kEndCommand = QStringLiteral("playerEvent");
const QString kEndArgs = QStringLiteral("onPlayEnd");

bool isBlank(const QString &s) {
  return s.trimmed().isEmpty();
}

} // namespace

TShockwaveFlash::TShockwaveFlash(QWidget *parent)
    : QWidget(parent), m_engine(std::make_unique<media::MediaPlayer>()) {
  // The control paints every pixel itself: no background erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  auto *timer = new QElapsedTimer;
  timer->start();
  std::shared_ptr<QElapsedTimer> clock(timer);
  m_ticks = [clock] { return clock->elapsed(); };
  m_hideTimer.setSingleShot(true);
  connect(&m_hideTimer, &QTimer::timeout, this, &TShockwaveFlash::updateAutoHide);
  m_osdTimer.setSingleShot(true);
  connect(&m_osdTimer, &QTimer::timeout, this, [this] {
    m_osdText.clear();
    update();
  });

  connect(&m_preview, &media::SeekPreview::ready, this,
          [this](int64_t, int64_t, const QImage &picture) {
            m_previewPicture = picture;
            if (m_previewMs >= 0)
              update(previewRect());
          });

  media::MediaPlayer *e = m_engine.get();
  connect(e, &media::MediaPlayer::opened, this, [this](const media::MediaInfo &info) {
    m_info = info;
    m_hasInfo = true;
    m_errorText.clear();
    relayout();
    // The engine starts playing by itself unless told to wait at the first
    // frame; a pause asked for while it was opening is applied now.
    if (m_movieState != MovieState::Playing)
      m_engine->pause();
    updateBar();
  });
  connect(e, &media::MediaPlayer::durationChanged, this, [this](int64_t ms) {
    m_info.durationMs = ms;
    updateBar();
  });
  connect(e, &media::MediaPlayer::failed, this, [this](const QString &message) {
    m_errorText = tr("Cannot play this media");
    if (!message.isEmpty())
      m_errorText += QLatin1Char('\n') + message;
    qCWarning(lcFlash).noquote() << "cannot play" << m_options.targetClip << ":" << message;
    if (m_movieState == MovieState::Playing)
      setMovieState(MovieState::Paused);
    update();
  });
  connect(e, &media::MediaPlayer::stateChanged, this, [this](media::PlayState s) {
    m_state = s;
    updateBar();
  });
  connect(e, &media::MediaPlayer::frameChanged, this, [this] { update(m_pictureRect); });
  connect(e, &media::MediaPlayer::positionChanged, this, [this](int64_t ms) {
    m_positionMs = ms;
    updateBar();
    // A frame step shows the time of the picture it reached once it is up.
    if (m_osdFollowsFrame && !m_osdText.isEmpty()) {
      m_osdText = flash::osdFrameText(barState());
      update(m_pictureRect);
    }
  });
  connect(e, &media::MediaPlayer::bufferingChanged, this, [this](bool buffering, int percent) {
    m_buffering = buffering;
    m_bufferPercent = percent;
    update(m_pictureRect);
    updateBar();
  });
  connect(e, &media::MediaPlayer::reconnecting, this, [this](int attempt) {
    m_reconnecting = attempt > 0;
    update(m_pictureRect);
  });
  connect(e, &media::MediaPlayer::endOfMedia, this, &TShockwaveFlash::handleEnd);
  relayout();
}

TShockwaveFlash::~TShockwaveFlash() {
  // Stop the workers before the widget they report to goes away.
  m_engine->disconnect(this);
  m_engine->close();
}

void TShockwaveFlash::setFlashVars(const QString &value) {
  m_flashVars = value;
}

void TShockwaveFlash::setMovie(const QString &value) {
  if (isBlank(value)) {
    unload();
    m_movie = value;
    return;
  }
  flash::ControlBarOptions opts = flash::optionsFromFlashVars(m_flashVars);
  if (opts.targetClip.isEmpty()) {
    unload();
    qCWarning(lcFlash) << "load refused: the options name nothing to play";
    throw EFlashError("The control bar was given nothing to play (no targetClip in playerOpts)");
  }
  unload();
  m_movie = value;
  m_options = opts;
  setMovieState(MovieState::Loaded);
  m_autoHide.configure(m_options.playerAutoHide, m_options.hideDelayMs, ticks());
  relayout();
  updateAutoHide();
  startMovie();
}

void TShockwaveFlash::unload() {
  ++m_generation;
  m_engine->close();
  hidePreview();
  m_preview.setSource(QString());
  setMovieState(MovieState::Unloaded);
  m_state = media::PlayState::Idle;
  m_info = {};
  m_hasInfo = false;
  m_positionMs = 0;
  m_buffering = false;
  m_bufferPercent = 0;
  m_reconnecting = false;
  m_errorText.clear();
  m_osdText.clear();
  m_osdTimer.stop();
  m_pressed = BarPart::None;
  m_dragMs = -1;
  m_options = {};
  m_autoHide.configure(false, 0, ticks());
  updateAutoHide();
  relayout();
  update();
}

void TShockwaveFlash::startMovie() {
  if (m_options.autoLoad)
    openMedia(!m_options.pauseAtFirstFrame);
  update();
}

void TShockwaveFlash::openMedia(bool play) {
  media::OpenOptions o;
  o.bufferTimeSec = m_options.bufferTimeSec;
  o.pauseAtFirstFrame = !play;
  setMovieState(play ? MovieState::Playing : MovieState::Paused);
  m_errorText.clear();
  m_engine->setVolume(m_volume);
  m_engine->setMuted(m_muted);
  m_engine->open(m_options.targetClip, o);
  // Pictures of a stream's key frames would cost a download of their own.
  hidePreview();
  m_previewPicture = QImage();
  m_preview.setSource(IsStreamUrl(m_options.targetClip) ? QString() : m_options.targetClip);
}

void TShockwaveFlash::Play() {
  // The movie starts when it is loaded; Play only resumes what Stop held.
  if (m_movieState == MovieState::HeldByStop)
    playFromBar();
}

void TShockwaveFlash::Stop() {
  if (!opened())
    return;
  if (m_movieState == MovieState::Playing)
    setMovieState(MovieState::HeldByStop);
  m_engine->pause();
  updateBar();
}

void TShockwaveFlash::SetVariable(const QString &name, const QString &value) {
  m_variables.insert(name, value);
}

QString TShockwaveFlash::GetVariable(const QString &name) const {
  return m_variables.value(name);
}

void TShockwaveFlash::TCallLabel(const QString &target, const QString &label) {
  if (!loaded() || target != kControlClip)
    return;
  if (label == QLatin1String("play")) {
    playFromBar();
    if (opened())
      showPlayOsd();
  } else if (label == QLatin1String("pause")) {
    if (m_movieState == MovieState::Playing)
      setMovieState(MovieState::Paused);
    if (opened()) {
      m_engine->pause();
      showPlayOsd();
    }
  } else if (label == QLatin1String("stop")) {
    stopFromBar();
  } else if (label == QLatin1String("setparam")) {
    if (auto item = flash::parseOptionItem(GetVariable(QStringLiteral("varValue"))))
      applyItem(*item);
  }
}

void TShockwaveFlash::applyItem(const flash::OptionItem &item) {
  const QString oldTarget = m_options.targetClip;
  if (!flash::applyOption(m_options, item))
    return;
  if (item.name == QLatin1String("targetClip") && m_options.targetClip != oldTarget) {
    // A new clip for the running movie: start over with it.
    ++m_generation;
    m_engine->close();
    setMovieState(MovieState::Loaded);
    m_hasInfo = false;
    m_info = {};
    m_positionMs = 0;
    m_state = media::PlayState::Idle;
    startMovie();
  }
  m_autoHide.configure(m_options.playerAutoHide, m_options.hideDelayMs, ticks());
  relayout();
  refreshHold();
  updateAutoHide();
  update();
}

void TShockwaveFlash::playFromBar() {
  if (!loaded())
    return;
  if (!opened()) {
    openMedia(true);
    return;
  }
  // At the end the engine starts over by itself, or goes on from a place
  // sought since; its state says Playing from this call on.
  setMovieState(MovieState::Playing);
  m_engine->play();
  updateBar();
}

void TShockwaveFlash::stopFromBar() {
  if (m_movieState == MovieState::Playing || m_movieState == MovieState::Ended)
    setMovieState(MovieState::Paused);
  if (opened())
    m_engine->stop();
  m_positionMs = 0;
  updateBar();
}

void TShockwaveFlash::togglePlay() {
  // The engine's own state, not the last one it signalled: a press that
  // follows a play before that signal arrived must pause, not play again.
  const media::PlayState now = m_engine->state();
  const bool playing = now == media::PlayState::Playing || now == media::PlayState::Buffering;
  if (playing || (m_movieState == MovieState::Playing && now == media::PlayState::Opening)) {
    setMovieState(MovieState::Paused);
    m_engine->pause();
  } else {
    playFromBar();
  }
  updateBar();
  if (opened())
    showPlayOsd();
}

void TShockwaveFlash::seekTo(int64_t ms) {
  if (!opened() || !m_info.seekable)
    return;
  if (m_info.durationMs > 0)
    ms = std::min(ms, m_info.durationMs);
  ms = std::max<int64_t>(ms, 0);
  m_positionMs = ms;
  if (m_movieState == MovieState::Ended)
    setMovieState(MovieState::Paused);
  m_engine->seek(ms);
  updateBar();
  showOsd(flash::osdSeekText(barState()));
}

void TShockwaveFlash::setVolume(double volume) {
  m_volume = std::clamp(volume, 0.0, 1.0);
  if (m_volume > 0.0)
    m_muted = false;
  m_engine->setVolume(m_volume);
  m_engine->setMuted(m_muted);
  updateBar();
  emit soundLevelChanged();
  if (loaded())
    showOsd(flash::osdVolumeText(barState()));
}

void TShockwaveFlash::toggleMute() {
  m_muted = !m_muted;
  m_engine->setMuted(m_muted);
  updateBar();
  emit soundLevelChanged();
  if (loaded())
    showOsd(flash::osdVolumeText(barState()));
}

void TShockwaveFlash::setSoundLevel(double volume, bool muted) {
  m_volume = std::clamp(volume, 0.0, 1.0);
  m_muted = muted;
  m_engine->setVolume(m_volume);
  m_engine->setMuted(m_muted);
  updateBar();
  emit soundLevelChanged();
}

void TShockwaveFlash::showPlayOsd() {
  // What was asked for, not what the engine has signalled back so far.
  flash::BarState s = barState();
  s.playing = m_movieState == MovieState::Playing;
  showOsd(flash::osdPlayText(s));
}

void TShockwaveFlash::setSpeed(double speed) {
  m_engine->setRate(speed);
  if (loaded())
    showOsd(flash::osdSpeedText(barState()));
}

void TShockwaveFlash::stepSpeed(int direction) {
  setSpeed(flash::nextSpeed(m_engine->rate(), direction));
}

void TShockwaveFlash::resetSpeed() {
  setSpeed(1.0);
}

double TShockwaveFlash::speed() const {
  return m_engine->rate();
}

void TShockwaveFlash::stepFrame() {
  // Only a paused picture steps; while playing the key does nothing.
  if (!opened() || m_engine->state() != media::PlayState::Paused || !m_info.hasVideo)
    return;
  m_engine->stepFrame();
  showOsd(flash::osdFrameText(barState()));
  m_osdFollowsFrame = true;
}

void TShockwaveFlash::showOsd(const QString &text) {
  m_osdFollowsFrame = false;
  m_osdText = text;
  m_osdTimer.start(kOsdMs);
  update(m_pictureRect);
}

void TShockwaveFlash::handleEnd() {
  // One report per end, whatever reaches us twice.
  if (!loaded() || m_movieState == MovieState::Ended)
    return;

  setMovieState(MovieState::Ended);
  const uint64_t generation = m_generation;
  QPointer<TShockwaveFlash> self(this);
  if (m_options.fscEvent)
    emit OnFSCommand(kEndCommand, kEndArgs);
  // The host may have loaded other media, or destroyed us, from inside the event.
  if (!self || generation != m_generation || !loaded())
    return;
  if (m_options.autoRewind)
    playFromBar();
  updateBar();
}

void TShockwaveFlash::setMovieState(MovieState s) {
  if (s == m_movieState)
    return;
  qCDebug(lcFlash) << "movie" << movieStateName(int(m_movieState)) << "->"
                   << movieStateName(int(s));
  m_movieState = s;
}

int64_t TShockwaveFlash::ticks() const {
  return m_ticks();
}

void TShockwaveFlash::setEngineClock(std::shared_ptr<media::Clock> clock) {
  m_engine->setClock(std::move(clock));
}

void TShockwaveFlash::setAudioOutputEnabled(bool enabled) {
  m_engine->setAudioOutputEnabled(enabled);
}

void TShockwaveFlash::setTickSource(std::function<int64_t()> ticks) {
  m_ticks = std::move(ticks);
  m_autoHide.configure(m_options.playerAutoHide, m_options.hideDelayMs, this->ticks());
  updateAutoHide();
}

void TShockwaveFlash::setPointerSource(std::function<QPoint()> pointer) {
  m_pointer = std::move(pointer);
}

void TShockwaveFlash::updateAutoHide() {
  const int64_t now = ticks();
  const bool hidden = loaded() && m_options.playerOverMovie && m_autoHide.hidden(now);
  if (hidden != m_barHidden) {
    m_barHidden = hidden;
    update(barRect());
  }
  if (hidden && m_options.autoHideMouse)
    setCursor(Qt::BlankCursor);
  else
    unsetCursor();
  const int64_t due = m_autoHide.deadline();
  if (!hidden && due >= 0 && m_options.playerOverMovie)
    m_hideTimer.start(int(std::clamp<int64_t>(due - now, 0, 1 << 30)));
  else
    m_hideTimer.stop();
}

void TShockwaveFlash::noteActivity() {
  m_autoHide.activity(ticks());
  updateAutoHide();
}

bool TShockwaveFlash::isBarVisible() const {
  return loaded() && !m_barHidden;
}

QRect TShockwaveFlash::barRect() const {
  return QRect(0, height() - flash::kBarHeight, width(), flash::kBarHeight);
}

QSize TShockwaveFlash::pictureShape() const {
  if (m_hasInfo && m_info.hasVideo && !m_info.videoSize.isEmpty())
    return m_info.videoSize;
  return QSize(m_options.videoWidth, m_options.videoHeight);
}

void TShockwaveFlash::relayout() {
  const bool longTimes = m_info.durationMs >= 3600 * 1000;
  m_layout = flash::layoutBar(width(), m_options.minWidth, longTimes);
  const QRect area = flash::pictureArea(size(), m_options.playerOverMovie);
  const QRect pic = flash::fitPicture(area, pictureShape(), m_options.keepAspect);
  if (pic != m_pictureRect) {
    m_pictureRect = pic;
    update();
  }
  // The picture is made at the screen's own pixels: at the widget's size it
  // would be enlarged by the painter on every frame, and blurred.
  m_engine->setOutputSize((QSizeF(m_pictureRect.size()) * devicePixelRatioF()).toSize());
}

bool TShockwaveFlash::event(QEvent *event) {
  // On another screen the pixels per pixel may differ.
  if (event->type() == QEvent::ScreenChangeInternal)
    relayout();
  return QWidget::event(event);
}

flash::BarState TShockwaveFlash::barState() const {
  flash::BarState s;
  s.panelColor = m_options.panelColor;
  s.hasMedia = loaded();
  s.playing = m_state == media::PlayState::Playing || m_state == media::PlayState::Buffering ||
              (m_movieState == MovieState::Playing && m_state == media::PlayState::Opening);
  s.seekable = m_info.seekable;
  s.positionMs = m_dragMs >= 0 ? m_dragMs : m_positionMs;
  s.durationMs = m_info.durationMs;
  s.live = m_info.live;
  s.showBuffered = IsStreamUrl(m_options.targetClip);
  s.bufferedMs = s.showBuffered && opened() ? m_engine->bufferedMs() : 0;
  s.volume = m_volume;
  s.muted = m_muted;
  s.speed = m_engine->rate();
  s.hover = m_hover;
  s.pressed = m_pressed;
  return s;
}

TShockwaveFlash::BarKeys TShockwaveFlash::barKeys(const flash::BarState &s) const {
  const int w = std::max(m_layout.seekTrack.width(), 1);
  auto px = [&](int64_t ms) { return s.durationMs > 0 ? ms * w / s.durationMs : 0; };
  BarKeys keys;
  keys.moving = QStringLiteral("%1|%2|%3")
                    .arg(s.positionMs / 1000)
                    .arg(px(s.positionMs))
                    .arg(px(s.bufferedMs));
  keys.fixed = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(s.playing)
                   .arg(s.live ? -1 : s.durationMs)
                   .arg(s.volume)
                   .arg(int(s.muted) * 10 + int(s.showBuffered))
                   .arg(int(s.hover) * 10 + int(s.pressed))
                   .arg(s.seekable)
                   .arg(s.panelColor.rgba())
                   .arg(s.hasMedia)
                   .arg(m_layout.bar.width());
  keys.fixed += QStringLiteral("|%1|%2").arg(m_layout.time.left()).arg(m_layout.seekTrack.width());
  return keys;
}

void TShockwaveFlash::updateBar() {
  // Position reports come with every frame; repaint the bar only when what it
  // shows (the time text or a pixel of the seek bar) would change: what only
  // playing moves (the time text and the seek bar) repaints only those two,
  // anything else the whole bar.
  const auto [fixed, moving] = barKeys(barState());
  if (fixed != m_shownBarKey) {
    m_shownBarKey = fixed;
    m_shownBarMoving = moving;
    update(barRect());
  } else if (moving != m_shownBarMoving) {
    m_shownBarMoving = moving;
    const QPoint at = barRect().topLeft();
    update(QRegion(flash::seekPaintArea(m_layout).translated(at)) +
           QRegion(m_layout.time.translated(at)));
  }
}

void TShockwaveFlash::paintContent(QPainter &p, const QRegion &clip, bool withOsd) const {
  const QRect all = rect();
  // Black around the picture only; the picture itself covers the rest.
  const QRegion around = QRegion(all) - QRegion(m_pictureRect);
  for (const QRect &r : around)
    if (clip.intersects(r))
      p.fillRect(r, Qt::black);
  if (clip.intersects(m_pictureRect) && !(opened() && m_engine->paintFrame(p, m_pictureRect, clip)))
    p.fillRect(m_pictureRect, Qt::black);
  const QString text = overlayText();
  if (!text.isEmpty()) {
    // A bold first line, the detail below it in the body weight, centred in
    // the area above the bar; a dark offset copy keeps it legible on a picture.
    const QRect area = flash::pictureArea(size(), false).adjusted(12, 0, -12, 0);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    const QString title = nl < 0 ? text : text.left(nl);
    const QString detail = nl < 0 ? QString() : text.mid(nl + 1);
    QFont bold = p.font();
    bold.setPixelSize(13);
    bold.setBold(true);
    QFont body = bold;
    body.setBold(false);
    body.setPixelSize(12);
    const int titleH = QFontMetrics(bold).height();
    const QRect detailBox = QFontMetrics(body).boundingRect(
        QRect(0, 0, std::max(area.width(), 1), 1000), Qt::AlignHCenter | Qt::TextWordWrap, detail);
    const int total = titleH + (detail.isEmpty() ? 0 : 4 + detailBox.height());
    QRect titleRect(area.left(), area.center().y() - total / 2, area.width(), titleH);
    QRect detailRect(area.left(), titleRect.bottom() + 5, area.width(), detailBox.height());
    const flash::BarPalette pal = flash::barPalette(m_options.panelColor);
    auto draw = [&](const QFont &f, const QRect &r, const QString &t, const QColor &c) {
      p.setFont(f);
      p.setPen(QColor(0, 0, 0, 200));
      p.drawText(r.translated(1, 1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, t);
      p.setPen(c);
      p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, t);
    };
    draw(bold, titleRect, title, pal.text);
    if (!detail.isEmpty())
      draw(body, detailRect, detail, pal.icon.darker(115));
  }
  if (withOsd && loaded() && !m_osdText.isEmpty())
    flash::paintOsd(p, m_pictureRect, m_osdText, m_options.panelColor);
  if (withOsd && m_previewMs >= 0 && isBarVisible() && clip.intersects(previewRect()))
    flash::paintSeekPreview(p, previewRect(),
                            m_preview.source().isEmpty() ? QImage() : m_previewPicture,
                            flash::formatTime(m_previewMs), m_options.panelColor, font());
  if (isBarVisible() || (!loaded() && !m_options.playerOverMovie)) {
    const QRect bar = barRect();
    if (clip.intersects(bar))
      p.drawImage(bar.topLeft(), cachedBar(p.device()->devicePixelRatio()));
  }
}

// Over the picture, the bar is in every picture's repaint; drawn from this
// copy it costs a blend instead of its buttons' round shaded faces each time.
// The copy follows what the bar shows: what playing moves is redrawn in it
// alone, anything else redraws it whole.
const QImage &TShockwaveFlash::cachedBar(qreal dpr) const {
  const flash::BarState s = barState();
  BarKeys keys = barKeys(s);
  keys.fixed += QStringLiteral("|%1|%2").arg(dpr).arg(font().key());
  const QSize size = m_layout.bar.size() * dpr;
  const bool whole = m_barCache.size() != size || keys.fixed != m_barCacheKeys.fixed;
  if (!whole && keys.moving == m_barCacheKeys.moving)
    return m_barCache;
  if (whole) {
    m_barCache = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_barCache.setDevicePixelRatio(dpr);
  }
  const QRect area = whole ? m_layout.bar : flash::seekPaintArea(m_layout).united(m_layout.time);
  QPainter cp(&m_barCache);
  cp.setFont(font());
  cp.setCompositionMode(QPainter::CompositionMode_Source);
  cp.fillRect(area, Qt::transparent);
  cp.setCompositionMode(QPainter::CompositionMode_SourceOver);
  cp.setClipRect(area);
  flash::paintBar(cp, m_layout, s, whole ? QRect() : area);
  m_barCacheKeys = keys;
  return m_barCache;
}

QString TShockwaveFlash::overlayText() const {
  if (!m_errorText.isEmpty())
    return m_errorText;
  if (loaded() && m_reconnecting)
    return tr("Connection lost. Reconnecting...");
  if (loaded() && m_buffering)
    return tr("Buffering %1%").arg(std::max(m_bufferPercent, 0));
  return {};
}

void TShockwaveFlash::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  paintContent(p, event->region(), true);
}

QImage TShockwaveFlash::renderImage() const {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  paintContent(p, QRegion(rect()), false);
  return image;
}

void TShockwaveFlash::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  relayout();
  refreshHold();
  updateAutoHide();
  m_shownBarKey.clear();
  update();
}

BarPart TShockwaveFlash::barPartAt(const QPoint &pos) const {
  if (!isBarVisible())
    return BarPart::None;
  return flash::hitTest(m_layout, pos - barRect().topLeft());
}

void TShockwaveFlash::updateHover(const QPoint &pos) {
  const BarPart part = barPartAt(pos);
  const bool overBar = isBarVisible() && barRect().contains(pos);
  m_autoHide.setHeld(overBar || m_pressed != BarPart::None, ticks());
  if (part != m_hover) {
    m_hover = part;
    updateBar();
  }
  updatePreview(pos);
}

QRect TShockwaveFlash::previewRect() const {
  const QRect bar = barRect();
  const QSize picture = m_preview.source().isEmpty() ? QSize() : m_previewPicture.size();
  return flash::seekPreviewBox(m_layout, m_previewX, picture, 0, font()).translated(bar.topLeft());
}

void TShockwaveFlash::hidePreview() {
  if (m_previewMs < 0)
    return;
  update(previewRect());
  m_previewMs = -1;
}

void TShockwaveFlash::updatePreview(const QPoint &pos) {
  const int64_t duration = m_info.durationMs;
  const bool over = barPartAt(pos) == BarPart::Seek && opened() && m_info.seekable &&
                    duration > 0 && m_errorText.isEmpty();
  if (!over) {
    hidePreview();
    return;
  }
  const int x = pos.x() - barRect().left();
  const int64_t ms =
      int64_t(std::llround(flash::trackFraction(m_layout.seekTrack, x) * double(duration)));
  if (ms == m_previewMs && x == m_previewX)
    return;
  if (m_previewMs >= 0)
    update(previewRect());
  m_previewMs = ms;
  m_previewX = x;
  m_preview.request(ms);
  update(previewRect());
}

void TShockwaveFlash::refreshHold() {
  const QPoint at = mapFromGlobal(m_pointer ? m_pointer() : QCursor::pos());
  const bool overBar = isBarVisible() && rect().contains(at) && barRect().contains(at);
  m_autoHide.setHeld(overBar || m_pressed != BarPart::None, ticks());
}

intptr_t TShockwaveFlash::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  TMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  WndProc(m);
  return m.Result;
}

void TShockwaveFlash::WndProc(TMessage &msg) {
  msg.Result = 0;
  if (isMouseMessage(msg.Msg))
    ControlMouseMessage(msg);
}

void TShockwaveFlash::ControlMouseMessage(TMessage &msg) {
  const QPoint pos(lParamX(msg.LParam), lParamY(msg.LParam));
  const int64_t duration = m_info.durationMs;
  auto seekFraction = [&](const QPoint &p) {
    const int x = p.x() - barRect().left();
    return int64_t(std::llround(flash::trackFraction(m_layout.seekTrack, x) * double(duration)));
  };
  auto volumeFraction = [&](const QPoint &p) {
    return flash::trackFraction(m_layout.volumeTrack, p.x() - barRect().left());
  };
  switch (msg.Msg) {
  case WM_MOUSEMOVE:
    noteActivity();
    if (m_pressed == BarPart::Seek && m_dragMs >= 0) {
      const int64_t ms = seekFraction(pos);
      if (ms != m_dragMs) {
        m_dragMs = ms;
        seekTo(ms);
      }
    } else if (m_pressed == BarPart::Volume) {
      setVolume(volumeFraction(pos));
    }
    updateHover(pos);
    break;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    setFocus(Qt::MouseFocusReason);
    noteActivity();
    const BarPart part = barPartAt(pos);
    m_pressed = part;
    if (part == BarPart::Seek && opened() && m_info.seekable && duration > 0) {
      m_dragMs = seekFraction(pos);
      seekTo(m_dragMs);
    } else if (part == BarPart::Volume) {
      setVolume(volumeFraction(pos));
    }
    updateHover(pos);
    updateBar();
    break;
  }
  case WM_LBUTTONUP: {
    const BarPart part = barPartAt(pos);
    const BarPart pressed = m_pressed;
    m_pressed = BarPart::None;
    if (m_dragMs >= 0) {
      m_dragMs = -1;
      seekTo(seekFraction(pos));
    }
    if (part == pressed && loaded()) {
      if (part == BarPart::PlayPause)
        togglePlay();
      else if (part == BarPart::Stop)
        stopFromBar();
      else if (part == BarPart::Mute)
        toggleMute();
    }
    updateHover(pos);
    updateBar();
    break;
  }
  case WM_RBUTTONDOWN:
    if (m_menu)
      popupOwnMenu(mapToGlobal(pos));
    break;
  case WM_MOUSEWHEEL: {
    const int delta = static_cast<int16_t>((msg.WParam >> 16) & 0xFFFF);
    if (loaded() && delta != 0)
      setVolume((m_muted ? 0.0 : m_volume) + kWheelVolumeStep * delta / 120.0);
    break;
  }
  default:
    break;
  }
}

void TShockwaveFlash::popupOwnMenu(const QPoint &globalPos) {
  if (!m_ownMenu) {
    m_ownMenu = new QMenu(this);
    m_ownMenu->setObjectName(QStringLiteral("PlayerOwnMenu"));
  }
  m_ownMenu->clear();
  const bool playing = barState().playing;
  QAction *play = m_ownMenu->addAction(playing ? tr("Pause") : tr("Play"));
  play->setEnabled(loaded());
  connect(play, &QAction::triggered, this, &TShockwaveFlash::togglePlay);
  QAction *stop = m_ownMenu->addAction(tr("Stop"));
  stop->setEnabled(opened());
  connect(stop, &QAction::triggered, this, &TShockwaveFlash::stopFromBar);
  m_ownMenu->addSeparator();
  QAction *mute = m_ownMenu->addAction(tr("Mute"));
  mute->setCheckable(true);
  mute->setChecked(m_muted);
  connect(mute, &QAction::triggered, this, &TShockwaveFlash::toggleMute);
  m_ownMenu->popup(globalPos);
}

void TShockwaveFlash::sendMouse(uint32_t msg, const QMouseEvent *event) {
  const QPoint p = event->position().toPoint();
  Perform(msg, keyFlags(event->buttons(), event->modifiers()), makeLParam(p.x(), p.y()));
}

void TShockwaveFlash::mouseMoveEvent(QMouseEvent *event) {
  sendMouse(WM_MOUSEMOVE, event);
}

void TShockwaveFlash::mousePressEvent(QMouseEvent *event) {
  const Qt::MouseButton b = event->button();
  const QPoint p = event->position().toPoint();
  // The second press of a double click arrives as the button's double-click
  // message instead of a press, as on the system the host was written for; a
  // third press counts as a first one again.
  const auto *hints = QGuiApplication::styleHints();
  const uint64_t t = event->timestamp();
  const bool dbl = b == m_lastPressButton && !m_lastPressWasDouble &&
                   t - m_lastPressTime < uint64_t(hints->mouseDoubleClickInterval()) &&
                   (p - m_lastPressPos).manhattanLength() <= hints->mouseDoubleClickDistance();
  m_lastPressButton = b;
  m_lastPressTime = t;
  m_lastPressPos = p;
  m_lastPressWasDouble = dbl;
  uint32_t msg = 0;
  if (b == Qt::LeftButton)
    msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
  else if (b == Qt::RightButton)
    msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
  else if (b == Qt::MiddleButton)
    msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
  if (msg)
    sendMouse(msg, event);
}

void TShockwaveFlash::mouseDoubleClickEvent(QMouseEvent *event) {
  // Qt follows a real double click's second press with this event at the
  // same moment; that press has been sent already. A double click that comes
  // alone (as synthetic input does) stands for the second press itself.
  const Qt::MouseButton b = event->button();
  if (b == m_lastPressButton && event->timestamp() == m_lastPressTime)
    return;
  m_lastPressButton = b;
  m_lastPressTime = event->timestamp();
  m_lastPressPos = event->position().toPoint();
  m_lastPressWasDouble = true;
  if (b == Qt::LeftButton)
    sendMouse(WM_LBUTTONDBLCLK, event);
  else if (b == Qt::RightButton)
    sendMouse(WM_RBUTTONDBLCLK, event);
  else if (b == Qt::MiddleButton)
    sendMouse(WM_MBUTTONDBLCLK, event);
}

void TShockwaveFlash::mouseReleaseEvent(QMouseEvent *event) {
  const Qt::MouseButton b = event->button();
  if (b == Qt::LeftButton)
    sendMouse(WM_LBUTTONUP, event);
  else if (b == Qt::RightButton)
    sendMouse(WM_RBUTTONUP, event);
  else if (b == Qt::MiddleButton)
    sendMouse(WM_MBUTTONUP, event);
}

void TShockwaveFlash::wheelEvent(QWheelEvent *event) {
  const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
  const uintptr_t wParam =
      keyFlags(event->buttons(), event->modifiers()) | (uintptr_t(uint16_t(int16_t(delta))) << 16);
  const QPoint g = event->globalPosition().toPoint();
  Perform(WM_MOUSEWHEEL, wParam, makeLParam(g.x(), g.y()));
  event->accept();
}

void TShockwaveFlash::keyPressEvent(QKeyEvent *event) {
  const std::optional<flash::PlayerKeyCommand> command =
      loaded() ? flash::playerKeyCommand(event->key(), event->modifiers()) : std::nullopt;
  if (!command) {
    QWidget::keyPressEvent(event);
    return;
  }
  noteActivity();
  using C = flash::PlayerKeyCommand;
  const int64_t from = m_dragMs >= 0 ? m_dragMs : m_positionMs;
  switch (*command) {
  case C::TogglePlay:
    togglePlay();
    break;
  case C::SeekBack:
    seekTo(from - kKeySeekMs);
    break;
  case C::SeekForward:
    seekTo(from + kKeySeekMs);
    break;
  case C::SeekBackLong:
    seekTo(from - kKeyLongSeekMs);
    break;
  case C::SeekForwardLong:
    seekTo(from + kKeyLongSeekMs);
    break;
  case C::SeekStart:
    seekTo(0);
    break;
  case C::ToggleMute:
    toggleMute();
    break;
  case C::VolumeUp:
    setVolume((m_muted ? 0.0 : m_volume) + kKeyVolumeStep);
    break;
  case C::VolumeDown:
    setVolume((m_muted ? 0.0 : m_volume) - kKeyVolumeStep);
    break;
  case C::Slower:
    stepSpeed(-1);
    break;
  case C::Faster:
    stepSpeed(1);
    break;
  case C::NormalSpeed:
    resetSpeed();
    break;
  case C::StepFrame:
    stepFrame();
    break;
  }
  event->accept();
}

void TShockwaveFlash::leaveEvent(QEvent *event) {
  QWidget::leaveEvent(event);
  hidePreview();
  if (m_hover != BarPart::None) {
    m_hover = BarPart::None;
    updateBar();
  }
  m_autoHide.setHeld(m_pressed != BarPart::None, ticks());
}
