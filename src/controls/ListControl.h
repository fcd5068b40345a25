#pragma once

// The controls' own list: rows of equal height with single or multiple
// selection, an embedded scroll bar, animated scrolling, selecting by dragging
// with automatic scrolling at the edges, an accelerated wheel and the usual
// keys. TIListControl knows only the number of rows and draws none of them;
// the styled control (StyledListControl.h) and the list box (ListBox.h) build
// on it.
//
// Only the rows on screen are ever drawn, and the control keeps no per-row data
// but one selection bit, so a million rows cost what a hundred do.

#include "ControlTimer.h"
#include "ControlTypes.h"
#include "ListGeometry.h"
#include "ScrollAnimation.h"
#include "ScrollBar.h"
#include "SelectList.h"
#include "SystemColors.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace ov {

enum TListItemState : std::uint8_t {
  isActive = 0,
  isSelected = 1,
  isDown = 2,
  isUp = 3,
  isDisabled = 4,
  isFocused = 5
};
// A set of TListItemState, bit n for state n.
using TListItemStates = std::uint8_t;
constexpr TListItemStates StateBit(TListItemState s) {
  return TListItemStates(1u << s);
}
constexpr bool HasState(TListItemStates set, TListItemState s) {
  return (set & StateBit(s)) != 0;
}

using TListItemEvent = std::function<void(QObject *Sender, int Index)>;
using TListItemDrawEvent =
    std::function<void(QPainter &Cav, int Index, const TRect &R, TListItemStates State)>;

class TIListControl : public QWidget {
  Q_OBJECT
public:
  explicit TIListControl(QWidget *AOwner = nullptr);
  ~TIListControl() override;

  int Count() const { return FCount; }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  int TopIndex() const { return FTopIndex; }
  void SetTopIndex(int Value);
  int ItemHeight() const { return FItemHeight; }
  // Raises std::invalid_argument below 1.
  virtual void SetItemHeight(int Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }
  int ActiveItem() const { return FActiveItem; }
  void SetActiveItem(int Value) { FActiveItem = Value; }
  bool OwnerDraw() const { return FOwnerDraw; }
  virtual void SetOwnerDraw(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool Selected(int Index) const { return Index >= 0 && Index < FCount && FSelection.Bits(Index); }
  // Swaps the selection state of two rows, as exchanging the rows' items
  // must: a selection belongs to its row, not to its position.
  void ExchangeSelection(int Index1, int Index2) {
    if (Index1 < 0 || Index2 < 0 || Index1 >= FCount || Index2 >= FCount)
      return;
    const bool first = FSelection.Bits(Index1);
    FSelection.SetBits(Index1, FSelection.Bits(Index2));
    FSelection.SetBits(Index2, first);
    update();
  }
  // Repaints the control.
  void Refresh() { update(); }
  // The menu a right click (or the menu key) pops up at the pointer.
  QMenu *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }

  TListItemEvent OnItemClick;
  TListItemEvent OnItemDlbClick;
  TListItemDrawEvent OnItemDraw;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

  // Test and owner hooks: where timers come from (the scroll animation's
  // frames among them), and each scroll animation as it starts.
  void SetTimerFactory(TTimerFactory Value);
  std::function<void(const TScrollAnimation &)> OnScrollAnimation;

  // The scroll animation runs on a timer, frame by frame, and never holds
  // the thread; TopIndex is already the new top row while it runs.
  bool Animating() const { return FAnimShift >= 0; }
  // The buffer row at the list area's top while animating, and the shift
  // from it in pixels: the place shown is AnimationRow x ItemHeight + shift.
  int AnimationRow() const { return FAnimFrom; }
  int AnimationShift() const { return FAnimShift; }

  // Derived values and state.
  TListGeometry Geometry() const { return {FListRect, FItemHeight, FTopIndex, FCount}; }
  TRect ListRect() const { return FListRect; }
  int FullRows() const { return Geometry().FullRows(); }
  bool HasPartialRow() const { return Geometry().HasPartialRow(); }
  int VisibleRows() const { return Geometry().VisibleRows(); }
  TRect ItemRect(int i) const { return Geometry().ItemRect(i); }
  bool IsVisible(int i) const { return Geometry().IsVisible(i); }
  int ItemAtY(int y) const { return Geometry().ItemAtY(y); }
  virtual int ItemAtPos(int X, int Y) const { return Geometry().ItemAtPos(X, Y); }
  int Anchor() const { return FAnchor; }
  int HotIndex() const { return FHotIndex; }
  int FocusIndex() const { return FFocusIndex; }
  int DragZone() const { return FDragZone; }
  int WheelCount() const { return FWheelCount; }
  bool WheelTimerOn() const { return FWheelTimerOn; }
  int KeyScroll() const { return FKeyScroll; }
  bool MouseIsDown() const { return FMouseDown; }
  const TSelectList &Selection() const { return FSelection; }
  TIScrollBar *ScrollBar() const { return FScrollBar; }

  // The whole face as it would be painted now.
  QImage RenderImage();

  // Row changes, reported by the string list.
  virtual void ItemAdded();
  virtual void ItemDeleted(int Index);
  virtual void ItemInserted(int Index);
  virtual void ItemMoved(int CurIndex, int NewIndex);
  virtual void ItemChanged(int Index);
  void ClearItems();

  void ScrollIntoView(int Index);
  void UpdateLayout();

protected:
  virtual void DrawItem(QPainter &Canvas, int Index, const TRect &Rect, TListItemStates State);
  virtual void HotItemEnter(int) {}
  virtual void HotItemLeave(int) {}
  virtual void ItemMouseDown(int) {}
  virtual void ItemMouseUp(int) {}
  virtual void AdjustListRect(TRect &) {}
  virtual void ItemClick(int Index);
  // The frame and the list area; the scroll bar is painted after it.
  virtual void Paint(QPainter &Canvas);
  bool Locked() const { return FLocked; }
  // What a resize does: layout, the bar's page, the top row, the bar's page step.
  void HandleResize();

  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void wheelEvent(QWheelEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  void changeEvent(QEvent *e) override;
  void leaveEvent(QEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;

public:
  // Input in control coordinates, as the events deliver it.
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void DblClick();
  void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
  void KeyUp(int &Key, Qt::KeyboardModifiers Shift);
  // One wheel notch; a negative delta scrolls down.
  void MouseWheel(int Delta);

private:
  void SetCount(int Value);
  void FixTopIndex();
  void SetAnchor(int Value);
  void SetDragZone(int Zone);
  void DragZoneTick();
  void WheelTick();
  void ScrollBarScroll(TIScrollBar *Sender, bool StartChange, TIScrollCode Code, TScrollMode Mode,
                       int ChangeValue);
  void DragSelectTo(int Row);
  void SmoothScroll(int Delta);
  void DrawRows(int From, int To);
  void Animate(int FromPixel, int ToRow);
  void AnimationTick();
  void StopAnimation();
  void ComposeRows(QPainter &Canvas, int From, int To, int Top);
  TListItemStates RowState(int i) const;
  void PaintRow(QPainter &Canvas, int i, const TRect &R, TListItemStates State);
  void MoveToTarget(int Target, int Direction);
  void KeyScrollTo(int Target);
  void KeySelect(bool AllowShiftRange, bool Shift);
  void AskScroll(TScrollMode Mode, bool StartChange, int Rows);
  TControlTimer *EnsureTimer(std::unique_ptr<TControlTimer> &Timer, void (TIListControl::*Tick)());

  QImage FBuffer;
  int FKeyScroll = 0;
  int FDragZone = 0;
  bool FWheelTimerOn = false;
  int FWheelCount = 0;
  int FWheelAccum = 0;
  int FActiveItem = -1;
  int FAnchor = 0;
  int FLastDragIndex = 0;
  bool FDragDeselect = false;
  Qt::KeyboardModifiers FDownShift;
  TSelectList FSavedSelection;
  TSelectList FSelection;
  bool FMouseDown = false;
  bool FLeftClickPending = false;
  int FHotIndex = 0;
  TIScrollBar *FScrollBar;
  bool FBarCaptured = false;
  int FCount = 0;
  int FItemIndex = -1;
  int FFocusIndex = -1;
  int FTopIndex = 0;
  bool FMultiSelect = false;
  bool FLocked = false;
  int FItemHeight = 14;
  TRect FListRect;
  bool FOwnerDraw = false;
  TColor FColor = syscolor::SysColorRGB(syscolor::Window);
  QMenu *FPopupMenu = nullptr;
  // While the scroll animation runs, the list area shows FBuffer (row
  // FAnimFrom at the top) shifted by FAnimShift pixels; -1 when it is not.
  int FAnimShift = -1;
  int FAnimFrom = 0;
  int FAnimOffset = 0; // pixels the animation starts below FAnimFrom
  int FAnimFrame = 0;
  TScrollAnimation FAnim;
  std::unique_ptr<TControlTimer> FAnimTimer; // one tick per frame
  TTimerFactory FTimerFactory;
  std::unique_ptr<TControlTimer> FWheelTimer; // the 80 ms wheel acceleration window
  std::unique_ptr<TControlTimer> FDragTimer;  // the drag zones' auto-scroll
};

} // namespace ov
