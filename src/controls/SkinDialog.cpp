#include "SkinDialog.h"

#include "ControlsLog.h"
#include "ImageButton.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ov {

namespace {

constexpr const char *kHookName = "ov_skin_dialog";

bool AskWindowSystemToMove(QWidget *Dialog) {
  // On X11 a dialog moves where it is told, and a window manager's move of
  // a modal dialog was seen to jump by the dialog's own position (dragged by
  // (100, 40) from (472, 298) it landed at (1044, 636)): there the dialog
  // follows the drag itself. Elsewhere (Wayland) only the compositor can
  // move a window.
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return false;
  QWindow *w = Dialog ? Dialog->windowHandle() : nullptr;
  return w && w->startSystemMove();
}

// What a skinned dialog carries for its whole life: its own copy of the skin,
// its close button, and the drag that moves it where the window system will
// not. It watches the dialog's own events only, so a control on the dialog
// keeps every press it takes.
class TSkinDialogHook : public QObject {
public:
  TSkinDialogHook(QDialog *Dialog, const TSkinDialog &Skin, TSinImgBtn *Close)
      : QObject(Dialog), FDialog(Dialog), FSkin(new TSkinDialog(this)), FClose(Close) {
    setObjectName(QString::fromLatin1(kHookName));
    TSinPaintStor *stor = FSkin->SStor();
    stor->setBackImage(Skin.SStor()->BackImage());
    for (int i = 0; i < 4; ++i)
      stor->setInset(i, Skin.SStor()->Inset(i));
    FSkin->setCloseImages(Skin.CloseNormal(), Skin.CloseDown(), Skin.CloseHot());
    FSkin->setLogo(Skin.Logo());
    FSkin->StartSystemMove = Skin.StartSystemMove;
    Dialog->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *Watched, QEvent *e) override {
    if (Watched != FDialog)
      return false;
    switch (e->type()) {
    case QEvent::Paint: {
      QPainter p(FDialog);
      FSkin->DialogPaint(FDialog, p);
      // The dialog's own painting, if it has any, goes on top.
      return false;
    }
    case QEvent::Show:
      // Before the window is mapped, so it appears where it belongs.
      if (!e->spontaneous())
        PlaceOverOwner();
      return false;
    case QEvent::Resize:
      // The close button follows the right edge.
      if (FClose)
        FClose->setGeometry(TSkinDialog::CloseButtonRect(FDialog->width()));
      return false;
    case QEvent::MouseButtonPress:
      return Press(static_cast<QMouseEvent *>(e));
    case QEvent::MouseMove:
      return Drag(static_cast<QMouseEvent *>(e));
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
        return false;
      if (FArmed || FDragging) {
        FArmed = false;
        FDragging = false;
        return true;
      }
      return false;
    default:
      return false;
    }
  }

private:
  // A left press on the surface no control covers is a press on a caption.
  // Presses a control ignored (a label) bubble up to the dialog too; they
  // stay with the control's area and do not move the dialog. The move starts
  // with the first motion, as on the main window's caption: a window manager
  // asked on the press itself takes the pointer's later travel from the
  // wrong origin, and the dialog jumps.
  bool Press(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || FDialog->childAt(e->position().toPoint()))
      return false;
    FArmed = true;
    FDragging = false;
    FPressedAt = e->globalPosition().toPoint();
    FDragOffset = FPressedAt - FDialog->pos();
    return true;
  }

  bool Drag(QMouseEvent *e) {
    if (!FArmed && !FDragging)
      return false;
    if (!(e->buttons() & Qt::LeftButton)) {
      FArmed = false;
      FDragging = false;
      return false;
    }
    const QPoint at = e->globalPosition().toPoint();
    if (FArmed) {
      if ((at - FPressedAt).manhattanLength() < TSkinDialog::kDragStart)
        return true;
      FArmed = false;
      if (FSkin->StartSystemMove && FSkin->StartSystemMove(FDialog))
        return true;
      FDragging = true;
    }
    FDialog->move(at - FDragOffset);
    return true;
  }

  // Centred over the owner's whole window, frame included, and kept on the
  // owner's screen.
  void PlaceOverOwner() {
    QWidget *owner = FDialog->parentWidget() ? FDialog->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
      return;
    const QRect over = owner->frameGeometry();
    QScreen *screen = owner->screen();
    FDialog->move(TSkinDialog::CentredOver(over, FDialog->frameGeometry().size(),
                                           screen ? screen->availableGeometry() : QRect()));
  }

  QDialog *FDialog;
  TSkinDialog *FSkin;
  QPointer<TSinImgBtn> FClose;
  bool FArmed = false;    // pressed on the free surface, not moved yet
  bool FDragging = false; // following the pointer itself
  QPoint FPressedAt;
  QPoint FDragOffset;
};

QImage LoadSkinPicture(const char *Path) {
  // A PNG by name: letting Qt guess would load every image plug-in it has at
  // start-up, behind the loader lock that FFmpeg's loading holds meanwhile.
  QImageReader reader(QString::fromLatin1(Path), "png");
  reader.setAutoDetectImageFormat(false);
  const QImage img = reader.read();
  if (img.isNull())
    qCWarning(lcControls) << "skin picture" << Path << "could not be loaded";
  return img;
}

} // namespace

TSkinDialog::TSkinDialog(QObject *AOwner)
    : QObject(AOwner), StartSystemMove(AskWindowSystemToMove), FSStor(new TSinPaintStor(this)) {
  FSStor->setIL(kIL);
  FSStor->setIR(kIR);
  FSStor->setIT(kIT);
  FSStor->setIB(kIB);
}

TSkinDialog::~TSkinDialog() = default;

void TSkinDialog::setCloseImages(const QImage &Normal, const QImage &Down, const QImage &Hot) {
  FCloseNormal = Normal;
  FCloseDown = Down;
  FCloseHot = Hot;
}

QPoint TSkinDialog::CentredOver(const QRect &Owner, QSize Dialog, const QRect &Screen) {
  QRect r(QPoint(), Dialog);
  r.moveCenter(Owner.center());
  if (Screen.isValid()) {
    // The caption stays reachable: right and bottom first, then left and top.
    r.moveRight(std::min(r.right(), Screen.right()));
    r.moveBottom(std::min(r.bottom(), Screen.bottom()));
    r.moveLeft(std::max(r.left(), Screen.left()));
    r.moveTop(std::max(r.top(), Screen.top()));
  }
  return r.topLeft();
}

QRect TSkinDialog::CloseButtonRect(int DialogWidth) {
  return {DialogWidth - kCloseWidth - kCloseRightGap, kCloseTop, kCloseWidth, kCloseHeight};
}

void TSkinDialog::Apply(QDialog *Dialog) const {
  if (!Dialog ||
      Dialog->findChild<QObject *>(QString::fromLatin1(kHookName), Qt::FindDirectChildrenOnly))
    return;
  // The order matters: the close button comes after the controls have moved,
  // so it stays where it is put.
  FSStor->ApplyToForm(Dialog);
  TSinImgBtn *close = SkinDialog(Dialog);
  new TSkinDialogHook(Dialog, *this, close);
  // Moved by its surface, never sized: no grip, and the designed size fixed.
  Dialog->setSizeGripEnabled(false);
  Dialog->setFixedSize(Dialog->size());
}

TSinImgBtn *TSkinDialog::SkinDialog(QDialog *Dialog) const {
  auto *btn = new TSinImgBtn(Dialog);
  btn->setObjectName(QString::fromLatin1(kCloseButtonName));
  btn->setImageNormal(FCloseNormal);
  btn->setImageDown(FCloseDown);
  btn->setImageHot(FCloseHot);
  btn->setGeometry(CloseButtonRect(Dialog->width()));
  btn->OnClick = &TSkinDialog::DialogCloseClick;
  btn->show();
  return btn;
}

void TSkinDialog::DialogPaint(QWidget *Dialog, QPainter &Canvas) const {
  FSStor->PaintFrame(Dialog, Canvas);
  if (!FLogo.isNull())
    Canvas.drawImage(FSStor->IL(), FSStor->IB(), FLogo);
}

void TSkinDialog::DialogCloseClick(QObject *Sender) {
  auto *btn = qobject_cast<QWidget *>(Sender);
  QWidget *form = btn ? btn->window() : nullptr;
  if (!form || form == btn)
    return;
  if (auto *dlg = qobject_cast<QDialog *>(form))
    dlg->reject();
  else
    form->close();
}

TSkinDialog *NewDefaultSkinDialog(QObject *AOwner) {
  auto *skin = new TSkinDialog(AOwner);
  skin->SStor()->setBackImage(LoadSkinPicture(kSkinDialogFrame));
  skin->setCloseImages(LoadSkinPicture(kSkinCloseNormal), LoadSkinPicture(kSkinCloseDown),
                       LoadSkinPicture(kSkinCloseHot));
  skin->setLogo(LoadSkinPicture(kSkinLogo));
  return skin;
}

} // namespace ov
