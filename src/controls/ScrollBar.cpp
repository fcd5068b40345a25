#include "ScrollBar.h"

#include "DrawEdge.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace ov {

namespace {
// Interval of the auto-repeat after the first delay.
constexpr int kRepeatMs = 50;
// Buttons are this long while the bar is longer than two of them.
constexpr int kButtonSize = 16;
constexpr int kMinThumb = 9;

const TRect kNoRect{-1, -1, -1, -1};

TRect Transposed(const TRect &r) {
  return {r.Top, r.Left, r.Bottom, r.Right};
}
} // namespace

int RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5)
    return int(f) + 1;
  if (diff < 0.5)
    return int(f);
  return (std::fmod(f, 2.0) == 0.0) ? int(f) : int(f) + 1;
}

TScrollBarParts LayoutScrollBarParts(int W, int H, bool Vertical, int Min, int Max, int PageSize,
                                     int Position, bool Enabled) {
  // Worked out for a vertical bar; a horizontal one is the transpose.
  const int w = Vertical ? W : H;
  const int h = Vertical ? H : W;
  TScrollBarParts p;
  if (h > 2 * kButtonSize) {
    p.FirstBtn = {0, 0, w, kButtonSize};
    p.SecondBtn = {0, h - kButtonSize, w, h};
  } else {
    p.FirstBtn = {0, 0, w, h / 2};
    p.SecondBtn = {0, h / 2, w, h};
  }
  const int firstBottom = p.FirstBtn.Bottom;
  const int secondTop = p.SecondBtn.Top;
  p.TrackLength = secondTop - firstBottom;
  const int range = Max - Min + 1;
  if (PageSize == 0)
    p.ThumbSize = kButtonSize;
  else if (!Enabled || PageSize >= range)
    p.ThumbSize = 0;
  else
    p.ThumbSize = std::max(kMinThumb, RoundHalfEven(double(p.TrackLength) * PageSize / range));
  p.ScrollRange = std::min(Max, Max - Min - PageSize + 1);
  p.ThumbShown = p.ThumbSize + 2 * kButtonSize < h;
  if (p.ThumbShown) {
    const double f =
        p.ScrollRange <= 0 ? 0.0 : double(std::min(Position - Min, p.ScrollRange)) / p.ScrollRange;
    const int pos = RoundHalfEven((p.TrackLength - p.ThumbSize) * f) + firstBottom;
    p.Thumb = {0, pos, w, pos + p.ThumbSize};
    p.SpaceBefore = {0, firstBottom, w, p.Thumb.Top};
    p.SpaceAfter = {0, p.Thumb.Bottom, w, secondTop};
  } else {
    p.Thumb = kNoRect;
    p.SpaceBefore = kNoRect;
    p.SpaceAfter = h > 2 * kButtonSize ? TRect{0, firstBottom, w, secondTop} : kNoRect;
  }
  if (!Vertical) {
    for (TRect *r : {&p.FirstBtn, &p.SecondBtn, &p.Thumb, &p.SpaceBefore, &p.SpaceAfter})
      *r = Transposed(*r);
  }
  return p;
}

int ArrowSizeClass(int Direction, int W, int H) {
  if (Direction == 1 || Direction == 3)
    std::swap(W, H);
  if (W >= 11 && H >= 8)
    return 0;
  if (W >= 9 && H >= 7)
    return 1;
  if (W >= 7 && H >= 6)
    return 2;
  return -1;
}

std::vector<QPoint> ArrowPixels(int Direction, const TRect &R) {
  std::vector<QPoint> px;
  const int cls = ArrowSizeClass(Direction, R.Width(), R.Height());
  if (cls < 0)
    return px;
  const int cx = R.Left + (R.Width() - 1) / 2;
  const int cy = R.Top + (R.Height() - 1) / 2;
  const int lines = 4 - cls;
  const int tip = cls == 0 ? 2 : 1;
  for (int j = 0; j < lines; ++j) {
    for (int k = -j; k <= j; ++k) {
      switch (Direction) {
      case 0:
        px.emplace_back(cx - tip + j, cy + k);
        break;
      case 2:
        px.emplace_back(cx + tip - j, cy + k);
        break;
      case 1:
        px.emplace_back(cx + k, cy - tip + j);
        break;
      case 3:
        px.emplace_back(cx + k, cy + tip - j);
        break;
      default:
        break;
      }
    }
  }
  return px;
}

TIScrollBar::TIScrollBar(QWidget *Parent) : QObject(Parent), FParent(Parent) {
  FTimerFactory = QtTimerFactory();
  LayoutParts();
}

TIScrollBar::~TIScrollBar() {
  OnDrawControl = nullptr;
  OnScroll = nullptr;
  OnChange = nullptr;
  OnEnabledChange = nullptr;
}

void TIScrollBar::Invalidate() {
  if (FParent)
    FParent->update(BoundsRect().toQRect());
}

void TIScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
    return;
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (!Dragging())
    LayoutParts();
  Invalidate();
}

void TIScrollBar::LayoutParts() {
  FParts = LayoutScrollBarParts(FWidth, FHeight, IsVertical(), FMin, FMax, FPageSize, FPosition,
                                FEnabled);
}

void TIScrollBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, std::max(FMin, FMax));
  if (Value == FPosition)
    return;
  FPosition = Value;
  if (!Dragging()) {
    // Painting at once lays the parts out again; the repeat timer relies on it.
    LayoutParts();
    Invalidate();
  }
  if (OnChange)
    OnChange(this);
}

void TIScrollBar::SetMax(int Value) {
  Value = std::max(Value, FMin);
  if (Value == FMax)
    return;
  FMax = Value;
  const int top = FPageSize <= 0 ? Value : Value - FPageSize + 1;
  // Never below Min: a page larger than the range leaves the bar at its start.
  if (FPosition > top)
    FPosition = std::max(FMin, top);
  UpdateEnabled();
  LayoutParts();
  Invalidate();
}

void TIScrollBar::SetMin(int Value) {
  Value = std::min(Value, FMax);
  if (Value == FMin)
    return;
  FMin = Value;
  if (FPosition < Value)
    FPosition = Value;
  UpdateEnabled();
  LayoutParts();
  Invalidate();
}

void TIScrollBar::SetPageSize(int Value) {
  if (Value < 0 || Value == FPageSize)
    return;
  FPageSize = Value;
  UpdateEnabled();
  LayoutParts();
  Invalidate();
}

void TIScrollBar::UpdateEnabled() {
  ChangeEnabled(FMax - FMin >= FPageSize);
}

void TIScrollBar::SetEnabled(bool Value) {
  ChangeEnabled(Value);
}

void TIScrollBar::ChangeEnabled(bool Value) {
  if (Value == FEnabled)
    return;
  FEnabled = Value;
  if (!Value) {
    FPressedPart = 0;
    FHotPart = 0;
    StopTimer();
  }
  UpdateVisible();
  LayoutParts();
  Invalidate();
  if (OnEnabledChange)
    OnEnabledChange(this);
}

void TIScrollBar::UpdateVisible() {
  const bool v = !FAutoHide || FEnabled;
  if (v == FVisible)
    return;
  FVisible = v;
  Invalidate();
}

void TIScrollBar::SetVisible(bool Value) {
  if (Value == FVisible)
    return;
  FVisible = Value;
  Invalidate();
}

void TIScrollBar::SetAutoHide(bool Value) {
  FAutoHide = Value;
  UpdateVisible();
}

void TIScrollBar::SetColor(TColor Value) {
  if (Value == FColor)
    return;
  FColor = Value;
  Invalidate();
}

void TIScrollBar::SetOwnerDraw(bool Value) {
  if (Value == FOwnerDraw)
    return;
  FOwnerDraw = Value;
  Invalidate();
}

void TIScrollBar::SetScrollBarKind(TScrollBarKind Value) {
  if (Value == FScrollBarKind)
    return;
  FScrollBarKind = Value;
  std::swap(FWidth, FHeight);
  LayoutParts();
  Invalidate();
}

int TIScrollBar::HitTest(int X, int Y) const {
  if (FParts.FirstBtn.Contains(X, Y))
    return 1;
  if (FParts.SpaceBefore.Contains(X, Y))
    return 4;
  if (FParts.Thumb.Contains(X, Y))
    return 3;
  if (FParts.SpaceAfter.Contains(X, Y))
    return 5;
  if (FParts.SecondBtn.Contains(X, Y))
    return 2;
  return 0;
}

TButtonState TIScrollBar::PartState(int Part) const {
  if (!FEnabled)
    return bsDisabled;
  switch (Part) {
  case 1:
  case 2:
    if (FPressedPart != 0)
      return FPressedPart == Part && FHotPart == Part ? bsDown : bsExclusive;
    return FHotPart == Part ? bsUp : bsExclusive;
  case 3:
    if (FPressedPart != 0)
      return FPressedPart == 3 ? bsDown : bsExclusive;
    return FHotPart == 3 ? bsUp : bsExclusive;
  default:
    return FPressedPart == Part ? bsDown : bsExclusive;
  }
}

void TIScrollBar::Paint(QPainter &Canvas) {
  if (!FVisible)
    return;
  if (!Dragging())
    LayoutParts();
  Canvas.save();
  Canvas.translate(FLeft, FTop);
  Canvas.setClipRect(QRect(0, 0, FWidth, FHeight));
  const struct {
    TDrawScrollBar Typ;
    int Part;
    const TRect &R;
  } order[] = {{dsTrack, 3, FParts.Thumb},
               {dsLeftBtn, 1, FParts.FirstBtn},
               {dsRightBtn, 2, FParts.SecondBtn},
               {dsSpaceLeft, 4, FParts.SpaceBefore},
               {dsSpaceRight, 5, FParts.SpaceAfter}};
  for (const auto &o : order) {
    const TRect r = o.R;
    if (FOwnerDraw && OnDrawControl)
      OnDrawControl(Canvas, o.Typ, r, PartState(o.Part));
    else
      DrawPart(Canvas, o.Typ, r, PartState(o.Part));
  }
  Canvas.restore();
}

QImage TIScrollBar::RenderImage() {
  QImage img(FWidth, FHeight, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  const int l = FLeft, t = FTop;
  FLeft = FTop = 0;
  const bool v = FVisible;
  FVisible = true;
  Paint(p);
  FVisible = v;
  FLeft = l;
  FTop = t;
  return img;
}

void TIScrollBar::DrawArrow(QPainter &Canvas, int Direction, const TRect &R, TColor PenColor) {
  const QColor c = ColorToQColor(PenColor);
  for (const QPoint &pt : ArrowPixels(Direction, R))
    Canvas.fillRect(QRect(pt.x(), pt.y(), 1, 1), c);
}

void TIScrollBar::DrawPart(QPainter &Cav, TDrawScrollBar Typ, const TRect &R, TButtonState State) {
  if (Typ == dsSpaceLeft || Typ == dsSpaceRight) {
    FillRect(Cav, R, State == bsDown ? RGBToColor(0, 0, 0) : FColor);
    return;
  }
  FillRect(Cav, R, FColor);
  DrawEdge(Cav, R, State == bsDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
  const TRect glyph = State == bsDown ? R.Inflated(-3) : R;
  if (Typ == dsLeftBtn)
    DrawArrow(Cav, IsVertical() ? 1 : 0, glyph, RGBToColor(0, 0, 0));
  else if (Typ == dsRightBtn)
    DrawArrow(Cav, IsVertical() ? 3 : 2, glyph, RGBToColor(0, 0, 0));
}

void TIScrollBar::StartTimer(int Interval) {
  if (!FTimer) {
    FTimer = FTimerFactory ? FTimerFactory() : QtTimerFactory()();
    FTimer->OnTimer = [this] { TimerTick(); };
  }
  FTimer->Start(Interval);
}

void TIScrollBar::StopTimer() {
  // The timer object stays allocated: a tick may be what stops it.
  if (FTimer)
    FTimer->Stop();
}

void TIScrollBar::StartRepeat(bool Small, bool Dec) {
  FRepeatSmall = Small;
  FRepeatDec = Dec;
  if (TimerActive()) {
    StartTimer(kRepeatMs);
    return;
  }
  Step(Small, Dec);
  FFirstStep = false;
  StartTimer(FFirstDelay);
}

void TIScrollBar::TimerTick() {
  if (FPressedPart == 4 || FPressedPart == 5) {
    // The thumb has moved toward the pointer: is the pointer still on the space?
    FHotPart = std::uint8_t(HitTest(FMouseX, FMouseY));
  }
  if (FPressedPart != 0 && FPressedPart == FHotPart)
    Step(FRepeatSmall, FRepeatDec);
  if (FTimer && FTimer->Active() && FTimer->Interval() == FFirstDelay)
    FTimer->Start(kRepeatMs);
}

void TIScrollBar::Step(bool Small, bool Dec) {
  int delta = Small ? FSmallChange : FLargeChange;
  if (Dec)
    delta = -delta;
  int n = FPosition + delta;
  n = std::max(n, FMin);
  n = std::min(n, FMax - FPageSize + 1);
  n = std::min(n, FMax);
  if (n == FPosition)
    return;
  const int old = FPosition;
  SetPosition(n);
  if (FPosition != old && OnScroll)
    OnScroll(this, FFirstStep, Small ? scSmall : scLarge, FPosition > old ? smAdd : smDec,
             std::abs(FPosition - old));
}

void TIScrollBar::ScrollBy(TScrollMode Mode, bool StartChange, int Amount) {
  int n = Mode == smAdd ? FPosition + Amount : FPosition - Amount;
  n = std::min(n, FMax - FPageSize + 1);
  n = std::min(n, FMax);
  n = std::max(n, FMin);
  if (n == FPosition)
    return;
  const int old = FPosition;
  SetPosition(n);
  if (FPosition != old && OnScroll)
    OnScroll(this, StartChange, scCustom, FPosition > old ? smAdd : smDec,
             std::abs(FPosition - old));
}

void TIScrollBar::MouseDown(Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::LeftButton || !FEnabled)
    return;
  StopTimer();
  FFirstStep = true;
  // A pointer move always precedes a press; take its hit here as well, in case
  // the press is the first event the bar sees at this place.
  FHotPart = std::uint8_t(HitTest(X, Y));
  FPressedPart = FHotPart;
  if (FPressedPart == 3) {
    FMouseX = X;
    FMouseY = Y;
    FThumbStart = IsVertical() ? FParts.Thumb.Top : FParts.Thumb.Left;
    Invalidate();
    return;
  }
  if (FPressedPart == 5 && !FParts.ThumbShown)
    FPressedPart = 0;
  if (FPressedPart == 0)
    return;
  FMouseX = X;
  FMouseY = Y;
  Invalidate();
  switch (FPressedPart) {
  case 1:
    StartRepeat(true, true);
    break;
  case 2:
    StartRepeat(true, false);
    break;
  case 4:
    StartRepeat(false, true);
    break;
  case 5:
    StartRepeat(false, false);
    break;
  default:
    break;
  }
}

void TIScrollBar::MouseMove(int X, int Y) {
  const std::uint8_t oldHot = FHotPart;
  const std::uint8_t hot = std::uint8_t(HitTest(X, Y));
  if (hot != oldHot) {
    FHotPart = hot;
    Invalidate();
    if (FPressedPart != 0 && FPressedPart != 3) {
      if (oldHot == FPressedPart)
        StopTimer();
      else if (hot == FPressedPart)
        StartTimer(kRepeatMs);
    }
  }
  if (FPressedPart == 3) {
    const int now = IsVertical() ? Y : X;
    const int atPress = IsVertical() ? FMouseY : FMouseX;
    DragThumbTo(now + FThumbStart - atPress);
  } else {
    FMouseX = X;
    FMouseY = Y;
  }
}

void TIScrollBar::MouseUp(Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::LeftButton)
    return;
  StopTimer();
  FFirstStep = false;
  FPressedPart = 0;
  FHotPart = std::uint8_t(HitTest(X, Y));
  LayoutParts();
  Invalidate();
}

void TIScrollBar::MouseLeave() {
  if (FHotPart == 0)
    return;
  if (FPressedPart != 0 && FPressedPart != 3 && FHotPart == FPressedPart)
    StopTimer();
  FHotPart = 0;
  Invalidate();
}

void TIScrollBar::DragThumbTo(int P) {
  const bool v = IsVertical();
  const int firstBottom = v ? FParts.FirstBtn.Bottom : FParts.FirstBtn.Right;
  const int secondTop = v ? FParts.SecondBtn.Top : FParts.SecondBtn.Left;
  const int size = FParts.ThumbSize;
  P = std::max(firstBottom, std::min(P, secondTop - size));
  if (v) {
    FParts.Thumb = {FParts.Thumb.Left, P, FParts.Thumb.Right, P + size};
    FParts.SpaceBefore = {0, firstBottom, FWidth, P};
    FParts.SpaceAfter = {0, P + size, FWidth, secondTop};
  } else {
    FParts.Thumb = {P, FParts.Thumb.Top, P + size, FParts.Thumb.Bottom};
    FParts.SpaceBefore = {firstBottom, 0, P, FHeight};
    FParts.SpaceAfter = {P + size, 0, secondTop, FHeight};
  }
  const int span = FParts.TrackLength - size;
  const int n =
      FMin + (span == 0 ? 0 : RoundHalfEven(double(FParts.ScrollRange) * (P - firstBottom) / span));
  const int old = FPosition;
  if (n != old) {
    SetPosition(n);
    if (FPosition != old && OnScroll)
      OnScroll(this, FFirstStep, scTrackMove, FPosition > old ? smAdd : smDec,
               std::abs(FPosition - old));
    FFirstStep = false;
  }
  Invalidate();
}

} // namespace ov
