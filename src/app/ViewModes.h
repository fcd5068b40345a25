#pragma once

// The window's view modes: the three sizes derived from the video, full
// screen, always on top, the double release on the player, and the playlist
// panel beside the player with its toggle buttons in the menu bar. The size
// rules are plain functions; the window steps go through IViewWindow, so the
// whole state machine runs without a real window.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TAction;
namespace ov {
class TSizePanel;
class TSinPaintStor;
} // namespace ov

namespace app {

// The insets of the window's skin: the frame the layout lies inside.
struct TViewInsets {
  int IL = 5;
  int IT = 38;
  int IR = 5;
  int IB = 47;
};

// The smallest window the size commands give, and the Fixed Size.
inline constexpr QSize kFixedViewSize{550, 400};
// Double Size is 1.414 times the video, in thousandths so halves are exact.
inline constexpr int kDoubleSizePerMille = 1414;
// Two releases on the player closer than this toggle full screen.
inline constexpr quint32 kDoubleReleaseMs = 400;
// The player's control bar over the picture hides after this in full screen.
inline constexpr int kFullScreenHideDelayMs = 8000;
// Keys of full screen besides the action's shortcut: one more that toggles
// it, and the one that only leaves it.
inline constexpr Qt::Key kFullScreenToggleKey = Qt::Key_F;
inline constexpr Qt::Key kLeaveFullScreenKey = Qt::Key_Escape;

// 1.414 times a video dimension, to the nearest integer, halves to even.
int DoubleSizeDimension(int Value);

// The window size a size command sets. Fixed gives 550 x 400; otherwise the
// video plus the frame's insets, the playlist panel's width (also collapsed),
// the menu bar's height and the player's control bar, which takes its height
// from the player area, so the picture keeps the video's own size; a result
// within 550 x 400 in both directions gives 550 x 400, anything larger in
// either is applied as computed.
QSize ViewWindowSize(QSize Video, bool Fixed, const TViewInsets &Insets, int PlayListWidth,
                     int MenuBarHeight, int ControlBarHeight);

// The panel's width after a resize: at most a third (integer division) of
// the window's outer width.
int ClampedPlayListWidth(int PanelWidth, int WindowWidth);

// A release on the player at Now: true when the one before lay less than
// 400 ms back, in unsigned 32-bit tick arithmetic, so a wrap of the tick
// counter still counts as long ago. LastClickTick becomes Now in either case.
bool IsDoubleRelease(quint32 &LastClickTick, quint32 Now);

// Milliseconds of a monotonic clock, cut to 32 bits as a tick count is.
quint32 SystemTickCount();

// The player options sent on entering and on leaving full screen, in order.
QStringList FullScreenEnterOptions();
QStringList FullScreenLeaveOptions();

// What the view modes ask of the window.
class IViewWindow {
public:
  virtual ~IViewWindow() = default;
  // Left, top, width and height of the window as it stands.
  virtual QRect Bounds() const = 0;
  // A new width and height; the left and top stay.
  virtual void SetSize(int Width, int Height) = 0;
  virtual void SetBounds(const QRect &Bounds) = 0;
  // The window's own full-screen state, on the screen it is on.
  virtual void ShowFullScreen() = 0;
  virtual void ShowNormal() = 0;
  // The frame, the caption band and the menu bar.
  virtual void SetChromeVisible(bool Visible) = 0;
  virtual void SetStaysOnTop(bool OnTop) = 0;
  // One options item to the control-bar movie.
  virtual void SetPlayerOption(const QString &Item) = 0;
  virtual bool PlayerVisible() const = 0;
  // The player shows itself again; the focus goes back where it was.
  virtual void RefreshPlayer() = 0;
  virtual TViewInsets Insets() const = 0;
  virtual int MenuBarHeight() const = 0;
};

// The window steps on a real top-level widget. The frame, caption band and
// menu bar, the player options and the insets belong to other units; they
// come in as the few calls needed.
class TWindowSteps : public IViewWindow {
public:
  struct TParts {
    QWidget *Window = nullptr;
    QWidget *Player = nullptr;
    QWidget *MenuBar = nullptr;
    // Replaces the frame steps below when set.
    std::function<void(bool Visible)> SetChromeVisible;
    std::function<void(const QString &Item)> SetPlayerOption;
    // Replaces the store's insets when set.
    std::function<TViewInsets()> Insets;
    // The frame's skin store: hiding the frame takes its insets to nothing,
    // so the frame paints nothing and the aligned children fill the window.
    ov::TSinPaintStor *Stor = nullptr;
    // What else of the frame goes out of sight: caption buttons, logo.
    QList<QWidget *> Chrome = {};
  };
  explicit TWindowSteps(TParts Parts);

  QRect Bounds() const override;
  void SetSize(int Width, int Height) override;
  void SetBounds(const QRect &Bounds) override;
  void ShowFullScreen() override;
  void ShowNormal() override;
  void SetChromeVisible(bool Visible) override;
  void SetStaysOnTop(bool OnTop) override;
  void SetPlayerOption(const QString &Item) override;
  bool PlayerVisible() const override;
  void RefreshPlayer() override;
  TViewInsets Insets() const override;
  int MenuBarHeight() const override;

private:
  TParts P;
  bool FFrameHidden = false;
  TViewInsets FFrameInsets; // the store's insets while the frame is hidden
};

class TViewModes {
public:
  // What the view modes work on; all owned by the window and outliving this.
  struct TParts {
    IViewWindow *Window = nullptr;
    TAction *actFullScreen = nullptr;
    TAction *actPlayList = nullptr;
    TAction *actAlignTop = nullptr;
    ov::TSizePanel *PlayListPanel = nullptr;
    QWidget *PLLeft = nullptr;
    QWidget *PLRight = nullptr;
    // The window's own fields of the view state.
    bool *FullScreen = nullptr;
    quint32 *LastClickTick = nullptr;
    // The video size of the loaded item.
    std::function<QSize()> VideoSize;
    std::function<quint32()> Ticks = SystemTickCount;
  };
  explicit TViewModes(TParts Parts);
  ~TViewModes();

  // The four view actions' handler: the action's Tag picks the command; no
  // sender (or another object) does only the player refresh.
  void ViewSizeControlExecute(QObject *Sender);
  void ApplyViewSize(int VideoWidth, int VideoHeight, bool Fixed);
  void SetFullScreen(bool Value);
  void actAlignTopExecute(QObject *Sender);
  // The player's left-button release.
  void flashPlayerMouseUp();

  void actPlayListExecute(QObject *Sender);
  void PlayListPanelHotSpotClick(QObject *Sender);
  void PlayListPanelMouseDown(QObject *Sender);
  void PlayListPanelResize(QObject *Sender);
  // When the panel only moves (the window widens or narrows at the same
  // height) the toggle buttons still follow its edge, and the panel is still
  // held to a third of the window.
  void FollowPanelEdge();

  // Keys of today's players, on the window: Escape leaves full screen, F
  // toggles it.
  void InstallKeys(QWidget *Window);
  // Escape: leaves full screen, nothing otherwise.
  void LeaveFullScreenKey();

  // The tick source of the double release; tests put their own clock here.
  void SetTicks(std::function<quint32()> Ticks) { P.Ticks = std::move(Ticks); }

  const QRect &SavedBounds() const { return FSavedBounds; }
  bool PlayListSizing() const { return FPlayListSizing; }

private:
  void BringToggleToFront();
  void PlaceToggleButtons();
  void HoldPanelToAThird();

  TParts P;
  std::unique_ptr<QObject> FPanelWatch;
  QRect FSavedBounds;
  bool FPlayListSizing = false;
};

} // namespace app
