#include "uIListControl.h"

#include "DrawEdge.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ov {

namespace {
// Wheel notches within this many milliseconds of the first accelerate.
constexpr int kWheelWindowMs = 80;
// Wheel delta of one notch; finer wheels add up to it.
constexpr int kWheelNotch = 120;
// Rows scrolled per notch, times the notch count in the window.
constexpr int kWheelRows = 3;
// The scroll animation lasts about this long.
constexpr int kAnimationMs = 200;
constexpr int kAnimationMaxFrames = 20;
constexpr int kAnimationMinPauseMs = 10;
} // namespace

// ---- TSelectList ----

void TSelectList::DeselectAll() {
  std::fill(FBits.begin(), FBits.end(), false);
}

int TSelectList::SelectedCount() const {
  return int(std::count(FBits.begin(), FBits.end(), true));
}

void TSelectList::SetRange(int a, int b, bool v) {
  const int n = Size();
  if (n == 0)
    return;
  a = std::clamp(a, 0, n - 1);
  b = std::max(std::min(b, n - 1), 0);
  const int lo = std::min(a, b), hi = std::max(a, b);
  std::fill(FBits.begin() + lo, FBits.begin() + hi + 1, v);
}

void TSelectList::RemoveAt(int i) {
  if (i >= 0 && i < Size())
    FBits.erase(FBits.begin() + i);
}

void TSelectList::InsertAt(int i, bool v) {
  if (i >= 0 && i <= Size())
    FBits.insert(FBits.begin() + i, v);
}

void TSelectList::MoveBit(int From, int To) {
  if (From < 0 || From >= Size() || To < 0 || To >= Size() || From == To)
    return;
  const bool bit = FBits[std::size_t(From)];
  FBits.erase(FBits.begin() + From);
  FBits.insert(FBits.begin() + To, bit);
}

// ---- geometry ----

TRect TListGeometry::ItemRect(int i) const {
  if (i < 0 || i >= Count)
    return {0, 0, 0, 0};
  const int top = ListRect.Top + (i - TopIndex) * ItemHeight;
  return {ListRect.Left, top, ListRect.Right, top + ItemHeight};
}

int TListGeometry::ItemAtY(int y) const {
  if (y < ListRect.Top || y >= ListRect.Bottom)
    return -1;
  const int r = (y - ListRect.Top) / ItemHeight + TopIndex;
  return r >= Count ? -1 : r;
}

int TListGeometry::ItemAtPos(int x, int y) const {
  if (x < ListRect.Left || x >= ListRect.Right)
    return -1;
  return ItemAtY(y);
}

int DragZoneAt(const TRect &ListRect, int y) {
  const int t = y - ListRect.Top;
  if (t < 0)
    return t >= -15 ? 4 : (t >= -30 ? 5 : 6);
  const int b = y - ListRect.Bottom;
  if (b > 0)
    return b <= 15 ? 1 : (b <= 30 ? 2 : 3);
  return 0;
}

int DragZoneInterval(int Zone) {
  switch (Zone) {
  case 1:
  case 4:
    return 100;
  case 2:
  case 5:
    return 50;
  case 3:
  case 6:
    return 10;
  default:
    return 0;
  }
}

TScrollAnimation PlanScrollAnimation(int n, bool Down) {
  TScrollAnimation a;
  if (n <= 0)
    return a;
  a.Pause = std::max(kAnimationMs / n, kAnimationMinPauseMs);
  a.Step = std::max(double(n) / kAnimationMaxFrames, 1.0);
  a.Frames = std::min(n, kAnimationMaxFrames) + 1;
  for (int i = 0; i < a.Frames; ++i) {
    const int k = Down ? i : a.Frames - 1 - i;
    a.Shifts.push_back(int(std::trunc(k * a.Step)));
  }
  return a;
}

// ---- TIListControlString ----

void TIListControlString::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

QString TIListControlString::Strings(int Index) const {
  CheckIndex(Index);
  return FStrings[Index];
}

QObject *TIListControlString::Objects(int Index) const {
  CheckIndex(Index);
  return FObjects[Index];
}

void TIListControlString::Put(int Index, const QString &S) {
  CheckIndex(Index);
  FStrings[Index] = S;
  if (FListBox)
    FListBox->ItemChanged(Index);
}

int TIListControlString::AddObject(const QString &S, QObject *Obj) {
  FStrings.append(S);
  FObjects.append(Obj);
  if (FListBox)
    FListBox->ItemAdded();
  return Count() - 1;
}

void TIListControlString::InsertObject(int Index, const QString &S, QObject *Obj) {
  if (Index < 0 || Index > Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  if (Index == Count() && !FMoving) {
    // Inserting at the end is appending: the control must hear of the new row.
    AddObject(S, Obj);
    return;
  }
  FStrings.insert(Index, S);
  FObjects.insert(Index, Obj);
  if (!FMoving && FListBox)
    FListBox->ItemInserted(Index);
}

void TIListControlString::Delete(int Index) {
  CheckIndex(Index);
  FStrings.removeAt(Index);
  FObjects.removeAt(Index);
  if (!FMoving && FListBox)
    FListBox->ItemDeleted(Index);
}

void TIListControlString::Clear() {
  FStrings.clear();
  FObjects.clear();
  if (FListBox)
    FListBox->ClearItems();
}

void TIListControlString::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex)
    return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  FMoving = true;
  FStrings.move(CurIndex, NewIndex);
  FObjects.move(CurIndex, NewIndex);
  FMoving = false;
  if (FListBox)
    FListBox->ItemMoved(CurIndex, NewIndex);
}

void TIListControlString::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  FStrings.swapItemsAt(Index1, Index2);
  FObjects.swapItemsAt(Index1, Index2);
}

void TIListControlString::SetTextStr(const QString &Text) {
  QStringList lines = Text.split(QStringLiteral("\n"));
  for (QString &l : lines)
    if (l.endsWith(QLatin1Char('\r')))
      l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  Assign(lines);
  if (FListBox)
    FListBox->SetTopIndex(0);
}

QString TIListControlString::Text() const {
  QString s;
  for (const QString &l : FStrings)
    s += l + QStringLiteral("\n");
  return s;
}

void TIListControlString::Assign(const QStringList &Strings) {
  Clear();
  FStrings.reserve(Strings.size());
  FObjects.reserve(Strings.size());
  for (const QString &s : Strings)
    Add(s);
}

// ---- TIListControl ----

TIListControl::TIListControl(QWidget *AOwner) : QWidget(AOwner) {
  FTimerFactory = QtTimerFactory();
  PauseFunc = [this](int Ms) {
    // The animation holds the UI thread; each frame goes to the screen first.
    repaint(FListRect.toQRect());
    QThread::msleep(unsigned(Ms));
  };
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  FScrollBar = new TIScrollBar(this);
  FScrollBar->SetColor(SysColor::BtnFace);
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
  FWheelTimer.reset();
  FDragTimer.reset();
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
  FItemHeight = Value;
  FScrollBar->SetPageSize(std::max(0, VisibleRows()));
  FixTopIndex();
  update();
}

void TIListControl::SetTopIndex(int Value) {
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
  const int vr = VisibleRows();
  if (vr >= 1) {
    if (v > FTopIndex) {
      const int a = std::min(v, FTopIndex + FullRows());
      DrawRows(FTopIndex, a + vr);
      Animate((a - FTopIndex) * FItemHeight, true);
    } else if (v < FTopIndex) {
      const int a = std::max(v, FTopIndex - FullRows());
      DrawRows(a, FTopIndex + vr);
      Animate((FTopIndex - a) * FItemHeight, false);
    }
  }
  SetTopIndex(v);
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

void TIListControl::Animate(int Pixels, bool Down) {
  // A list shorter than one row gives no distance: nothing to animate.
  if (Pixels <= 0 || FBuffer.isNull())
    return;
  const TScrollAnimation a = PlanScrollAnimation(Pixels, Down);
  for (int shift : a.Shifts) {
    FAnimShift = shift;
    if (PauseFunc)
      PauseFunc(a.Pause);
  }
  FAnimShift = -1;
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

// ---- mouse ----

void TIListControl::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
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

// ---- TIGUIListControl ----

namespace {
constexpr TColor kFlatFrame = RGBToColor(128, 128, 142);
constexpr TColor kFlatSelPen = RGBToColor(49, 106, 197);
constexpr TColor kFlatSelFill = RGBToColor(193, 210, 238);
constexpr TColor kFlatActivePen = RGBToColor(160, 150, 131);
constexpr TColor kFlatActiveFill = RGBToColor(247, 222, 156);
constexpr TColor kLowGrey = RGBToColor(196, 187, 181);
constexpr TColor kLowSpaceDown = RGBToColor(110, 110, 110);
constexpr TColor kFlatTrackLine = RGBToColor(194, 194, 201);
constexpr TColor kFlatPartFill = RGBToColor(78, 146, 214);
constexpr TColor kFlatHotPen = RGBToColor(192, 220, 192);
constexpr TColor kLowFocusedText = RGBToColor(255, 200, 0);
constexpr TColor kLowActiveText = RGBToColor(255, 157, 60);
} // namespace

TIGUIListControl::TIGUIListControl(QWidget *AOwner) : TIListControl(AOwner) {
  ScrollBar()->OnDrawControl = [this](QPainter &c, TDrawScrollBar t, const TRect &r,
                                      TButtonState s) { DrawScrollBar(c, t, r, s); };
  ScrollBar()->SetOwnerDraw(true);
  HandleResize();
}

TIGUIListControl::~TIGUIListControl() = default;

void TIGUIListControl::SetGUIStyle(TListControlGUI Value) {
  if (Value == FGUIStyle)
    return;
  FGUIStyle = Value;
  UpdateLayout();
  update();
}

void TIGUIListControl::AdjustListRect(TRect &Rect) {
  Rect = Rect.Inflated(FGUIStyle == lcgFlat ? -2 : -1);
}

void TIGUIListControl::Paint(QPainter &Canvas) {
  const TRect client{0, 0, width(), height()};
  switch (FGUIStyle) {
  case lcgLowered:
    FrameRect(Canvas, client, FLowDarkColor);
    break;
  case lcgFlat:
    FrameRect(Canvas, client, kFlatFrame);
    FrameRect(Canvas, client.Inflated(-1), Color());
    break;
  case lcgIintaglio:
    DrawEdge(Canvas, client, BDR_SUNKENOUTER);
    break;
  }
  TIListControl::Paint(Canvas);
}

void TIGUIListControl::DrawItem(QPainter &Canvas, int, const TRect &R, TListItemStates State) {
  const bool sel = HasState(State, isSelected);
  const bool act = HasState(State, isActive);
  switch (FGUIStyle) {
  case lcgLowered:
    if (sel) {
      FillRect(Canvas, R, FLowSelectedColor);
      Frame3D(Canvas, R, FLowBrightColor, FLowDarkColor);
    } else if (act) {
      FillRect(Canvas, R, FLowSelectedColor);
      Frame3D(Canvas, R, FLowSelectedColor, FLowDarkColor);
    } else {
      FillRect(Canvas, R, FLowItemColor);
      Frame3D(Canvas, R, FLowBrightColor, FLowDarkColor);
    }
    break;
  case lcgFlat:
    if (sel)
      Rectangle(Canvas, R, kFlatSelPen, kFlatSelFill);
    else if (act)
      Rectangle(Canvas, R, kFlatActivePen, kFlatActiveFill);
    else
      FillRect(Canvas, R, Color());
    break;
  case lcgIintaglio:
    FillRect(Canvas, R, sel ? SysColor::ActiveCaption : Color());
    break;
  }
}

void TIGUIListControl::DrawScrollBar(QPainter &Cav, TDrawScrollBar Typ, const TRect &R,
                                     TButtonState State) {
  TRect r2 = R;
  const bool space = Typ == dsSpaceLeft || Typ == dsSpaceRight;
  const bool vertical = ScrollBar()->IsVertical();
  const int firstDir = vertical ? 1 : 0;
  const int secondDir = vertical ? 3 : 2;
  auto grip = [&](TColor c) {
    const int y = R.Top + (R.Bottom - R.Top) / 2;
    const int x = R.Right / 2;
    for (int gx : {x - 3, x, x + 3})
      SetPixel(Cav, gx, y, c);
  };
  auto glyphOrGrip = [&](TColor pen, bool withGrip) {
    if (Typ == dsLeftBtn)
      TIScrollBar::DrawArrow(Cav, firstDir, r2, pen);
    else if (Typ == dsRightBtn)
      TIScrollBar::DrawArrow(Cav, secondDir, r2, pen);
    else if (Typ == dsTrack && withGrip)
      grip(pen);
  };
  switch (FGUIStyle) {
  case lcgLowered:
    if (space) {
      FillRect(Cav, R, State == bsDown ? kLowSpaceDown : kLowGrey);
      return;
    }
    FillRect(Cav, R, State == bsUp || State == bsDown ? FLowSelectedColor : FLowItemColor);
    if (State == bsDown)
      Frame3D(Cav, r2, FLowDarkColor, FLowDarkColor, true);
    else
      Frame3D(Cav, r2, FLowBrightColor, FLowDarkColor, true);
    glyphOrGrip(kLowGrey, true);
    break;
  case lcgFlat: {
    const TColor face = ScrollBar()->Color();
    if (space) {
      FillRect(Cav, R, State == bsDown ? SysColor::Background : face);
      if (vertical && !R.IsEmpty()) {
        FillRect(Cav, {R.Left, R.Top, R.Left + 1, R.Bottom}, kFlatTrackLine);
        FillRect(Cav, {R.Right - 1, R.Top, R.Right, R.Bottom}, kFlatTrackLine);
      }
      return;
    }
    TColor pen;
    if (State == bsDown) {
      pen = kFlatSelPen;
      Rectangle(Cav, R, pen, kFlatPartFill);
    } else if (State == bsUp) {
      pen = kFlatHotPen;
      Rectangle(Cav, R, pen, kFlatPartFill);
    } else {
      pen = kFlatFrame;
      Rectangle(Cav, R, pen, face);
    }
    if (State != bsExclusive)
      pen = SysColor::InfoBk;
    glyphOrGrip(pen, true);
    break;
  }
  case lcgIintaglio: {
    const TColor face = ScrollBar()->Color();
    if (space) {
      FillRect(Cav, R, State == bsDown ? SysColor::Black : face);
      return;
    }
    FillRect(Cav, R, face);
    DrawEdge(Cav, r2, State == bsDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
    if (State == bsDown)
      r2 = r2.Inflated(-3);
    glyphOrGrip(SysColor::Black, false);
    break;
  }
  }
}

// ---- TIListBox ----

TIListBox::TIListBox(QWidget *AOwner) : TIGUIListControl(AOwner), FItems(this) {
  SetColor(SysColor::White);
}

TIListBox::~TIListBox() = default;

void TIListBox::SetItems(const QStringList &Value) {
  FItems.Assign(Value);
  SetTopIndex(0);
}

void TIListBox::SetItems(const TIListControlString &Value) {
  if (&Value != &FItems)
    SetItems(Value.List());
}

void TIListBox::SetAutoItemHeight(bool Value) {
  if (Value == FAutoItemHeight)
    return;
  FAutoItemHeight = Value;
  MeasureItemHeight();
}

void TIListBox::SetGUIStyle(TListControlGUI Value) {
  if (Value == FGUIStyle)
    return;
  TIGUIListControl::SetGUIStyle(Value);
  MeasureItemHeight();
}

void TIListBox::SetOwnerDraw(bool Value) {
  if (Value == OwnerDraw())
    return;
  TIGUIListControl::SetOwnerDraw(Value);
  ScrollBar()->SetOwnerDraw(Value);
  update();
}

void TIListBox::SetFontColor(TColor Value) {
  if (Value == FFontColor)
    return;
  FFontColor = Value;
  update();
}

void TIListBox::MeasureItemHeight() {
  if (!FAutoItemHeight || !isVisible())
    return;
  const int h = QFontMetrics(font()).height();
  SetItemHeight(FGUIStyle == lcgIintaglio ? h : h + 4);
  if (!Locked())
    update();
}

void TIListBox::showEvent(QShowEvent *e) {
  TIGUIListControl::showEvent(e);
  MeasureItemHeight();
}

void TIListBox::changeEvent(QEvent *e) {
  TIGUIListControl::changeEvent(e);
  if (e->type() == QEvent::FontChange)
    MeasureItemHeight();
}

void TIListBox::DrawItem(QPainter &Canvas, int Index, const TRect &Rect, TListItemStates State) {
  TIGUIListControl::DrawItem(Canvas, Index, Rect, State);
  const TRect tr = FGUIStyle == lcgIintaglio ? Rect : Rect.Inflated(-1);
  TColor c;
  if (HasState(State, isDisabled))
    c = SysColor::GradientInactiveCaption;
  else if (HasState(State, isSelected) && FGUIStyle == lcgIintaglio)
    c = RGBToColor(255 - int(FFontColor & 0xFF), 255 - int((FFontColor >> 8) & 0xFF),
                   255 - int((FFontColor >> 16) & 0xFF));
  else if (FGUIStyle == lcgFlat || FGUIStyle == lcgIintaglio)
    c = FFontColor;
  else if (HasState(State, isFocused))
    c = kLowFocusedText;
  else if (HasState(State, isActive))
    c = kLowActiveText;
  else
    c = kLowGrey;
  if (Index >= 0 && Index < FItems.Count() && !tr.IsEmpty()) {
    const QFontMetrics fm(font());
    const QString text = fm.elidedText(FItems.Strings(Index), Qt::ElideRight, tr.Width());
    Canvas.setFont(font());
    Canvas.setPen(ColorToQColor(c));
    Canvas.drawText(tr.toQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  if (HasState(State, isFocused) && FGUIStyle == lcgIintaglio) {
    // A dotted focus rectangle around the row.
    QPen pen(ColorToQColor(c));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(0);
    Canvas.save();
    Canvas.setPen(pen);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(QRect(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1));
    Canvas.restore();
  }
}

} // namespace ov
