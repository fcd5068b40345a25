#include "SkinStore.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace ov {

void PieceRect(int W, int H, int IL, int IR, int IT, int IB, int Index, TRect &R) {
  switch (Index) {
  case 0:
    R = {0, 0, IL, IT};
    break;
  case 1:
    R = {W - IR, 0, W, IT};
    break;
  case 2:
    R = {0, H - IB, IL, H};
    break;
  case 3:
    R = {W - IR, H - IB, W, H};
    break;
  case 4:
    R = {IL, 0, W - IR, IT};
    break;
  case 5:
    R = {0, IT, IL, H - IB};
    break;
  case 6:
    R = {W - IR, IT, W, H - IB};
    break;
  case 7:
    R = {IL, H - IB, W - IR, H};
    break;
  case 8:
    R = {IL, IT, W - IR, H - IB};
    break;
  default:
    break;
  }
}

TSinPaintStor::TSinPaintStor(QObject *AOwner) : QObject(AOwner) {}

TSinPaintStor::~TSinPaintStor() = default;

void TSinPaintStor::setBackImage(const QImage &Value) {
  FBackImage = Value.copy();
}

int TSinPaintStor::Inset(int Index) const {
  return Index >= 0 && Index < 4 ? FInsets[Index] : 0;
}

void TSinPaintStor::setInset(int Index, int Value) {
  if (Index >= 0 && Index < 4)
    FInsets[Index] = Value;
}

void TSinPaintStor::ImagePieceRect(int Index, TRect &R) const {
  PieceRect(FBackImage.width(), FBackImage.height(), IL(), IR(), IT(), IB(), Index, R);
}

void TSinPaintStor::FormPieceRect(QSize FormSize, int Index, TRect &R) const {
  PieceRect(FormSize.width(), FormSize.height(), IL(), IR(), IT(), IB(), Index, R);
}

void TSinPaintStor::FormPieceRect(const QWidget *Form, int Index, TRect &R) const {
  // Borderless windows are what this is for, so the outer size is the widget's.
  FormPieceRect(Form->frameGeometry().size(), Index, R);
}

QImage TSinPaintStor::RenderFrame(QSize Size, const QColor &Color) const {
  QImage bmp(Size, QImage::Format_RGB32);
  if (bmp.isNull())
    return bmp;
  bmp.fill(Color);
  if (FBackImage.isNull())
    return bmp;
  QPainter p(&bmp);
  // Plain pixel replication, as a block stretch does; no smoothing.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (int i = 0; i <= 7; ++i) {
    TRect src, dst;
    ImagePieceRect(i, src);
    FormPieceRect(Size, i, dst);
    if (src.IsEmpty() || dst.IsEmpty())
      continue;
    p.drawImage(dst.toQRect(), FBackImage, src.toQRect());
  }
  return bmp;
}

void TSinPaintStor::PaintFrame(QWidget *Form, QPainter &Canvas) const {
  Canvas.drawImage(0, 0, RenderFrame(Form->size(), Form->palette().color(QPalette::Window)));
}

void TSinPaintStor::PaintFrame(QWidget *Form) const {
  QPainter p(Form);
  PaintFrame(Form, p);
}

namespace {
bool ManagedByLayout(const QLayout *l, const QWidget *w) {
  for (int i = 0; i < l->count(); ++i) {
    QLayoutItem *it = l->itemAt(i);
    if (it->widget() == w)
      return true;
    if (const QLayout *sub = it->layout(); sub && ManagedByLayout(sub, w))
      return true;
  }
  return false;
}
} // namespace

void TSinPaintStor::ApplyToForm(QWidget *Form) const {
  if (!Form || Form->windowFlags().testFlag(Qt::FramelessWindowHint))
    return;
  const bool wasVisible = Form->isVisible();
  Form->setWindowFlags(Form->windowFlags() | Qt::FramelessWindowHint);
  // Qt has one parent tree: the controls a window holds are its direct child
  // widgets, and nested ones move with their parent. A layout would place its
  // widgets again, so it gets the room as margins instead.
  if (QLayout *l = Form->layout()) {
    QMargins m = l->contentsMargins();
    m.setLeft(m.left() + IL());
    m.setTop(m.top() + IT());
    l->setContentsMargins(m);
  }
  for (QObject *o : Form->children()) {
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || w->isWindow())
      continue;
    if (const QLayout *l = Form->layout(); l && ManagedByLayout(l, w))
      continue;
    w->move(w->x() + IL(), w->y() + IT());
  }
  if (wasVisible)
    Form->show();
}

} // namespace ov
