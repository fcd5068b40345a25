// The list control's input: mouse presses and drags (with the drag zones that
// scroll), the accelerating wheel, the keys, focus and enabled changes.

#include "ListControl.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace ov {

namespace {
// Wheel notches within this many milliseconds of the first accelerate.
constexpr int kWheelWindowMs = 80;
// Wheel delta of one notch; finer wheels add up to it.
constexpr int kWheelNotch = 120;
// Rows scrolled per notch, times the notch count in the window.
constexpr int kWheelRows = 3;
} // namespace

// ---- mouse ----

void TIListControl::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  // A press is aimed at the rows where they will be.
  StopAnimation();
  if (Button == Qt::LeftButton) {
    FLocked = true;
    int r = -1;
    try {
      r = ItemAtPos(X, Y);
      if (r >= 0) {
        FDownShift = Shift;
        FMouseDown = true;
        SetItemIndex(r);
        if (FMultiSelect) {
          FSavedSelection = FSelection;
          if (Shift.testFlag(Qt::ShiftModifier) && FAnchor >= 0) {
            FSelection.DeselectAll();
            FSelection.SelectRange(r, FAnchor);
          } else if (Shift.testFlag(Qt::ControlModifier)) {
            FDragDeselect = FSelection.Bits(r);
            FSelection.Toggle(r);
            SetAnchor(r);
          } else {
            FSelection.DeselectAll();
            FSelection.Select(r);
            SetAnchor(r);
          }
        } else {
          SetAnchor(r);
        }
        ItemMouseDown(r);
      }
    } catch (...) {
      FLocked = false;
      throw;
    }
    FLocked = false;
    if (r >= 0)
      update();
  }
  if (!hasFocus())
    setFocus(Qt::MouseFocusReason);
  if (OnMouseDown)
    OnMouseDown(this, Button, Shift, X, Y);
}

void TIListControl::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  const int hot = FMouseDown ? ItemAtY(Y) : ItemAtPos(X, Y);
  if (hot != FHotIndex) {
    const int old = FHotIndex;
    FHotIndex = hot;
    if (old >= 0 && old < FCount)
      HotItemLeave(old);
    if (hot >= 0 && hot < FCount)
      HotItemEnter(hot);
  }
  if (FMouseDown) {
    int d = ItemAtY(Y);
    if (Y < FListRect.Top)
      d = FTopIndex;
    else if (Y > FListRect.Bottom)
      d = std::min(FTopIndex + VisibleRows() - 1, FCount - 1);
    if (d >= 0 && d != FLastDragIndex) {
      SetItemIndex(d);
      DragSelectTo(d);
      update();
    }
    FLastDragIndex = d;
    SetDragZone(DragZoneAt(FListRect, Y));
  }
  if (OnMouseMove)
    OnMouseMove(this, Shift, X, Y);
}

void TIListControl::SetDragZone(int Zone) {
  if (Zone == FDragZone)
    return;
  if (FDragZone == 0 && Zone >= 1 && Zone <= 3)
    AskScroll(smAdd, true, 1);
  else if (FDragZone == 0 && Zone >= 4 && Zone <= 6)
    AskScroll(smDec, true, 1);
  FDragZone = Zone;
  if (Zone > 0)
    EnsureTimer(FDragTimer, &TIListControl::DragZoneTick)->Start(DragZoneInterval(Zone));
  else if (FDragTimer)
    FDragTimer->Stop();
}

void TIListControl::DragZoneTick() {
  if (FDragZone >= 1 && FDragZone <= 3)
    AskScroll(smAdd, false, 1);
  else if (FDragZone >= 4 && FDragZone <= 6)
    AskScroll(smDec, false, 1);
  else if (FDragTimer)
    FDragTimer->Stop();
}

void TIListControl::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Button == Qt::LeftButton) {
    SetDragZone(0);
    if (FMultiSelect)
      FSavedSelection.SetSize(0);
    FDownShift = {};
    FMouseDown = false;
    if (FHotIndex != -1)
      ItemMouseUp(FHotIndex);
    if (FAnchor == FHotIndex && FAnchor >= 0 && FAnchor < FCount)
      ItemClick(FAnchor);
    update();
  }
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
}

void TIListControl::ItemClick(int Index) {
  if (OnItemClick)
    OnItemClick(this, Index);
}

void TIListControl::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
  if (FAnchor == FHotIndex && FAnchor >= 0 && FAnchor < FCount && OnItemDlbClick)
    OnItemDlbClick(this, FAnchor);
}

void TIListControl::mousePressEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  const TRect bar = FScrollBar->BoundsRect();
  if (FScrollBar->Visible() && bar.Contains(p.x(), p.y())) {
    // The bar is windowless: presses on it are its own, not the list's.
    FBarCaptured = e->button() == Qt::LeftButton;
    FScrollBar->MouseDown(e->button(), p.x() - bar.Left, p.y() - bar.Top);
    return;
  }
  if (e->button() == Qt::LeftButton)
    FLeftClickPending = true;
  MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TIListControl::mouseMoveEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  const TRect bar = FScrollBar->BoundsRect();
  const bool overBar = FScrollBar->Visible() && bar.Contains(p.x(), p.y());
  if (FBarCaptured || (overBar && !FMouseDown)) {
    FScrollBar->MouseMove(p.x() - bar.Left, p.y() - bar.Top);
    return;
  }
  FScrollBar->MouseLeave();
  MouseMove(e->modifiers(), p.x(), p.y());
}

void TIListControl::mouseReleaseEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  if (FBarCaptured) {
    const TRect bar = FScrollBar->BoundsRect();
    if (e->button() == Qt::LeftButton)
      FBarCaptured = false;
    FScrollBar->MouseUp(e->button(), p.x() - bar.Left, p.y() - bar.Top);
    return;
  }
  if (e->button() == Qt::LeftButton && FLeftClickPending) {
    FLeftClickPending = false;
    if (rect().contains(p) && OnClick)
      OnClick(this);
  }
  MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

void TIListControl::mouseDoubleClickEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  const TRect bar = FScrollBar->BoundsRect();
  if (FScrollBar->Visible() && bar.Contains(p.x(), p.y())) {
    // A quick second press on the bar is a press like the first.
    FBarCaptured = e->button() == Qt::LeftButton;
    FScrollBar->MouseDown(e->button(), p.x() - bar.Left, p.y() - bar.Top);
    return;
  }
  FLeftClickPending = false;
  if (e->button() == Qt::LeftButton)
    DblClick();
  if (OnMouseDown)
    OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
}

void TIListControl::leaveEvent(QEvent *e) {
  FScrollBar->MouseLeave();
  QWidget::leaveEvent(e);
}

void TIListControl::contextMenuEvent(QContextMenuEvent *e) {
  if (!FPopupMenu) {
    QWidget::contextMenuEvent(e);
    return;
  }
  FPopupMenu->popup(e->globalPos());
  e->accept();
}

void TIListControl::MouseWheel(int Delta) {
  if (FDragZone != 0)
    return;
  ++FWheelCount;
  AskScroll(Delta < 0 ? smAdd : smDec, true, kWheelRows * FWheelCount);
  if (!FWheelTimerOn) {
    FWheelTimerOn = true;
    EnsureTimer(FWheelTimer, &TIListControl::WheelTick)->Start(kWheelWindowMs);
  }
}

void TIListControl::WheelTick() {
  if (FWheelTimer)
    FWheelTimer->Stop();
  FWheelTimerOn = false;
  FWheelCount = 0;
}

void TIListControl::wheelEvent(QWheelEvent *e) {
  // Fine-grained wheels and touchpads send parts of a notch; they add up.
  FWheelAccum += e->angleDelta().y();
  while (std::abs(FWheelAccum) >= kWheelNotch) {
    const int notch = FWheelAccum > 0 ? kWheelNotch : -kWheelNotch;
    FWheelAccum -= notch;
    MouseWheel(notch);
  }
  e->accept();
}

// ---- keys ----

void TIListControl::KeySelect(bool AllowShiftRange, bool Shift) {
  if (FMultiSelect && Shift && AllowShiftRange) {
    if (FAnchor > -1)
      FSelection.SelectRange(FItemIndex, FAnchor);
    else
      SetAnchor(FItemIndex);
  } else {
    SetAnchor(FItemIndex);
    FSelection.DeselectAll();
    FSelection.Select(FItemIndex);
  }
}

void TIListControl::MoveToTarget(int Target, int Direction) {
  if (IsVisible(Target)) {
    SetItemIndex(Target);
  } else if (FKeyScroll == Direction) {
    KeyScrollTo(Target);
  } else {
    FKeyScroll = Direction;
    if (Direction == 2 && Target == FCount && HasPartialRow())
      AskScroll(smAdd, false, 1);
    else
      SetItemIndex(Target);
  }
}

void TIListControl::KeyScrollTo(int Target) {
  Target = std::clamp(Target, 0, std::max(0, FCount - 1));
  if (Target == FItemIndex || FCount <= 0)
    return;
  if (!FMultiSelect) {
    FSelection.DeselectAll();
    FSelection.Select(Target);
  }
  const int old = FItemIndex;
  FItemIndex = Target;
  FFocusIndex = Target;
  // Scroll toward the row only; a row already on screen needs no scroll.
  if (Target > old) {
    const int n = Target - VisibleRows() - FTopIndex + 1;
    if (n > 0)
      AskScroll(smAdd, false, n);
  } else {
    const int n = FTopIndex - Target;
    if (n > 0)
      AskScroll(smDec, false, n);
  }
  update();
}

void TIListControl::KeyDown(int &Key, Qt::KeyboardModifiers Shift) {
  const int before = FItemIndex;
  const bool shift = Shift.testFlag(Qt::ShiftModifier);
  const bool shiftRange = FMultiSelect && shift;
  switch (Key) {
  case Qt::Key_Up:
  case Qt::Key_Left:
    if (FItemIndex > 0 && FCount > 0) {
      MoveToTarget(FItemIndex - 1, 1);
      if (FMultiSelect)
        KeySelect(true, shift);
      update();
    }
    break;
  case Qt::Key_Down:
  case Qt::Key_Right:
    if (FCount > 0) {
      MoveToTarget(FItemIndex + 1, 2);
      if (FMultiSelect)
        KeySelect(true, shift);
      update();
      if (FItemIndex == FCount - 1)
        AskScroll(smAdd, true, 1);
    }
    break;
  case Qt::Key_PageUp:
    if (FScrollBar->Enabled()) {
      // Paging up near the top lands on the first row, not on no row at all.
      MoveToTarget(std::max(0, FItemIndex - (VisibleRows() - 1)), 3);
      KeySelect(true, shift);
      update();
    }
    break;
  case Qt::Key_PageDown:
    if (FScrollBar->Enabled()) {
      MoveToTarget(FItemIndex + VisibleRows(), 4);
      KeySelect(true, shift);
      update();
      if (FItemIndex == FCount - 1)
        AskScroll(smAdd, true, 1);
    }
    break;
  case Qt::Key_Home:
    if (FCount > 0) {
      SetItemIndex(0);
      KeySelect(true, shift);
      if (!shiftRange)
        update();
    }
    break;
  case Qt::Key_End:
    if (FCount > 0) {
      SetItemIndex(FCount - 1);
      KeySelect(true, shift);
      if (!shiftRange)
        update();
      if (FItemIndex == FCount - 1)
        AskScroll(smAdd, true, 1);
    }
    break;
  default:
    break;
  }
  if (FItemIndex != before && OnClick)
    OnClick(this);
  if (OnKeyDown)
    OnKeyDown(this, Key, Shift);
}

void TIListControl::KeyUp(int &Key, Qt::KeyboardModifiers Shift) {
  switch (Key) {
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    FKeyScroll = 0;
    break;
  default:
    break;
  }
  if (OnKeyUp)
    OnKeyUp(this, Key, Shift);
}

void TIListControl::keyPressEvent(QKeyEvent *e) {
  int key = e->key();
  KeyDown(key, e->modifiers());
  switch (e->key()) {
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Home:
  case Qt::Key_End:
    e->accept();
    break;
  default:
    QWidget::keyPressEvent(e);
  }
}

void TIListControl::keyReleaseEvent(QKeyEvent *e) {
  // A held key repeats as release-press pairs; only the real release ends it.
  if (e->isAutoRepeat()) {
    e->accept();
    return;
  }
  int key = e->key();
  KeyUp(key, e->modifiers());
  QWidget::keyReleaseEvent(e);
}

// ---- focus and state ----

void TIListControl::focusInEvent(QFocusEvent *e) {
  update();
  QWidget::focusInEvent(e);
}

void TIListControl::focusOutEvent(QFocusEvent *e) {
  if (FMultiSelect)
    FSavedSelection.SetSize(0);
  FDownShift = {};
  FMouseDown = false;
  // A drag zone lives only while the button is down.
  SetDragZone(0);
  if (!FLocked)
    update();
  QWidget::focusOutEvent(e);
}

void TIListControl::changeEvent(QEvent *e) {
  if (e->type() == QEvent::EnabledChange && !isEnabled()) {
    FMouseDown = false;
    FAnchor = -1;
    FHotIndex = -1;
    SetDragZone(0);
  }
  QWidget::changeEvent(e);
}

} // namespace ov
