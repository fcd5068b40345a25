#pragma once

// The main window's own frame: a borderless window that paints its border from
// the skin store, answers where a point of it lies (a sizing edge, the
// caption), hands moving and sizing to the window manager, and carries the
// caption buttons and the logo.

#include "ControlTypes.h"

#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <Qt>

#include <functional>
#include <optional>

class QMenu;
class QWidget;
class QWindow;

namespace ov {
class TSinPaintStor;
class TSinImgBtn;
class TImgPaintControl;
} // namespace ov

namespace app {

using ov::TImgPaintControl;
using ov::TNotifyEvent;
using ov::TRect;
using ov::TSinImgBtn;
using ov::TSinPaintStor;

// Where a point of the window lies, valued as the desktop's hit-test codes so
// logs and tests read the same numbers.
enum THitTest : int {
  htNowhere = 0,
  htClient = 1,
  htCaption = 2,
  htLeft = 10,
  htRight = 11,
  htTop = 12,
  htTopLeft = 13,
  htTopRight = 14,
  htBottom = 15,
  htBottomLeft = 16,
  htBottomRight = 17,
};

// How far (in Manhattan pixels) the pointer goes with the button held before
// a press becomes a move or a resize. The window manager anchors the drag
// where the pointer is when asked, so the window slips by this much against
// the pointer; 2 keeps that invisible and a click with no motion a click.
inline constexpr int kDragStart = 2;
// Width of the sizing zones along the edges and corners; deliberately not the
// insets, so the 38-pixel caption band is mostly caption, not sizing edge.
inline constexpr int kSizingZone = 5;
inline constexpr QSize kMinTrackSize{550, 400};
inline constexpr int kCloseButtonGap = 6; // SinClose to the window's right edge
inline constexpr int kCaptionButtonGap = 3;
inline constexpr int kCaptionButtonTop = 10;
inline constexpr int kLogoTop = 5;
// The logo's left 30 pixels open the window menu; from 30 on it drags.
inline constexpr int kLogoZone = 30;

// The answer for a point in window coordinates of a window of the given outer
// size. Sizing zones are tested corner first (top-left, bottom-right,
// top-right, bottom-left), then the edges, each rectangle including its left
// and top edge only; a point outside the window is nowhere, any other is
// caption.
THitTest FrameHitTest(QSize Window, QPoint P);
// The window edges a sizing answer drags; none for any other answer.
Qt::Edges HitTestEdges(THitTest Hit);
// The cursor shown over an answer's zone.
Qt::CursorShape HitTestCursor(THitTest Hit);

// Piece 0 to 8 of the window cut by the store's insets; other numbers leave R
// untouched.
void FramePieceRect(QSize Window, const TSinPaintStor &Stor, int Index, TRect &R);

struct TCaptionLefts {
  int Min = 0;
  int Max = 0;
  int Close = 0;
  friend constexpr bool operator==(const TCaptionLefts &, const TCaptionLefts &) = default;
};
// The lefts of the caption buttons on a window W wide, laid from the right.
TCaptionLefts CaptionButtonLefts(int W, int MinWidth, int MaxWidth, int CloseWidth);

// A click at this x of the window (on the logo) is meant for the window menu.
constexpr bool LogoMenuZone(int XInWindow) {
  return XInWindow < kLogoZone;
}
// A press at this x of the logo itself starts dragging the window.
constexpr bool LogoDragZone(int XInLogo) {
  return XInLogo >= kLogoZone;
}

// The frame as one image of the window's size: border pieces 0 to 7 of the
// store's picture stretched by plain pixel replication. The centre is left
// transparent: the menu bar and the video area cover it, and filling it would
// only be drawn over.
QImage RenderWindowFrame(const TSinPaintStor &Stor, QSize Window);

// The rectangle aligned children are placed in: shrunk by the store's insets,
// or as given while there is no store.
TRect AdjustClientRect(const TRect &Rect, const TSinPaintStor *Stor);
QMargins ClientMargins(const TSinPaintStor *Stor);

// A skin picture by resource path; a window on a HiDPI screen gets the @2x
// twin where there is one. A missing picture gives a null image.
QImage LoadSkinPicture(const QString &Path, qreal DevicePixelRatio = 1.0);

// Moving and sizing a frameless window belong to the window manager (X11 and
// Wayland alike). Tests put a recorder in its place: offscreen has no window
// manager.
class ISystemMoves {
public:
  virtual ~ISystemMoves() = default;
  virtual bool StartSystemMove(QWindow *Window) = 0;
  virtual bool StartSystemResize(QWindow *Window, Qt::Edges Edges) = 0;
};
ISystemMoves &SystemMoves();
// Installs a replacement (not owned); nullptr goes back to the window manager.
void SetSystemMoves(ISystemMoves *Moves);

// The frame of one top-level window. It makes the window frameless, creates
// the caption buttons and the logo on it, and watches the window's events:
// paint, resize, presses and double clicks on the parts no child covers,
// pointer motion (the cursor shape) and state changes (the maximise picture).
class TSkinFrame : public QObject {
  Q_OBJECT
public:
  // The store must outlive the frame; SysPop is the window menu the logo opens.
  TSkinFrame(QWidget *Window, const TSinPaintStor *Stor, QMenu *SysPop);
  ~TSkinFrame() override;

  TSinImgBtn *SinMin = nullptr;
  TSinImgBtn *SinMax = nullptr;
  TSinImgBtn *SinClose = nullptr;
  TImgPaintControl *SinLogo = nullptr;

  // What the close button runs; closing the window unless the owner says more.
  TNotifyEvent OnCloseClick;
  // The pointer's screen position, nothing when it cannot be read. Tests
  // replace it.
  std::function<std::optional<QPoint>()> CursorPos;
  // Shows a menu at a screen point; the default runs the menu's own loop.
  std::function<void(QMenu *Menu, QPoint ScreenPos)> PopupFunc;
  // A millisecond clock for the double click on the logo; tests replace it.
  std::function<qint64()> Ticks;

  // Paints the frame on the window inside its paint event; at any other time
  // asks for one.
  void SFormPaintExecute(QObject *Sender);
  void PlaceCaptionButtons();
  // Gives the window's layout the insets as margins.
  void AdjustClientRect();
  THitTest WmNCHitTest(QPoint WindowPos) const;
  // A press of the left button where the window itself answered Hit, at a
  // screen point: a sizing zone or the caption arms a request to the window
  // manager, made once the pointer moves with the button held (a press that
  // is released where it was is a click, and may be half a double click).
  // Returns whether the press was the frame's.
  bool WMNCLBUTTONDOWN(THitTest Hit, QPoint ScreenPos);
  // The pointer moved with the button held: once it has gone a few pixels
  // from the press, the armed request goes to the window manager. Returns
  // whether it went now.
  bool PointerDragged(QPoint ScreenPos);
  // The button was released: nothing is armed any more.
  void PointerReleased();
  void WMNCLBUTTONDBLCLK(THitTest Hit);
  void WMGetMinMaxInfo();

  void SFormMinExecute(QObject *Sender);
  void SinMaxClick(QObject *Sender);
  void SinLogoClick(QObject *Sender);
  void SinLogoDblClick(QObject *Sender);
  void SinLogoMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                        int Y);

  // The pictures of the caption buttons and the logo, again from the skin.
  void LoadPictures();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  // The window's own surface at a point: no child covers it.
  bool OwnSurfaceAt(QPoint WindowPos) const;
  void ShowCursorFor(THitTest Hit);
  void UpdateMaxPictures();
  // Where a logo click or double click happened, in window coordinates.
  std::optional<QPoint> CursorInWindow() const;

  // The window menu opened from the logo takes every press until it closes,
  // the second press of a double click on the logo too: it ends the menu
  // and, in the menu zone within the double-click time, closes the window.
  bool PressEndsMenu(QPoint ScreenPos);

  QWidget *FWindow;
  const TSinPaintStor *FStor;
  QMenu *FSysPop;
  qint64 FLogoPressAt = -1; // Ticks() of the last press in the logo's menu zone
  bool FCloseAfterMenu = false;
  bool FCursorShaped = false;
  // The request a press armed: its answer and where it was pressed.
  std::optional<THitTest> FArmedHit;
  QPoint FArmedAt;
};

} // namespace app
