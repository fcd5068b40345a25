// The list control's owner-drawn styles: the frame, the row colours of each
// style and the scroll bar painted to match.

#include "StyledListControl.h"

#include "DrawEdge.h"
#include "ListStyleColors.h"
#include "SystemColors.h"

#include <QPainter>

#include <algorithm>

namespace ov {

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
    FillRect(Canvas, R, sel ? syscolor::SysColorRGB(syscolor::ActiveCaption) : Color());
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
      FillRect(Cav, R, State == bsDown ? syscolor::SysColorRGB(syscolor::Background) : face);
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
      pen = syscolor::SysColorRGB(syscolor::InfoBk);
    glyphOrGrip(pen, true);
    break;
  }
  case lcgIintaglio: {
    const TColor face = ScrollBar()->Color();
    if (space) {
      FillRect(Cav, R, State == bsDown ? RGBToColor(0, 0, 0) : face);
      return;
    }
    FillRect(Cav, R, face);
    DrawEdge(Cav, r2, State == bsDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
    if (State == bsDown)
      r2 = r2.Inflated(-3);
    glyphOrGrip(RGBToColor(0, 0, 0), false);
    break;
  }
  }
}

} // namespace ov
