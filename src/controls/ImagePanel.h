#pragma once

// Flicker-free panels that paint through an off-screen bitmap. TCustomImgPaint
// hands the bitmap's canvas to its OnPaint handler; TImgPaintControl paints a
// picture (stretched, centred or at the top left) and then the user's handler.

#include "ControlTypes.h"
#include "SystemColors.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

namespace ov {

using TFFPaintEvent = std::function<void(QObject *Sender, QPainter &Canvas)>;

class TCustomImgPaint : public QWidget {
  Q_OBJECT
public:
  explicit TCustomImgPaint(QWidget *AOwner = nullptr);

  QColor Color() const { return FColor; }
  void setColor(const QColor &Value);

  TFFPaintEvent OnPaint;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The off-screen bitmap the control would copy to the screen now; without a
  // paint handler it stays transparent (nothing is drawn).
  QImage RenderImage();

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

private:
  QColor FColor = ColorToQColor(syscolor::SysColorRGB(syscolor::Window));
  bool FClickPending = false;
};

class TImgPaintControl : public TCustomImgPaint {
  Q_OBJECT
public:
  explicit TImgPaintControl(QWidget *AOwner = nullptr);
  ~TImgPaintControl() override;

  // What the form loader does once the control's properties are set: an OnPaint
  // given until then becomes the user's handler, and OnPaint becomes the
  // picture painter. A control without this call has no painter until its owner
  // gives one, so call it once after setting up the control.
  void Loaded();

  const QImage &Image() const { return FImage; }
  void setImage(const QImage &Value);
  bool Stretch() const { return FStretch; }
  void setStretch(bool Value);
  bool ImgCenter() const { return FImgCenter; }
  void setImgCenter(bool Value);

  // The user's paint handler, run after the picture (the second slot).
  const TFFPaintEvent &UserPaint() const { return FUserPaint; }
  void setUserPaint(TFFPaintEvent Value) { FUserPaint = std::move(Value); }

  // Top-left corner of the picture as drawn without Stretch: centred (rounding
  // toward zero, possibly negative) with ImgCenter, else (0, 0).
  static QPoint PicturePos(QSize Control, QSize Picture, bool ImgCenter);

private:
  void PaintPicture(QObject *Sender, QPainter &Canvas);

  QImage FImage;
  bool FStretch = false;
  bool FImgCenter = false;
  TFFPaintEvent FUserPaint;
};

} // namespace ov
