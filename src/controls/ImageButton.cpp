#include "ImageButton.h"

#include "ControlTypes.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace ov {

namespace {
const QImage kNoImage;

// Eats the mouse input that arrived while a popup menu was open, so the click
// that closed it never reaches the window below.
class TMouseEater : public QObject {
public:
  bool eventFilter(QObject *, QEvent *e) override {
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    default:
      return false;
    }
  }
};
} // namespace

TSinImgBtn::TSinImgBtn(QWidget *AOwner) : QWidget(AOwner) {
  PopupFunc = [](QMenu *Menu, QPoint ScreenPos) {
    // The click that closes the menu must not be replayed to what lies under it.
    const bool hadNoReplay = Menu->testAttribute(Qt::WA_NoMouseReplay);
    Menu->setAttribute(Qt::WA_NoMouseReplay, true);
    Menu->exec(ScreenPos);
    Menu->setAttribute(Qt::WA_NoMouseReplay, hadNoReplay);
  };
}

TSinImgBtn::~TSinImgBtn() = default;

const QImage &TSinImgBtn::Image(int Index) const {
  return Index >= 0 && Index < 4 ? FImages[Index] : kNoImage;
}

void TSinImgBtn::setImage(int Index, const QImage &Value) {
  if (Index < 0 || Index >= 4)
    return;
  FImages[Index] = Value.copy();
  update();
}

void TSinImgBtn::setCaption(const QString &Value) {
  if (Value == FCaption)
    return;
  FCaption = Value;
  update();
}

void TSinImgBtn::setShowCaption(bool Value) {
  if (Value == FShowCaption)
    return;
  FShowCaption = Value;
  update();
}

void TSinImgBtn::SetEnabled(bool Value) {
  setEnabled(Value);
}

void TSinImgBtn::changeEvent(QEvent *e) {
  if (e->type() == QEvent::EnabledChange)
    SetState(isEnabled() ? stNormal : stDisabled);
  else if (e->type() == QEvent::FontChange)
    update();
  QWidget::changeEvent(e);
}

void TSinImgBtn::SetState(std::uint8_t Value) {
  if (Value == FState)
    return;
  FState = Value;
  repaint();
}

void TSinImgBtn::enterEvent(QEnterEvent *e) {
  // While the popup menu is open the button stays down, whatever the pointer does.
  if (isEnabled() && !FInPopup)
    SetState(stHot);
  QWidget::enterEvent(e);
}

void TSinImgBtn::leaveEvent(QEvent *e) {
  if (isEnabled() && !FInPopup)
    SetState(stNormal);
  QWidget::leaveEvent(e);
}

void TSinImgBtn::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton)
    FLeftPressedInside = rect().contains(e->position().toPoint());
  if (FState != stDown && isEnabled())
    SetState(stDown);
  if (OnMouseDown) {
    const QPoint p = e->position().toPoint();
    OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
  }
}

void TSinImgBtn::mouseReleaseEvent(QMouseEvent *e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    const bool click = FLeftPressedInside && rect().contains(p);
    FLeftPressedInside = false;
    if (click)
      Click();
  }
  if (FState != stNormal && isEnabled())
    SetState(stNormal);
  if (OnMouseUp)
    OnMouseUp(this, e->button(), e->modifiers(), p.x(), p.y());
}

void TSinImgBtn::DropPendingMouseInput() {
  TMouseEater eater;
  qApp->installEventFilter(&eater);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&eater);
}

void TSinImgBtn::Click() {
  SetState(stDown);
  if (FPopUpMenu) {
    const QPoint at = mapToGlobal(QPoint(0, height()));
    FInPopup = true;
    try {
      if (PopupFunc)
        PopupFunc(FPopUpMenu, at);
      DropPendingMouseInput();
    } catch (...) {
      FInPopup = false;
      throw;
    }
    FInPopup = false;
  }
  if (OnClick)
    OnClick(this);
}

void TSinImgBtn::PaintTo(QPainter &Canvas) const {
  const QImage &img = FImages[FState];
  if (!img.isNull()) {
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas.drawImage(rect(), img);
  }
  if (FShowCaption) {
    const QFontMetrics fm(font());
    const int th = fm.height();
    const int bottom = (th + height()) / 2;
    Canvas.setFont(font());
    Canvas.setPen(palette().color(QPalette::WindowText));
    Canvas.drawText(QRect(0, bottom - th, width(), th), Qt::AlignHCenter | Qt::AlignTop, FCaption);
  }
}

QImage TSinImgBtn::RenderImage() const {
  QImage img(size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  PaintTo(p);
  return img;
}

void TSinImgBtn::paintEvent(QPaintEvent *) {
  // No background erase: the image covers the button, or the parent shows.
  QPainter p(this);
  PaintTo(p);
}

} // namespace ov
