#include "SizePanel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ov {

TRect SizeBarRect(QSize Panel, int BarWidth) {
  return {0, 0, std::clamp(BarWidth, 0, std::max(0, Panel.width())), std::max(0, Panel.height())};
}

TRect HotSpotRect(QSize Panel, int BarWidth) {
  const TRect bar = SizeBarRect(Panel, BarWidth);
  const int length = std::min(kSizePanelHotSpotLength, bar.Height());
  const int top = (bar.Height() - length) / 2;
  return {bar.Left, top, bar.Right, top + length};
}

TSizePanelHit SizePanelHitTest(QSize Panel, int BarWidth, bool HotSpotVisible, QPoint P) {
  if (HotSpotVisible && HotSpotRect(Panel, BarWidth).Contains(P.x(), P.y()))
    return TSizePanelHit::HotSpot;
  if (SizeBarRect(Panel, BarWidth).Contains(P.x(), P.y()))
    return TSizePanelHit::SizeBar;
  return TSizePanelHit::Client;
}

int DraggedPanelWidth(int StartWidth, int StartX, int X, int BarWidth, int MaxWidth) {
  int w = StartWidth + (StartX - X);
  if (MaxWidth > 0)
    w = std::min(w, MaxWidth);
  return std::max(w, BarWidth);
}

TSizePanel::TSizePanel(QWidget *AOwner) : QWidget(AOwner) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContentsMargins(FSizeBarWidth, 0, 0, 0);
}

void TSizePanel::setSizeBarWidth(int Value) {
  Value = std::max(0, Value);
  if (Value == FSizeBarWidth)
    return;
  FSizeBarWidth = Value;
  setContentsMargins(FSizeBarWidth, 0, 0, 0);
  if (FCollapsed || width() < FSizeBarWidth)
    ApplyWidth(FSizeBarWidth);
  update();
}

void TSizePanel::setHotSpotVisible(bool Value) {
  if (Value == FHotSpotVisible)
    return;
  FHotSpotVisible = Value;
  update();
}

void TSizePanel::setHotSpotFrameColor(const QColor &Value) {
  if (Value == FHotSpotFrameColor)
    return;
  FHotSpotFrameColor = Value;
  update();
}

void TSizePanel::setColor(const QColor &Value) {
  if (Value == FColor)
    return;
  FColor = Value;
  update();
}

void TSizePanel::setGradientColorStart(const QColor &Value) {
  if (Value == FGradientColorStart)
    return;
  FGradientColorStart = Value;
  update();
}

void TSizePanel::setGradientColorStop(const QColor &Value) {
  if (Value == FGradientColorStop)
    return;
  FGradientColorStop = Value;
  update();
}

void TSizePanel::setBorderColor(const QColor &Value) {
  if (Value == FBorderColor)
    return;
  FBorderColor = Value;
  update();
}

void TSizePanel::SetPanelWidth(int Value) {
  Value = std::max(Value, FSizeBarWidth);
  if (FCollapsed)
    FRestoreWidth = Value;
  else
    ApplyWidth(Value);
}

void TSizePanel::Collapse() {
  if (FCollapsed)
    return;
  // The flag goes first, so a resize handler already reads the new state.
  FRestoreWidth = width();
  FCollapsed = true;
  FDragging = false;
  ApplyWidth(FSizeBarWidth);
  update();
}

void TSizePanel::Restore() {
  if (!FCollapsed)
    return;
  FCollapsed = false;
  ApplyWidth(FRestoreWidth);
  update();
}

void TSizePanel::ApplyWidth(int Value) {
  Value = std::max(Value, FSizeBarWidth);
  // A layout keeps the fixed width; the geometry is set first and at once,
  // right edge kept, so the resize event already carries the new left edge
  // instead of waiting for the layout's next pass.
  if (!isWindow() && Value != width()) {
    // setGeometry keeps to the old fixed width; loosen it first.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setGeometry(x() + width() - Value, y(), Value, height());
  }
  // A resize handler may have set another width meanwhile; that one stands.
  setFixedWidth(isWindow() ? Value : width());
}

void TSizePanel::UpdateCursor(TSizePanelHit Hit) {
  const bool hot = Hit == TSizePanelHit::HotSpot;
  if (hot != FHotSpotHot) {
    FHotSpotHot = hot;
    update();
  }
  if (hot)
    setCursor(Qt::PointingHandCursor);
  else if (Hit == TSizePanelHit::SizeBar && !FCollapsed)
    setCursor(Qt::SizeHorCursor);
  else
    unsetCursor();
}

void TSizePanel::mousePressEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  const TSizePanelHit hit = SizePanelHitTest(size(), FSizeBarWidth, FHotSpotVisible, p);
  if (OnMouseDown)
    OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
  if (e->button() != Qt::LeftButton)
    return;
  if (hit == TSizePanelHit::HotSpot) {
    FHotSpotDown = true;
    update();
  } else if (hit == TSizePanelHit::SizeBar && !FCollapsed) {
    // A collapsed panel opens only through its hot spot.
    FDragging = true;
    FDragStartX = qRound(e->globalPosition().x());
    FDragStartWidth = width();
  }
}

void TSizePanel::mouseMoveEvent(QMouseEvent *e) {
  if (FDragging) {
    // Screen coordinates: the panel's own origin moves with every step.
    const int maxWidth = parentWidget() ? parentWidget()->width() : 0;
    ApplyWidth(DraggedPanelWidth(FDragStartWidth, FDragStartX, qRound(e->globalPosition().x()),
                                 FSizeBarWidth, maxWidth));
    return;
  }
  UpdateCursor(SizePanelHitTest(size(), FSizeBarWidth, FHotSpotVisible, e->position().toPoint()));
}

void TSizePanel::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton)
    return;
  FDragging = false;
  if (!FHotSpotDown)
    return;
  FHotSpotDown = false;
  update();
  // Released away from the hot spot: the press is given up, as a button does.
  if (SizePanelHitTest(size(), FSizeBarWidth, FHotSpotVisible, e->position().toPoint()) !=
      TSizePanelHit::HotSpot)
    return;
  if (FCollapsed)
    Restore();
  else
    Collapse();
  if (OnHotSpotClick)
    OnHotSpotClick(this);
}

void TSizePanel::leaveEvent(QEvent *e) {
  QWidget::leaveEvent(e);
  if (FHotSpotHot) {
    FHotSpotHot = false;
    update();
  }
}

void TSizePanel::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  if (OnResize)
    OnResize(this);
}

QImage TSizePanel::RenderImage() const {
  QImage bmp(size(), QImage::Format_ARGB32_Premultiplied);
  if (bmp.isNull())
    return bmp;
  QPainter p(&bmp);
  Paint(p);
  return bmp;
}

void TSizePanel::paintEvent(QPaintEvent *) {
  const QImage bmp = RenderImage();
  QPainter p(this);
  p.drawImage(0, 0, bmp);
}

void TSizePanel::Paint(QPainter &Canvas) const {
  const int w = width();
  const int h = height();
  const TRect bar = SizeBarRect(size(), FSizeBarWidth);

  // The client area: the gradient top to bottom, under whatever fills it.
  if (w > bar.Right) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, FGradientColorStart);
    g.setColorAt(1, FGradientColorStop);
    Canvas.fillRect(QRect(bar.Right, 0, w - bar.Right, h), g);
  }
  if (bar.IsEmpty())
    return;

  // The group bar: the gradient across it, a light edge toward the player
  // and a dark one toward the list.
  QLinearGradient g(bar.Left, 0, bar.Right, 0);
  g.setColorAt(0, FGradientColorStart);
  g.setColorAt(1, FGradientColorStop);
  Canvas.fillRect(bar.toQRect(), g);
  Canvas.fillRect(QRect(bar.Left, 0, 1, h), FBorderColor);
  if (bar.Width() > 2)
    Canvas.fillRect(QRect(bar.Right - 1, 0, 1, h), FColor.darker(140));

  if (!FHotSpotVisible)
    return;
  const TRect spot = HotSpotRect(size(), FSizeBarWidth);
  if (spot.IsEmpty())
    return;
  QColor fill = FColor;
  if (FHotSpotDown)
    fill = FColor.darker(125);
  else if (FHotSpotHot)
    fill = FColor.lighter(125);
  Canvas.fillRect(spot.toQRect(), fill);
  Canvas.setPen(QPen(FHotSpotFrameColor, 1));
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawRect(QRectF(spot.Left + 0.5, spot.Top + 0.5, spot.Width() - 1, spot.Height() - 1));

  // The arrow points where a click moves the panel's edge: to the right to
  // collapse, to the left to open.
  const qreal cx = spot.Left + spot.Width() / 2.0;
  const qreal cy = spot.Top + spot.Height() / 2.0;
  const qreal half = std::max<qreal>(1.0, (spot.Width() - 2) / 2.0);
  const qreal dir = FCollapsed ? -1.0 : 1.0;
  QPainterPath arrow;
  arrow.moveTo(cx - dir * half, cy - 2 * half);
  arrow.lineTo(cx + dir * half, cy);
  arrow.lineTo(cx - dir * half, cy + 2 * half);
  arrow.closeSubpath();
  Canvas.setRenderHint(QPainter::Antialiasing);
  Canvas.fillPath(arrow, FBorderColor);
}

} // namespace ov
