#pragma once

// The controls' own scroll bar: a windowless control that its parent paints
// (Paint on the parent's painter) and feeds with the parent's mouse input, in
// the bar's own coordinates. Two arrow buttons, a proportional thumb and the two
// track spaces beside it; auto-repeat while held; every change of position is
// reported through OnScroll with its kind.

#include "ControlTimer.h"
#include "ControlTypes.h"
#include "SystemColors.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace ov {

enum TIScrollCode { scLarge, scSmall, scTrackMove, scCustom };
enum TScrollMode { smAdd, smDec };
enum TDrawScrollBar { dsLeftBtn, dsRightBtn, dsTrack, dsSpaceLeft, dsSpaceRight };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TScrollBarKind { sbHorizontal, sbVertical };

class TIScrollBar;

using TScrollEvent = std::function<void(TIScrollBar *Sender, bool StartChange, TIScrollCode Code,
                                        TScrollMode Mode, int ChangeValue)>;
using TScrollDrawEvent =
    std::function<void(QPainter &Cav, TDrawScrollBar Typ, const TRect &R, TButtonState State)>;

// Nearest integer, halves to even.
int RoundHalfEven(double v);

// Where the parts of a bar lie, in the bar's own coordinates.
struct TScrollBarParts {
  TRect FirstBtn, SecondBtn, Thumb, SpaceBefore, SpaceAfter;
  int TrackLength = 0;
  int ThumbSize = 0;
  int ScrollRange = 0;
  bool ThumbShown = false;
};

// The geometry of a W x H bar with the given values.
TScrollBarParts LayoutScrollBarParts(int W, int H, bool Vertical, int Min, int Max, int PageSize,
                                     int Position, bool Enabled);

// Size class of the arrow glyph in a W x H rectangle (0 largest), -1 for none.
// Direction: 0 left, 1 up, 2 right, 3 down.
int ArrowSizeClass(int Direction, int W, int H);
// The glyph's pixels in R, empty when the rectangle is too small.
std::vector<QPoint> ArrowPixels(int Direction, const TRect &R);

class TIScrollBar : public QObject {
  Q_OBJECT
public:
  // Parent: the widget that paints the bar and feeds it its mouse input.
  explicit TIScrollBar(QWidget *Parent = nullptr);
  ~TIScrollBar() override;

  // Where the bar lies on its parent.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int Value);
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value) { FLargeChange = Clamp16(Value); }
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value) { FSmallChange = Clamp16(Value); }
  TScrollBarKind ScrollBarKind() const { return FScrollBarKind; }
  void SetScrollBarKind(TScrollBarKind Value);
  bool IsVertical() const { return FScrollBarKind == sbVertical; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool AutoHide() const { return FAutoHide; }
  void SetAutoHide(bool Value);
  int FirstDelay() const { return FFirstDelay; }
  void SetFirstDelay(int Value) { FFirstDelay = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool Value);

  TScrollDrawEvent OnDrawControl;
  TScrollEvent OnScroll;
  TNotifyEvent OnChange;
  TNotifyEvent OnEnabledChange;

  // Timers come from here (created on first use); tests give their own.
  void SetTimerFactory(TTimerFactory Value) { FTimerFactory = std::move(Value); }

  // Moves by Amount toward Max (smAdd) or Min (smDec), reporting scCustom.
  void ScrollBy(TScrollMode Mode, bool StartChange, int Amount);

  // Painting: the parts at the bar's place on the parent's painter.
  void Paint(QPainter &Canvas);
  QImage RenderImage();
  virtual void DrawPart(QPainter &Cav, TDrawScrollBar Typ, const TRect &R, TButtonState State);
  static void DrawArrow(QPainter &Canvas, int Direction, const TRect &R, TColor PenColor);

  // Mouse input in the bar's coordinates.
  void MouseDown(Qt::MouseButton Button, int X, int Y);
  void MouseMove(int X, int Y);
  void MouseUp(Qt::MouseButton Button, int X, int Y);
  void MouseLeave();

  // State, for the owner and for tests.
  void LayoutParts();
  const TScrollBarParts &Parts() const { return FParts; }
  int HitTest(int X, int Y) const;
  TButtonState PartState(int Part) const;
  std::uint8_t PressedPart() const { return FPressedPart; }
  std::uint8_t HotPart() const { return FHotPart; }
  bool Dragging() const { return FPressedPart == 3; }
  bool TimerActive() const { return FTimer && FTimer->Active(); }
  int TimerInterval() const { return FTimer ? FTimer->Interval() : 0; }

private:
  static int Clamp16(int v) { return v < 1 ? 1 : (v > 32767 ? 32767 : v); }
  void Invalidate();
  void UpdateEnabled();
  void UpdateVisible();
  void ChangeEnabled(bool Value);
  void StartRepeat(bool Small, bool Dec);
  void StartTimer(int Interval);
  void StopTimer();
  void TimerTick();
  void Step(bool Small, bool Dec);
  void DragThumbTo(int P);

  QWidget *FParent;
  int FLeft = 0, FTop = 0, FWidth = 121, FHeight = 16;
  int FMouseX = 0, FMouseY = 0;
  int FThumbStart = 0;
  bool FFirstStep = true;
  TScrollBarParts FParts;
  std::unique_ptr<TControlTimer> FTimer;
  TTimerFactory FTimerFactory;
  std::uint8_t FPressedPart = 0;
  std::uint8_t FHotPart = 0;
  int FLargeChange = 8, FSmallChange = 1;
  int FPageSize = 0;
  int FPosition = 0, FMin = 0, FMax = 100;
  bool FAutoHide = false;
  bool FRepeatSmall = true;
  bool FRepeatDec = false;
  TScrollBarKind FScrollBarKind = sbHorizontal;
  int FFirstDelay = 500;
  bool FOwnerDraw = false;
  bool FEnabled = true;
  bool FVisible = true;
  TColor FColor = syscolor::SysColorRGB(syscolor::BtnFace);
};

} // namespace ov
