#include "SkinFrame.h"

#include "ImageButton.h"
#include "ImagePanel.h"
#include "SkinPictures.h"
#include "SkinStore.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcFrame, "ov.frame")

class TWindowManagerMoves : public ISystemMoves {
public:
  bool StartSystemMove(QWindow *Window) override { return Window->startSystemMove(); }
  bool StartSystemResize(QWindow *Window, Qt::Edges Edges) override {
    return Window->startSystemResize(Edges);
  }
};

TWindowManagerMoves g_windowManager;
ISystemMoves *g_moves = nullptr;

constexpr QSize kCaptionButtonSize{19, 19};
constexpr QSize kLogoSize{234, 27};

void SetButtonPictures(TSinImgBtn *Button, const QString &Name, qreal Dpr) {
  const auto pic = [&](const char *state) {
    return LoadSkinPicture(QStringLiteral(":/skin/%1_%2.png").arg(Name, QLatin1String(state)), Dpr);
  };
  Button->setImageNormal(pic("normal"));
  Button->setImageHot(pic("hot"));
  Button->setImageDown(pic("down"));
}

} // namespace

THitTest FrameHitTest(QSize Window, QPoint P) {
  const int W = Window.width();
  const int H = Window.height();
  const int z = kSizingZone;
  struct Zone {
    TRect r;
    THitTest hit;
  };
  // The order matters where zones overlap on a window narrower or lower than
  // two zones: the first one that holds the point answers.
  const Zone zones[] = {
      {{0, 0, z, z}, htTopLeft},       {{W - z, H - z, W, H}, htBottomRight},
      {{W - z, 0, W, z}, htTopRight},  {{0, H - z, z, H}, htBottomLeft},
      {{z, 0, W - z, z}, htTop},       {{0, z, z, H - z}, htLeft},
      {{W - z, z, W, H - z}, htRight}, {{z, H - z, W - z, H}, htBottom},
  };
  for (const Zone &zone : zones)
    if (zone.r.Contains(P.x(), P.y()))
      return zone.hit;
  // What a frameless window answers by default: client inside, nowhere
  // outside; the client answer is the caption, so the whole bare surface drags.
  return TRect{0, 0, W, H}.Contains(P.x(), P.y()) ? htCaption : htNowhere;
}

Qt::Edges HitTestEdges(THitTest Hit) {
  switch (Hit) {
  case htLeft:
    return Qt::LeftEdge;
  case htRight:
    return Qt::RightEdge;
  case htTop:
    return Qt::TopEdge;
  case htBottom:
    return Qt::BottomEdge;
  case htTopLeft:
    return Qt::TopEdge | Qt::LeftEdge;
  case htTopRight:
    return Qt::TopEdge | Qt::RightEdge;
  case htBottomLeft:
    return Qt::BottomEdge | Qt::LeftEdge;
  case htBottomRight:
    return Qt::BottomEdge | Qt::RightEdge;
  default:
    return {};
  }
}

Qt::CursorShape HitTestCursor(THitTest Hit) {
  switch (Hit) {
  case htLeft:
  case htRight:
    return Qt::SizeHorCursor;
  case htTop:
  case htBottom:
    return Qt::SizeVerCursor;
  case htTopLeft:
  case htBottomRight:
    return Qt::SizeFDiagCursor;
  case htTopRight:
  case htBottomLeft:
    return Qt::SizeBDiagCursor;
  default:
    return Qt::ArrowCursor;
  }
}

void FramePieceRect(QSize Window, const TSinPaintStor &Stor, int Index, TRect &R) {
  Stor.FormPieceRect(Window, Index, R);
}

TCaptionLefts CaptionButtonLefts(int W, int MinWidth, int MaxWidth, int CloseWidth) {
  TCaptionLefts l;
  l.Close = W - CloseWidth - kCloseButtonGap;
  l.Max = l.Close - MaxWidth - kCaptionButtonGap;
  l.Min = l.Max - MinWidth - kCaptionButtonGap;
  return l;
}

QImage RenderWindowFrame(const TSinPaintStor &Stor, QSize Window) {
  QImage bmp(Window, QImage::Format_ARGB32_Premultiplied);
  if (bmp.isNull())
    return bmp;
  bmp.fill(Qt::transparent);
  const QImage &pic = Stor.BackImage();
  if (pic.isNull())
    return bmp;
  QPainter p(&bmp);
  // Plain pixel replication, as a block stretch does; smoothing would blur the
  // edges of the picture's pieces into each other.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (int i = 0; i <= 7; ++i) {
    TRect src, dst;
    Stor.ImagePieceRect(i, src);
    FramePieceRect(Window, Stor, i, dst);
    if (src.IsEmpty() || dst.IsEmpty())
      continue;
    p.drawImage(dst.toQRect(), pic, src.toQRect());
  }
  return bmp;
}

TRect AdjustClientRect(const TRect &Rect, const TSinPaintStor *Stor) {
  if (!Stor)
    return Rect;
  return {Rect.Left + Stor->IL(), Rect.Top + Stor->IT(), Rect.Right - Stor->IR(),
          Rect.Bottom - Stor->IB()};
}

QMargins ClientMargins(const TSinPaintStor *Stor) {
  if (!Stor)
    return {};
  return {Stor->IL(), Stor->IT(), Stor->IR(), Stor->IB()};
}

QImage LoadSkinPicture(const QString &Path, qreal DevicePixelRatio) {
  return ov::skin::Picture(Path, DevicePixelRatio).toImage();
}

ISystemMoves &SystemMoves() {
  return g_moves ? *g_moves : g_windowManager;
}

void SetSystemMoves(ISystemMoves *Moves) {
  g_moves = Moves;
}

TSkinFrame::TSkinFrame(QWidget *Window, const TSinPaintStor *Stor, QMenu *SysPop)
    : QObject(Window), FWindow(Window), FStor(Stor), FSysPop(SysPop) {
  OnCloseClick = [this](QObject *) { FWindow->close(); };
  CursorPos = []() -> std::optional<QPoint> { return QCursor::pos(); };
  PopupFunc = [](QMenu *Menu, QPoint ScreenPos) { Menu->exec(ScreenPos); };
  Ticks = [] {
    static const QElapsedTimer clock = [] {
      QElapsedTimer t;
      t.start();
      return t;
    }();
    return clock.elapsed();
  };

  const bool wasVisible = FWindow->isVisible();
  FWindow->setWindowFlags(FWindow->windowFlags() | Qt::FramelessWindowHint);
  if (wasVisible)
    FWindow->show();
  // Pointer motion over the bare frame picks the cursor shape.
  FWindow->setMouseTracking(true);
  WMGetMinMaxInfo();

  const auto button = [this](const char *name) {
    auto *b = new TSinImgBtn(FWindow);
    b->setObjectName(QString::fromLatin1(name));
    b->resize(kCaptionButtonSize);
    b->move(b->x(), kCaptionButtonTop);
    return b;
  };
  SinMin = button("SinMin");
  SinMax = button("SinMax");
  SinClose = button("SinClose");
  SinMin->OnClick = [this](QObject *s) { SFormMinExecute(s); };
  SinMax->OnClick = [this](QObject *s) { SinMaxClick(s); };
  SinClose->OnClick = [this](QObject *s) {
    if (OnCloseClick)
      OnCloseClick(s);
  };

  SinLogo = new TImgPaintControl(FWindow);
  SinLogo->setObjectName(QStringLiteral("SinLogo"));
  SinLogo->setStretch(true);
  SinLogo->Loaded();
  SinLogo->setGeometry(FStor ? FStor->IL() : 0, kLogoTop, kLogoSize.width(), kLogoSize.height());
  SinLogo->OnClick = [this](QObject *s) { SinLogoClick(s); };
  SinLogo->OnDblClick = [this](QObject *s) { SinLogoDblClick(s); };
  SinLogo->OnMouseDown = [this](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                int y) { SinLogoMouseDown(s, b, m, x, y); };
  SinLogo->OnMouseMove = [this](QObject *, Qt::KeyboardModifiers, int x, int y) {
    if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
      PointerDragged(SinLogo->mapToGlobal(QPoint(x, y)));
  };
  SinLogo->OnMouseUp = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    PointerReleased();
  };

  LoadPictures();
  AdjustClientRect();
  PlaceCaptionButtons();
  FWindow->installEventFilter(this);
}

TSkinFrame::~TSkinFrame() = default;

void TSkinFrame::LoadPictures() {
  const qreal dpr = FWindow->devicePixelRatioF();
  SetButtonPictures(SinMin, QStringLiteral("min"), dpr);
  SetButtonPictures(SinClose, QStringLiteral("close"), dpr);
  UpdateMaxPictures();
  SinLogo->setImage(LoadSkinPicture(QStringLiteral(":/skin/logo.png"), dpr));
}

void TSkinFrame::UpdateMaxPictures() {
  // The middle button shows what it will do: restore a maximised window.
  const bool restore = FWindow->isMaximized() || FWindow->isFullScreen();
  SetButtonPictures(SinMax, restore ? QStringLiteral("restore") : QStringLiteral("max"),
                    FWindow->devicePixelRatioF());
  SinMax->setToolTip(restore ? tr("Restore") : tr("Maximize"));
}

void TSkinFrame::SFormPaintExecute(QObject *) {
  if (!FStor)
    return;
  // Qt paints a widget only from its paint event; asked at any other time,
  // the frame is painted by the next one.
  if (!FWindow->testAttribute(Qt::WA_WState_InPaintEvent)) {
    FWindow->update();
    return;
  }
  const QImage frame = RenderWindowFrame(*FStor, FWindow->size());
  {
    QPainter p(FWindow);
    p.drawImage(0, 0, frame);
  }
  PlaceCaptionButtons();
}

void TSkinFrame::PlaceCaptionButtons() {
  const TCaptionLefts l =
      CaptionButtonLefts(FWindow->width(), SinMin->width(), SinMax->width(), SinClose->width());
  SinClose->move(l.Close, SinClose->y());
  SinMax->move(l.Max, SinMax->y());
  SinMin->move(l.Min, SinMin->y());
}

void TSkinFrame::AdjustClientRect() {
  if (QLayout *l = FWindow->layout())
    l->setContentsMargins(ClientMargins(FStor));
}

THitTest TSkinFrame::WmNCHitTest(QPoint WindowPos) const {
  return FrameHitTest(FWindow->size(), WindowPos);
}

bool TSkinFrame::WMNCLBUTTONDOWN(THitTest Hit, QPoint ScreenPos) {
  FArmedHit.reset();
  if (Hit == htNowhere || !FWindow->windowHandle())
    return false;
  FArmedHit = Hit;
  FArmedAt = ScreenPos;
  return true;
}

bool TSkinFrame::PointerDragged(QPoint ScreenPos) {
  if (!FArmedHit || (ScreenPos - FArmedAt).manhattanLength() < kDragStart)
    return false;
  const THitTest hit = *FArmedHit;
  FArmedHit.reset();
  QWindow *w = FWindow->windowHandle();
  if (!w)
    return false;
  // A maximised or full-screen window has no edges to pull; all of its bare
  // surface is caption.
  const bool sizable = !FWindow->isMaximized() && !FWindow->isFullScreen();
  const Qt::Edges edges = sizable ? HitTestEdges(hit) : Qt::Edges();
  const bool started =
      edges ? SystemMoves().StartSystemResize(w, edges) : SystemMoves().StartSystemMove(w);
  if (!started)
    qCDebug(lcFrame) << "the window manager declined to" << (edges ? "size" : "move")
                     << "the window";
  return started;
}

void TSkinFrame::PointerReleased() {
  FArmedHit.reset();
}

void TSkinFrame::WMNCLBUTTONDBLCLK(THitTest Hit) {
  if (Hit == htCaption)
    SinMaxClick(FWindow);
}

void TSkinFrame::WMGetMinMaxInfo() {
  FWindow->setMinimumSize(kMinTrackSize);
}

void TSkinFrame::SFormMinExecute(QObject *) {
  FWindow->showMinimized();
}

void TSkinFrame::SinMaxClick(QObject *) {
  if (FWindow->isMaximized())
    FWindow->showNormal();
  else
    FWindow->showMaximized();
}

std::optional<QPoint> TSkinFrame::CursorInWindow() const {
  const std::optional<QPoint> at = CursorPos ? CursorPos() : std::nullopt;
  if (!at)
    return std::nullopt;
  return FWindow->mapFromGlobal(*at);
}

void TSkinFrame::SinLogoClick(QObject *) {
  const std::optional<QPoint> p = CursorInWindow();
  if (!p || !LogoMenuZone(p->x()) || !FSysPop)
    return;
  // The menu hangs from the window's left edge, just over the caption band's
  // bottom line.
  const int it = FStor ? FStor->IT() : 0;
  const QPoint at = FWindow->mapToGlobal(QPoint(0, it - 1));
  FCloseAfterMenu = false;
  FSysPop->installEventFilter(this);
  if (PopupFunc)
    PopupFunc(FSysPop, at);
  if (FSysPop)
    FSysPop->removeEventFilter(this);
  if (std::exchange(FCloseAfterMenu, false))
    FWindow->close();
}

bool TSkinFrame::PressEndsMenu(QPoint ScreenPos) {
  const QPoint p = FWindow->mapFromGlobal(ScreenPos);
  const bool onMenuZone = SinLogo->geometry().contains(p) && LogoMenuZone(p.x());
  const qint64 now = Ticks ? Ticks() : 0;
  const bool second =
      onMenuZone && FLogoPressAt >= 0 &&
      now - FLogoPressAt <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
  FLogoPressAt = -1;
  FCloseAfterMenu = second;
  return second;
}

void TSkinFrame::SinLogoDblClick(QObject *) {
  const std::optional<QPoint> p = CursorInWindow();
  if (p && LogoMenuZone(p->x()))
    FWindow->close();
}

void TSkinFrame::SinLogoMouseDown(QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X,
                                  int Y) {
  FLogoPressAt = Button == Qt::LeftButton && !LogoDragZone(X) && Ticks ? Ticks() : -1;
  if (LogoDragZone(X))
    WMNCLBUTTONDOWN(htCaption, SinLogo->mapToGlobal(QPoint(X, Y)));
  else
    PointerReleased();
}

bool TSkinFrame::OwnSurfaceAt(QPoint WindowPos) const {
  return FWindow->rect().contains(WindowPos) && !FWindow->childAt(WindowPos);
}

void TSkinFrame::ShowCursorFor(THitTest Hit) {
  QWindow *w = FWindow->windowHandle();
  if (!w)
    return;
  const bool sizable = !FWindow->isMaximized() && !FWindow->isFullScreen();
  const Qt::CursorShape shape = sizable ? HitTestCursor(Hit) : Qt::ArrowCursor;
  // The shape goes on the native window, not on the widget: children would
  // inherit a widget's cursor, and the window's own widget machinery puts the
  // child's cursor back whenever the pointer enters one.
  if (shape != Qt::ArrowCursor) {
    w->setCursor(shape);
    FCursorShaped = true;
  } else if (FCursorShaped) {
    w->setCursor(FWindow->cursor());
    FCursorShaped = false;
  }
}

bool TSkinFrame::eventFilter(QObject *Watched, QEvent *Event) {
  // The second press of a double click comes as a double click where the
  // window system saw one (X11), as a press elsewhere.
  if (Watched == FSysPop && FSysPop &&
      (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick)) {
    auto *me = static_cast<QMouseEvent *>(Event);
    const QPoint g = me->globalPosition().toPoint();
    // A press outside the menu ends it; the menu does that itself.
    if (me->button() == Qt::LeftButton && !FSysPop->geometry().contains(g) && PressEndsMenu(g))
      FSysPop->close();
    return false;
  }
  if (Watched != FWindow)
    return QObject::eventFilter(Watched, Event);
  switch (Event->type()) {
  case QEvent::Paint:
    SFormPaintExecute(FWindow);
    break;
  case QEvent::Resize:
    PlaceCaptionButtons();
    break;
  case QEvent::LayoutRequest:
    AdjustClientRect();
    break;
  case QEvent::WindowStateChange:
    UpdateMaxPictures();
    break;
  case QEvent::MouseMove: {
    auto *me = static_cast<QMouseEvent *>(Event);
    if (me->buttons().testFlag(Qt::LeftButton)) {
      if (PointerDragged(me->globalPosition().toPoint()))
        return true;
      break;
    }
    // Motion over a child reaches here too when the child does not track the
    // pointer; only the bare frame answers.
    const QPoint p = me->position().toPoint();
    ShowCursorFor(OwnSurfaceAt(p) ? WmNCHitTest(p) : htClient);
    break;
  }
  case QEvent::Leave:
    ShowCursorFor(htClient);
    break;
  case QEvent::MouseButtonPress: {
    auto *me = static_cast<QMouseEvent *>(Event);
    const QPoint p = me->position().toPoint();
    // A press a child ignored arrives here as well; it is not the frame's.
    if (me->button() == Qt::LeftButton && OwnSurfaceAt(p) &&
        WMNCLBUTTONDOWN(WmNCHitTest(p), me->globalPosition().toPoint()))
      return true;
    break;
  }
  case QEvent::MouseButtonRelease:
    if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
      PointerReleased();
    break;
  case QEvent::MouseButtonDblClick: {
    auto *me = static_cast<QMouseEvent *>(Event);
    const QPoint p = me->position().toPoint();
    if (me->button() == Qt::LeftButton && OwnSurfaceAt(p)) {
      WMNCLBUTTONDBLCLK(WmNCHitTest(p));
      return true;
    }
    break;
  }
  default:
    break;
  }
  return QObject::eventFilter(Watched, Event);
}

} // namespace app
