// The list box: a styled list control that owns its strings and draws them.

#include "ListBox.h"

#include "ListStyleColors.h"
#include "SystemColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ov {

TIListBox::TIListBox(QWidget *AOwner) : TIGUIListControl(AOwner), FItems(this) {
  SetColor(RGBToColor(255, 255, 255));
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

void TIListBox::SetPlayingItem(int Index) {
  if (Index == FPlayingItem)
    return;
  FPlayingItem = Index;
  update();
}

TRect TIListBox::ItemTextRect(int Index, int *MarkWidth) const {
  const TRect row = Geometry().ItemRect(Index);
  TRect tr = FGUIStyle == lcgIintaglio ? row : row.Inflated(-1);
  // The play mark takes a square of the row's height less its margins.
  const int mark = Index == FPlayingItem ? std::max(tr.Height(), 0) : 0;
  if (MarkWidth)
    *MarkWidth = mark;
  tr.Left += mark;
  return tr;
}

bool TIListBox::ItemTextCut(int Index) const {
  if (Index < 0 || Index >= FItems.Count())
    return false;
  const TRect tr = ItemTextRect(Index);
  return QFontMetrics(font()).horizontalAdvance(FItems.Strings(Index)) > tr.Width();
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
  const bool playing = Index == FPlayingItem;
  TRect tr = FGUIStyle == lcgIintaglio ? Rect : Rect.Inflated(-1);
  const int mark = playing ? std::max(tr.Height(), 0) : 0;
  tr.Left += mark;
  TColor c;
  if (HasState(State, isDisabled))
    c = syscolor::SysColorRGB(syscolor::GradientInactiveCaption);
  else if (playing)
    // Each style's own highlight: the lowered style's focus colour, the flat
    // style's selection pen, the sunken style's caption colour.
    c = FGUIStyle == lcgLowered ? kLowFocusedText
        : FGUIStyle == lcgFlat  ? kFlatSelPen
                                : syscolor::SysColorRGB(syscolor::ActiveCaption);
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
  if (playing && mark > 0) {
    // A small play triangle, centred in the square before the text.
    const QRectF box(tr.Left - mark, tr.Top, mark, tr.Height());
    const qreal h = std::max<qreal>(4.0, mark * 0.45);
    const QPointF c0 = box.center();
    const QPointF pts[3] = {{c0.x() - h * 0.4, c0.y() - h / 2},
                            {c0.x() - h * 0.4, c0.y() + h / 2},
                            {c0.x() + h * 0.5, c0.y()}};
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(ColorToQColor(c));
    Canvas.drawPolygon(pts, 3);
    Canvas.restore();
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
