#include "ImagePanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace ov {

TCustomImgPaint::TCustomImgPaint(QWidget *AOwner) : QWidget(AOwner) {
  setFocusPolicy(Qt::NoFocus);
}

void TCustomImgPaint::setColor(const QColor &Value) {
  if (Value == FColor)
    return;
  FColor = Value;
  update();
}

QImage TCustomImgPaint::RenderImage() {
  QImage bmp(size(), QImage::Format_ARGB32_Premultiplied);
  if (bmp.isNull())
    return bmp;
  if (!OnPaint) {
    bmp.fill(Qt::transparent);
    return bmp;
  }
  bmp.fill(FColor);
  QPainter p(&bmp);
  p.setFont(font());
  OnPaint(this, p);
  return bmp;
}

void TCustomImgPaint::paintEvent(QPaintEvent *) {
  if (!OnPaint)
    return;
  const QImage bmp = RenderImage();
  QPainter p(this);
  p.drawImage(0, 0, bmp);
}

void TCustomImgPaint::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton)
    FClickPending = true;
  if (OnMouseDown) {
    const QPoint p = e->position().toPoint();
    OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
  }
}

void TCustomImgPaint::mouseDoubleClickEvent(QMouseEvent *e) {
  // A double click is its own event; the release that follows gives no click.
  FClickPending = false;
  if (e->button() == Qt::LeftButton && OnDblClick)
    OnDblClick(this);
  if (OnMouseDown) {
    const QPoint p = e->position().toPoint();
    OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
  }
}

void TCustomImgPaint::mouseReleaseEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    const bool click = FClickPending && rect().contains(p);
    FClickPending = false;
    if (click && OnClick)
      OnClick(this);
  }
  if (OnMouseUp)
    OnMouseUp(this, e->button(), e->modifiers(), p.x(), p.y());
}

void TCustomImgPaint::mouseMoveEvent(QMouseEvent *e) {
  if (OnMouseMove) {
    const QPoint p = e->position().toPoint();
    OnMouseMove(this, e->modifiers(), p.x(), p.y());
  }
}

void TCustomImgPaint::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  if (OnResize)
    OnResize(this);
}

TImgPaintControl::TImgPaintControl(QWidget *AOwner) : TCustomImgPaint(AOwner) {}

TImgPaintControl::~TImgPaintControl() = default;

void TImgPaintControl::Loaded() {
  if (OnPaint)
    FUserPaint = std::move(OnPaint);
  OnPaint = [this](QObject *Sender, QPainter &Canvas) { PaintPicture(Sender, Canvas); };
  update();
}

void TImgPaintControl::setImage(const QImage &Value) {
  FImage = Value.copy();
  update();
}

void TImgPaintControl::setStretch(bool Value) {
  if (Value == FStretch)
    return;
  FStretch = Value;
  update();
}

void TImgPaintControl::setImgCenter(bool Value) {
  if (Value == FImgCenter)
    return;
  FImgCenter = Value;
  update();
}

QPoint TImgPaintControl::PicturePos(QSize Control, QSize Picture, bool ImgCenter) {
  if (!ImgCenter)
    return {0, 0};
  // C++ division truncates toward zero, as the centring rule wants.
  return {(Control.width() - Picture.width()) / 2, (Control.height() - Picture.height()) / 2};
}

void TImgPaintControl::PaintPicture(QObject *, QPainter &Canvas) {
  Canvas.fillRect(rect(), Color());
  if (!FImage.isNull()) {
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (FStretch)
      Canvas.drawImage(rect(), FImage);
    else
      Canvas.drawImage(PicturePos(size(), FImage.size(), FImgCenter), FImage);
  }
  if (FUserPaint)
    FUserPaint(this, Canvas);
}

} // namespace ov
