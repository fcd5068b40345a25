// The list control: items, selection, scrolling and painting. Its mouse,
// wheel, key and focus handling is in ListControlInput.cpp.

#include "ListControl.h"

#include "DrawEdge.h"
#include "SystemColors.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace ov {

TIListControl::TIListControl(QWidget *AOwner) : QWidget(AOwner) {
  FTimerFactory = QtTimerFactory();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  FScrollBar = new TIScrollBar(this);
  FScrollBar->SetColor(syscolor::SysColorRGB(syscolor::BtnFace));
  FScrollBar->SetScrollBarKind(sbVertical);
  FScrollBar->SetMin(0);
  FScrollBar->SetMax(0);
  FScrollBar->SetAutoHide(true);
  FScrollBar->SetFirstDelay(150);
  FScrollBar->SetTimerFactory(FTimerFactory);
  FScrollBar->OnScroll = [this](TIScrollBar *s, bool start, TIScrollCode code, TScrollMode mode,
                                int value) { ScrollBarScroll(s, start, code, mode, value); };
  FScrollBar->OnEnabledChange = [this](QObject *) { UpdateLayout(); };
  resize(180, 180);
  HandleResize();
}

TIListControl::~TIListControl() {
  OnItemClick = nullptr;
  OnItemDlbClick = nullptr;
  OnItemDraw = nullptr;
  FScrollBar->OnScroll = nullptr;
  FScrollBar->OnEnabledChange = nullptr;
}

void TIListControl::SetTimerFactory(TTimerFactory Value) {
  FTimerFactory = Value;
  FScrollBar->SetTimerFactory(std::move(Value));
  StopAnimation();
  FWheelTimer.reset();
  FDragTimer.reset();
  FAnimTimer.reset();
  FWheelTimerOn = false;
}

TControlTimer *TIListControl::EnsureTimer(std::unique_ptr<TControlTimer> &Timer,
                                          void (TIListControl::*Tick)()) {
  if (!Timer) {
    Timer = FTimerFactory ? FTimerFactory() : QtTimerFactory()();
    Timer->OnTimer = [this, Tick] { (this->*Tick)(); };
  }
  return Timer.get();
}

void TIListControl::SetColor(TColor Value) {
  if (Value == FColor)
    return;
  FColor = Value;
  update();
}

void TIListControl::SetOwnerDraw(bool Value) {
  if (Value == FOwnerDraw)
    return;
  FOwnerDraw = Value;
  update();
}

void TIListControl::UpdateLayout() {
  StopAnimation();
  const int barW = FScrollBar->Width();
  const int barLeft = width() - barW;
  FListRect = {0, 0, FScrollBar->Enabled() ? barLeft : width(), height()};
  AdjustListRect(FListRect);
  FListRect.Bottom = std::max(FListRect.Bottom, FListRect.Top);
  FListRect.Right = std::max(FListRect.Right, FListRect.Left);
  FScrollBar->SetBounds(FListRect.Right, FListRect.Top, barW, FListRect.Height());
  update();
}

void TIListControl::HandleResize() {
  UpdateLayout();
  FScrollBar->SetPageSize(std::max(0, VisibleRows()));
  FixTopIndex();
  FScrollBar->SetLargeChange(VisibleRows());
  update();
}

void TIListControl::resizeEvent(QResizeEvent *) {
  HandleResize();
}

void TIListControl::SetCount(int Value) {
  if (Value == FCount)
    return;
  StopAnimation();
  FCount = Value;
  FSelection.SetSize(Value);
  FScrollBar->SetMax(Value);
  FScrollBar->SetPageSize(std::max(0, VisibleRows()));
  update();
}

void TIListControl::SetItemHeight(int Value) {
  if (Value <= 0)
    throw std::invalid_argument("Can not Set ItemHeight < 1.");
  if (Value == FItemHeight)
    return;
  StopAnimation();
  FItemHeight = Value;
  FScrollBar->SetPageSize(std::max(0, VisibleRows()));
  FixTopIndex();
  update();
}

void TIListControl::SetTopIndex(int Value) {
  // A jump from anywhere ends a running animation where it is going.
  StopAnimation();
  const int vr = VisibleRows();
  if (FScrollBar->Visible()) {
    if (FCount - Value + 1 < vr)
      Value = FCount - vr + 1;
  } else {
    Value = 0;
  }
  Value = std::max(Value, 0);
  if (Value == FTopIndex)
    return;
  FTopIndex = Value;
  if (FScrollBar->Position() != Value)
    FScrollBar->SetPosition(Value);
  update();
}

void TIListControl::FixTopIndex() {
  if (FCount - FTopIndex + 1 < VisibleRows())
    SetTopIndex(FTopIndex - 1);
}

void TIListControl::SetAnchor(int Value) {
  FAnchor = std::clamp(Value, -1, FCount - 1);
}

void TIListControl::SetItemIndex(int Value) {
  if (Value < -1)
    Value = -1;
  if (Value >= FCount)
    Value = FCount - 1;
  if (Value == FItemIndex)
    return;
  if (!FMultiSelect) {
    FSelection.DeselectAll();
    FSelection.Select(Value);
  }
  FItemIndex = Value;
  FFocusIndex = Value;
  if (FLocked)
    return;
  if (IsVisible(FItemIndex))
    update();
  else
    ScrollIntoView(FItemIndex);
}

void TIListControl::AskScroll(TScrollMode Mode, bool StartChange, int Rows) {
  FScrollBar->ScrollBy(Mode, StartChange, Rows);
}

void TIListControl::ScrollIntoView(int Index) {
  if (FCount <= 0)
    return;
  Index = std::clamp(Index, 0, FCount - 1);
  if (IsVisible(Index))
    return;
  if (Index < FTopIndex)
    AskScroll(smDec, true, FTopIndex - Index);
  else
    AskScroll(smAdd, true, Index - VisibleRows() - FTopIndex + 1);
}

// ---- row changes ----

void TIListControl::ItemAdded() {
  if (FLocked)
    return;
  FLocked = true;
  try {
    SetCount(FCount + 1);
    if (IsVisible(FCount - 1))
      update();
  } catch (...) {
    FLocked = false;
    throw;
  }
  FLocked = false;
}

void TIListControl::ItemInserted(int Index) {
  if (Index < 0 || Index >= FCount)
    return;
  SetCount(FCount + 1);
  FSelection.RemoveAt(FCount - 1);
  FSelection.InsertAt(Index, false);
  if (FAnchor >= Index)
    ++FAnchor;
  if (FItemIndex >= Index)
    ++FItemIndex;
  if (FFocusIndex >= Index)
    ++FFocusIndex;
  update();
}

void TIListControl::ItemDeleted(int Index) {
  if (Index < 0 || Index >= FCount || FCount <= 0)
    return;
  if (FMultiSelect)
    FSelection.RemoveAt(Index);
  else
    FSelection.DeselectAll();
  SetCount(FCount - 1);
  FixTopIndex();
  // Row 0 is handled like every other row: what pointed at a later row keeps
  // pointing at the same string, and a current row 0 that is deleted is gone.
  if (FAnchor >= Index)
    --FAnchor;
  if (FItemIndex >= Index)
    --FItemIndex;
  if (FFocusIndex >= Index)
    --FFocusIndex;
  if (!FMultiSelect)
    FSelection.Select(FItemIndex);
  update();
}

void TIListControl::ItemMoved(int CurIndex, int NewIndex) {
  if (CurIndex < 0 || CurIndex >= FCount || NewIndex < 0 || NewIndex >= FCount ||
      CurIndex == NewIndex)
    return;
  FSelection.MoveBit(CurIndex, NewIndex);
  auto remap = [&](int &v) {
    if (v == CurIndex)
      v = NewIndex;
    else if (CurIndex < NewIndex && v > CurIndex && v <= NewIndex)
      --v;
    else if (CurIndex > NewIndex && v >= NewIndex && v < CurIndex)
      ++v;
  };
  remap(FItemIndex);
  remap(FAnchor);
  remap(FFocusIndex);
  update();
}

void TIListControl::ItemChanged(int Index) {
  if (!FLocked && Index >= 0 && Index < FCount && IsVisible(Index))
    update();
}

void TIListControl::ClearItems() {
  FAnchor = -1;
  FHotIndex = -1;
  FItemIndex = -1;
  FFocusIndex = -1;
  SetCount(0);
  SetTopIndex(0);
  update();
}

// ---- scrolling ----

void TIListControl::ScrollBarScroll(TIScrollBar *, bool StartChange, TIScrollCode Code,
                                    TScrollMode Mode, int ChangeValue) {
  const int delta = Mode == smDec ? -ChangeValue : ChangeValue;
  if (StartChange && Code != scTrackMove)
    SmoothScroll(delta);
  else
    SetTopIndex(FTopIndex + delta);
  if (FDragZone != 0) {
    const int t = FDragZone <= 3 ? FTopIndex + VisibleRows() - 1 : FTopIndex;
    DragSelectTo(t);
    SetItemIndex(t);
  }
}

void TIListControl::DragSelectTo(int Row) {
  if (!FMultiSelect)
    return;
  if (FDownShift.testFlag(Qt::ControlModifier)) {
    FSelection = FSavedSelection;
    FSelection.SetSize(FCount);
    if (FDragDeselect)
      FSelection.DeselectRange(FAnchor, Row);
    else
      FSelection.SelectRange(FAnchor, Row);
  } else {
    FSelection.DeselectAll();
    FSelection.SelectRange(FAnchor, Row);
  }
}

void TIListControl::SmoothScroll(int Delta) {
  if (FCount <= 0 || !isVisible())
    return;
  const int v = std::clamp(FTopIndex + Delta, 0, FCount - 1);
  // A step while an animation runs goes on from the place shown, so quick
  // notches add up to one smooth movement instead of a queue of them.
  const int from = Animating() ? FAnimFrom * FItemHeight + FAnimShift : FTopIndex * FItemHeight;
  const int fromRow = from / FItemHeight;
  const int vr = VisibleRows();
  const bool animate = vr >= 1 && v != FTopIndex;
  // At most one screenful is animated; the rest is a jump at the end.
  const int a = std::clamp(v, fromRow - FullRows(), fromRow + FullRows());
  SetTopIndex(v);
  if (animate)
    Animate(from, a);
}

void TIListControl::DrawRows(int From, int To) {
  From = std::max(From, 0);
  // Rows past the end stay blank, but the buffer keeps their room: the last
  // animation frame reads down to there.
  const int rows = To - From + 2;
  To = std::min(To, FCount - 1);
  if (To <= From)
    return;
  FBuffer = QImage(FListRect.Right + 1, FListRect.Top + rows * FItemHeight, QImage::Format_RGB32);
  FBuffer.fill(ColorToQColor(FColor));
  QPainter p(&FBuffer);
  ComposeRows(p, From, To, From);
}

void TIListControl::Animate(int FromPixel, int ToRow) {
  const int to = ToRow * FItemHeight;
  // A list shorter than one row gives no distance: nothing to animate.
  if (to == FromPixel)
    return;
  const bool down = to > FromPixel;
  const int vr = VisibleRows();
  int origin = 0;
  int offset = 0;
  if (down) {
    origin = FromPixel / FItemHeight;
    offset = FromPixel - origin * FItemHeight;
    DrawRows(origin, ToRow + vr);
  } else {
    origin = ToRow;
    DrawRows(ToRow, (FromPixel + FItemHeight - 1) / FItemHeight + vr);
  }
  if (FBuffer.isNull())
    return;
  FAnim = PlanScrollAnimation(std::abs(to - FromPixel), down);
  if (FAnim.Shifts.empty())
    return;
  if (OnScrollAnimation)
    OnScrollAnimation(FAnim);
  FAnimFrom = origin;
  FAnimOffset = offset;
  FAnimFrame = 0;
  FAnimShift = FAnimOffset + FAnim.Shifts.front();
  update(FListRect.toQRect());
  // Each frame stays for the plan's pause; the tick after the last paints
  // the final state.
  EnsureTimer(FAnimTimer, &TIListControl::AnimationTick)->Start(FAnim.Pause);
}

void TIListControl::AnimationTick() {
  if (!Animating()) {
    StopAnimation();
    return;
  }
  if (++FAnimFrame < int(FAnim.Shifts.size())) {
    FAnimShift = FAnimOffset + FAnim.Shifts[size_t(FAnimFrame)];
    update(FListRect.toQRect());
    return;
  }
  StopAnimation();
}

void TIListControl::StopAnimation() {
  if (FAnimTimer)
    FAnimTimer->Stop();
  if (FAnimShift < 0)
    return;
  FAnimShift = -1;
  update();
}

void TIListControl::ComposeRows(QPainter &Canvas, int From, int To, int Top) {
  for (int i = From; i <= To; ++i) {
    const int top = FListRect.Top + (i - Top) * FItemHeight;
    const TRect r{FListRect.Left, top, FListRect.Right, top + FItemHeight};
    PaintRow(Canvas, i, r, RowState(i));
  }
}

TListItemStates TIListControl::RowState(int i) const {
  TListItemStates s = 0;
  if (FSelection.Bits(i))
    s |= StateBit(isSelected);
  if (i == FActiveItem)
    s |= StateBit(isActive);
  if (i == FFocusIndex && hasFocus())
    s |= StateBit(isFocused);
  if (!isEnabled())
    s |= StateBit(isDisabled);
  else if (FMouseDown) {
    if (i == FAnchor && FAnchor == FHotIndex)
      s |= StateBit(isDown);
  } else if (i == FHotIndex)
    s |= StateBit(isUp);
  return s;
}

void TIListControl::PaintRow(QPainter &Canvas, int i, const TRect &R, TListItemStates State) {
  if (FOwnerDraw && OnItemDraw)
    OnItemDraw(Canvas, i, R, State);
  else
    DrawItem(Canvas, i, R, State);
}

void TIListControl::DrawItem(QPainter &, int, const TRect &, TListItemStates) {}

void TIListControl::Paint(QPainter &Canvas) {
  if (FAnimShift >= 0 && !FBuffer.isNull()) {
    // A frame of the scroll animation: the list area from the shifted buffer.
    Canvas.drawImage(FListRect.toQRect(), FBuffer, FListRect.Offset(0, FAnimShift).toQRect());
    return;
  }
  if (FListRect.IsEmpty())
    return;
  if (FCount <= 0) {
    FillRect(Canvas, FListRect, FColor);
    return;
  }
  if (!FLocked) {
    if (FBuffer.width() != FListRect.Right + 1 || FBuffer.height() != FListRect.Bottom)
      FBuffer = QImage(FListRect.Right + 1, FListRect.Bottom, QImage::Format_RGB32);
    QPainter p(&FBuffer);
    FillRect(p, FListRect, FColor);
    p.setClipRect(FListRect.toQRect());
    p.setFont(font());
    ComposeRows(p, FTopIndex, std::min(FTopIndex + VisibleRows(), FCount - 1), FTopIndex);
  }
  Canvas.drawImage(FListRect.toQRect(), FBuffer, FListRect.toQRect());
}

void TIListControl::paintEvent(QPaintEvent *) {
  QPainter p(this);
  Paint(p);
  FScrollBar->Paint(p);
}

QImage TIListControl::RenderImage() {
  QImage img(size(), QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  Paint(p);
  FScrollBar->Paint(p);
  return img;
}

} // namespace ov
