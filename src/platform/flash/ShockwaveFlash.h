#pragma once

// The player control: a widget with the roles of the embedded player the host
// was written against (FlashVars, Movie, Menu; Play, Stop, SetVariable,
// TCallLabel; OnFSCommand). "Loading the movie" starts the native control bar,
// which plays the media its options name through the engine, answers the clip
// "Controler" and reports the end of the media.

#include "ControlBar.h"
#include "MouseMessages.h"
#include "PlayerLayout.h"
#include "PlayerOptions.h"

#include <MediaPlayer.h>
#include <SeekPreview.h>

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QMenu>

// Raised by the control when a load cannot proceed; what() is UTF-8.
class EFlashError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TShockwaveFlash : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString FlashVars READ FlashVars WRITE setFlashVars)
  Q_PROPERTY(QString Movie READ Movie WRITE setMovie)
  Q_PROPERTY(bool Menu READ Menu WRITE setMenu)

public:
  explicit TShockwaveFlash(QWidget *parent = nullptr);
  ~TShockwaveFlash() override;

  QString FlashVars() const { return m_flashVars; }
  void setFlashVars(const QString &value);
  QString Movie() const { return m_movie; }
  // A blank text unloads; any other text loads the control-bar movie with the
  // current FlashVars and starts it. Throws EFlashError when the options name
  // nothing to play.
  void setMovie(const QString &value);
  bool Menu() const { return m_menu; }
  void setMenu(bool value) { m_menu = value; }

  void Play();
  void Stop();
  void SetVariable(const QString &name, const QString &value);
  QString GetVariable(const QString &name) const;
  void TCallLabel(const QString &target, const QString &label);

  // Sends one message through WndProc, as the system would; returns its result.
  intptr_t Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam);

  // The current picture with the bar, as large as the control; never with
  // the on-screen display.
  QImage renderImage() const;

  // The host's own playback requests (resume, remembered volume, media keys).
  void seek(int64_t ms) { seekTo(ms); }
  void togglePlayPause() { togglePlay(); }
  // The volume and mute without showing them, as at start.
  void setSoundLevel(double volume, bool muted);
  int64_t positionMs() const { return m_positionMs; }
  // The playback speed: a step through flash::kSpeedSteps up or down (the
  // keys ] and [), back to 1 (Backspace), or any rate the engine takes; kept
  // from one media to the next, and shown over the picture.
  void stepSpeed(int direction);
  void resetSpeed();
  void setSpeed(double speed);
  double speed() const;
  // One picture on while paused (the key .); nothing while playing.
  void stepFrame();
  // Shows text over the picture for about a second.
  void showOsd(const QString &text);
  // What the on-screen display shows now; empty once it has gone.
  QString osdText() const { return m_osdText; }

  // Set-up before a load: the engine's clock, and whether it may open a sound
  // device (tests and benchmarks run silent).
  void setEngineClock(std::shared_ptr<media::Clock> clock);
  void setAudioOutputEnabled(bool enabled);
  // Milliseconds on a monotonic scale, for hiding the bar in full screen.
  void setTickSource(std::function<int64_t()> ticks);
  // Where the pointer is, in global coordinates (the desktop's cursor unless
  // a test says otherwise).
  void setPointerSource(std::function<QPoint()> pointer);
  // Re-reads the tick source and hides or shows the bar and the cursor; the
  // control's own timer calls it when the hide delay runs out.
  void updateAutoHide();

  const flash::ControlBarOptions &options() const { return m_options; }
  bool isMovieLoaded() const { return m_movieState != MovieState::Unloaded; }
  bool isBarVisible() const;
  QString errorText() const { return m_errorText; }
  // The text shown over the picture: an error, the buffering progress, or none.
  QString overlayText() const;
  // What the engine reported on opening; hasMediaInfo() is false before.
  bool hasMediaInfo() const { return m_hasInfo; }
  const media::MediaInfo &mediaInfo() const { return m_info; }
  double volume() const { return m_volume; }
  bool muted() const { return m_muted; }
  QRect pictureRect() const { return m_pictureRect; }
  QRect barRect() const;
  // The bar's parts, in the bar's own coordinates (barRect() places it).
  const flash::BarLayout &barLayout() const { return m_layout; }
  // What the bar shows now.
  flash::BarState barState() const;
  media::MediaPlayer &engine() { return *m_engine; }
  QMenu *ownMenu() const { return m_ownMenu; }

signals:
  void OnFSCommand(const QString &command, const QString &args);
  // The volume or mute changed, by the user or by the host.
  void soundLevelChanged();

protected:
  // Every mouse message enters the control's own handling here; a subclass
  // may watch each one and keep some from it.
  virtual void WndProc(TMessage &msg);
  // The control's own answer to a mouse message that WndProc let through.
  virtual void ControlMouseMessage(TMessage &msg);

  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  void unload();
  void startMovie();
  void openMedia(bool play);
  void applyItem(const flash::OptionItem &item);
  void togglePlay();
  void playFromBar();
  void stopFromBar();
  void seekTo(int64_t ms);
  void setVolume(double volume);
  void toggleMute();
  void showPlayOsd();
  void handleEnd();
  void relayout();
  void updateBar();
  void updateHover(const QPoint &pos);
  // Holds the bar while the pointer rests on it, from where the pointer is
  // now: the bar moves under a still pointer when the control is laid out
  // anew (full screen), and no motion tells of it.
  void refreshHold();
  void updatePreview(const QPoint &pos);
  void hidePreview();
  QRect previewRect() const;
  void noteActivity();
  void popupOwnMenu(const QPoint &globalPos);
  void sendMouse(uint32_t msg, const QMouseEvent *event);
  int64_t ticks() const;
  void paintContent(QPainter &p, const QRegion &clip, bool withOsd) const;
  // What the bar shows, in two parts: what only playing moves (the time text
  // and the seek bar, to the pixel), and everything else.
  struct BarKeys {
    QString fixed;
    QString moving;
  };
  BarKeys barKeys(const flash::BarState &state) const;
  const QImage &cachedBar(qreal dpr) const;
  flash::BarPart barPartAt(const QPoint &pos) const;
  QSize pictureShape() const;

  // Everything below belongs to the UI thread.
  std::unique_ptr<media::MediaPlayer> m_engine;
  QString m_flashVars;
  QString m_movie;
  bool m_menu = false;
  QHash<QString, QString> m_variables;
  flash::ControlBarOptions m_options;

  // Where the movie stands, as the host and the bar have asked for it; what
  // the engine reports comes apart, in m_state.
  enum class MovieState {
    Unloaded,   // no movie
    Loaded,     // the movie runs; its media was not asked for yet (autoLoad off)
    Playing,    // the engine was asked to open the target and to play it
    Paused,     // opened and held (or waiting at the first frame)
    HeldByStop, // opened and held by the host's Stop, which Play undoes
    Ended,      // the end was reported; nothing plays until asked
  };
  bool loaded() const { return m_movieState != MovieState::Unloaded; }
  bool opened() const { return loaded() && m_movieState != MovieState::Loaded; }
  void setMovieState(MovieState s);
  MovieState m_movieState = MovieState::Unloaded;
  uint64_t m_generation = 0; // bumped by every load and unload
  media::PlayState m_state = media::PlayState::Idle;
  media::MediaInfo m_info;
  bool m_hasInfo = false;
  int64_t m_positionMs = 0;
  bool m_buffering = false;
  int m_bufferPercent = 0;
  bool m_reconnecting = false; // a live stream's connection dropped and is being made again
  QString m_errorText;
  double m_volume = 1.0;
  bool m_muted = false;

  flash::BarLayout m_layout;
  QRect m_pictureRect;
  flash::BarPart m_hover = flash::BarPart::None;
  flash::BarPart m_pressed = flash::BarPart::None;
  int64_t m_dragMs = -1; // where a seek drag points; -1 when none
  // What the bar last showed, to repaint only on change: its fixed parts,
  // and what playing moves.
  QString m_shownBarKey;
  QString m_shownBarMoving;
  // The bar as last drawn, and what it showed then.
  mutable QImage m_barCache;
  mutable BarKeys m_barCacheKeys;

  // Telling a double click's second press from a first one, as the system does.
  Qt::MouseButton m_lastPressButton = Qt::NoButton;
  uint64_t m_lastPressTime = 0;
  QPoint m_lastPressPos;
  bool m_lastPressWasDouble = false;

  flash::AutoHide m_autoHide;
  bool m_barHidden = false;
  QTimer m_hideTimer;
  std::function<int64_t()> m_ticks;
  std::function<QPoint()> m_pointer;

  QPointer<QMenu> m_ownMenu;

  // The seek preview: the time under the pointer over the seek bar (-1 when
  // the pointer is elsewhere), where it is, and the newest picture answered.
  media::SeekPreview m_preview;
  int64_t m_previewMs = -1;
  int m_previewX = 0;
  QImage m_previewPicture;

  QString m_osdText;
  QTimer m_osdTimer;
  bool m_osdFollowsFrame = false; // the display shows a frame step's time
};
