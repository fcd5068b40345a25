// The list box: a styled list control that owns its strings and draws them.

#include "uIListControl.h"

#include "uIListStyleColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ov {

using namespace liststyle;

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
