#include "ViewModes.h"

#include "ActionList.h"
#include "SizePanel.h"
#include "SkinStore.h"
#include "UiConstants.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace app {

int DoubleSizeDimension(int Value) {
  // Whole numbers throughout: 1.414 has no exact binary form, and a double
  // product would turn an exact half such as 250 x 1.414 into a hair below.
  const int64_t scaled = int64_t(Value) * kDoubleSizePerMille;
  int64_t q = scaled / 1000;
  int64_t r = scaled % 1000;
  if (r < 0) {
    q -= 1;
    r += 1000;
  }
  if (r > 500 || (r == 500 && q % 2 != 0))
    ++q;
  return int(q);
}

QSize ViewWindowSize(QSize Video, bool Fixed, const TViewInsets &Insets, int PlayListWidth,
                     int MenuBarHeight, int ControlBarHeight) {
  if (Fixed)
    return kFixedViewSize;
  const int w = Video.width() + Insets.IL + Insets.IR + PlayListWidth;
  const int h = Video.height() + Insets.IT + Insets.IB + MenuBarHeight + ControlBarHeight;
  if (w > kFixedViewSize.width() || h > kFixedViewSize.height())
    return {w, h};
  return kFixedViewSize;
}

int ClampedPlayListWidth(int PanelWidth, int WindowWidth) {
  return std::min(PanelWidth, WindowWidth / 3);
}

bool IsDoubleRelease(quint32 &LastClickTick, quint32 Now) {
  const quint32 elapsed = Now - LastClickTick;
  LastClickTick = Now;
  return elapsed < kDoubleReleaseMs;
}

quint32 SystemTickCount() {
  using namespace std::chrono;
  return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QStringList FullScreenEnterOptions() {
  return {QStringLiteral("hideDelay*%1*i").arg(kFullScreenHideDelayMs),
          QStringLiteral("playerAutoHide*true*b"), QStringLiteral("autoHideMouse*true*b"),
          QStringLiteral("playerOverMovie*true*b")};
}

QStringList FullScreenLeaveOptions() {
  return {QStringLiteral("playerAutoHide*false*b"), QStringLiteral("autoHideMouse*false*b"),
          QStringLiteral("playerOverMovie*false*b")};
}

TWindowSteps::TWindowSteps(TParts Parts) : P(std::move(Parts)) {}

QRect TWindowSteps::Bounds() const {
  return P.Window->geometry();
}

void TWindowSteps::SetSize(int Width, int Height) {
  P.Window->resize(Width, Height);
}

void TWindowSteps::SetBounds(const QRect &Bounds) {
  P.Window->setGeometry(Bounds);
}

void TWindowSteps::ShowFullScreen() {
  // The window's own screen: Qt takes the screen the window is on.
  P.Window->showFullScreen();
}

void TWindowSteps::ShowNormal() {
  P.Window->showNormal();
}

void TWindowSteps::SetChromeVisible(bool Visible) {
  if (P.SetChromeVisible) {
    P.SetChromeVisible(Visible);
    return;
  }
  if (P.Stor && Visible == FFrameHidden) {
    if (!Visible)
      FFrameInsets = {P.Stor->IL(), P.Stor->IT(), P.Stor->IR(), P.Stor->IB()};
    const TViewInsets in = Visible ? FFrameInsets : TViewInsets{0, 0, 0, 0};
    P.Stor->setIL(in.IL);
    P.Stor->setIT(in.IT);
    P.Stor->setIR(in.IR);
    P.Stor->setIB(in.IB);
    FFrameHidden = !Visible;
    // The frame reapplies the store's insets at every layout pass; set them
    // now as well, so the new layout does not wait for the next pass.
    if (QLayout *l = P.Window->layout())
      l->setContentsMargins(in.IL, in.IT, in.IR, in.IB);
    P.Window->update();
  }
  for (QWidget *w : std::as_const(P.Chrome))
    w->setVisible(Visible);
  if (P.MenuBar)
    P.MenuBar->setVisible(Visible);
}

void TWindowSteps::SetStaysOnTop(bool OnTop) {
  QWidget *w = P.Window;
  if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == OnTop)
    return;
  const Qt::WindowFlags flags = w->windowFlags().setFlag(Qt::WindowStaysOnTopHint, OnTop);
  // QWidget::setWindowFlags hides the window and shows it again, dropping a
  // full-screen state on the way; a shown window takes the new flag from its
  // platform window instead, in place.
  if (QWindow *handle = w->windowHandle(); handle && w->isVisible()) {
    w->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    w->setWindowFlags(flags);
  }
}

void TWindowSteps::SetPlayerOption(const QString &Item) {
  P.SetPlayerOption(Item);
}

bool TWindowSteps::PlayerVisible() const {
  return P.Player->isVisibleTo(P.Window);
}

void TWindowSteps::RefreshPlayer() {
  // The player paints itself again; the focus stays where the user left it.
  QPointer<QWidget> focus = QApplication::focusWidget();
  P.Player->update();
  if (focus && focus != QApplication::focusWidget())
    focus->setFocus(Qt::OtherFocusReason);
}

TViewInsets TWindowSteps::Insets() const {
  if (P.Insets)
    return P.Insets();
  if (!P.Stor)
    return {};
  if (FFrameHidden)
    return FFrameInsets;
  return {P.Stor->IL(), P.Stor->IT(), P.Stor->IR(), P.Stor->IB()};
}

int TWindowSteps::MenuBarHeight() const {
  return P.MenuBar ? P.MenuBar->height() : 0;
}

namespace {

// Runs a call on every move of one widget.
class TMoveWatch : public QObject {
public:
  TMoveWatch(QWidget *Watched, std::function<void()> OnMove)
      : FWatched(Watched), FOnMove(std::move(OnMove)) {
    Watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (Watched == FWatched && Event->type() == QEvent::Move)
      FOnMove();
    return QObject::eventFilter(Watched, Event);
  }

private:
  QWidget *FWatched;
  std::function<void()> FOnMove;
};

} // namespace

TViewModes::TViewModes(TParts Parts) : P(std::move(Parts)) {}

TViewModes::~TViewModes() = default;

void TViewModes::ViewSizeControlExecute(QObject *Sender) {
  if (const auto *action = qobject_cast<const TAction *>(Sender)) {
    switch (action->Tag()) {
    case 1:
      ApplyViewSize(0, 0, true);
      break;
    case 2: {
      const QSize v = P.VideoSize();
      ApplyViewSize(v.width(), v.height(), false);
      break;
    }
    case 3: {
      const QSize v = P.VideoSize();
      ApplyViewSize(DoubleSizeDimension(v.width()), DoubleSizeDimension(v.height()), false);
      break;
    }
    case 4:
      P.actFullScreen->SetChecked(!P.actFullScreen->Checked());
      SetFullScreen(P.actFullScreen->Checked());
      break;
    default:
      break;
    }
  }
  if (P.Window->PlayerVisible())
    P.Window->RefreshPlayer();
}

void TViewModes::ApplyViewSize(int VideoWidth, int VideoHeight, bool Fixed) {
  if (*P.FullScreen)
    P.actFullScreen->Execute();
  const QSize s =
      ViewWindowSize({VideoWidth, VideoHeight}, Fixed, P.Window->Insets(), P.PlayListPanel->width(),
                     P.Window->MenuBarHeight(), ui::kControlBarHeight);
  P.Window->SetSize(s.width(), s.height());
}

void TViewModes::SetFullScreen(bool Value) {
  // Entering twice would save the full-screen bounds over the window's own,
  // and leaving twice would apply bounds never saved.
  if (Value == *P.FullScreen)
    return;
  *P.FullScreen = Value;
  IViewWindow &w = *P.Window;
  if (Value) {
    FSavedBounds = w.Bounds();
    w.SetChromeVisible(false);
    w.ShowFullScreen();
    P.PlayListPanel->hide();
    P.actPlayList->setEnabled(false);
    for (const QString &item : FullScreenEnterOptions())
      w.SetPlayerOption(item);
  } else {
    w.ShowNormal();
    w.SetChromeVisible(true);
    w.SetBounds(FSavedBounds);
    // The window stays on top while its menu item says so.
    w.SetStaysOnTop(P.actAlignTop->Checked());
    for (const QString &item : FullScreenLeaveOptions())
      w.SetPlayerOption(item);
    P.PlayListPanel->show();
    P.actPlayList->setEnabled(P.actPlayList->HasHandler());
  }
}

void TViewModes::actAlignTopExecute(QObject *) {
  P.actAlignTop->SetChecked(!P.actAlignTop->Checked());
  P.Window->SetStaysOnTop(P.actAlignTop->Checked());
}

void TViewModes::flashPlayerMouseUp() {
  if (IsDoubleRelease(*P.LastClickTick, P.Ticks()))
    P.actFullScreen->Execute();
}

void TViewModes::BringToggleToFront() {
  if (P.actPlayList->Checked())
    P.PLLeft->raise();
  else
    P.PLRight->raise();
}

void TViewModes::actPlayListExecute(QObject *) {
  P.actPlayList->SetChecked(!P.actPlayList->Checked());
  BringToggleToFront();
  FPlayListSizing = true;
  if (P.PlayListPanel->Collapsed())
    P.PlayListPanel->Restore();
  else
    P.PlayListPanel->Collapse();
}

void TViewModes::PlayListPanelHotSpotClick(QObject *) {
  P.actPlayList->SetChecked(!P.PlayListPanel->Collapsed());
  BringToggleToFront();
}

void TViewModes::PlayListPanelMouseDown(QObject *) {
  FPlayListSizing = true;
}

void TViewModes::HoldPanelToAThird() {
  ov::TSizePanel *panel = P.PlayListPanel;
  const int limit = ClampedPlayListWidth(panel->width(), P.Window->Bounds().width());
  if (panel->width() > limit)
    panel->SetPanelWidth(limit);
}

void TViewModes::PlayListPanelResize(QObject *) {
  HoldPanelToAThird();
  PlaceToggleButtons();
  if (FPlayListSizing)
    ViewSizeControlExecute(nullptr);
  FPlayListSizing = false;
}

void TViewModes::PlaceToggleButtons() {
  // The toggle buttons sit in the menu bar just left of the panel's edge;
  // the two bars have their own parents, so go through the window.
  const ov::TSizePanel *panel = P.PlayListPanel;
  QWidget *bar = P.PLLeft->parentWidget();
  const QWidget *top = panel->window();
  const int edge = bar->mapFrom(top, panel->mapTo(top, QPoint(0, 0))).x();
  P.PLLeft->move(edge - P.PLLeft->width(), P.PLLeft->y());
  P.PLRight->move(P.PLLeft->x(), P.PLRight->y());
}

void TViewModes::FollowPanelEdge() {
  // A window narrowed at the same height only moves the panel; it is held to
  // a third of the new width all the same.
  FPanelWatch = std::make_unique<TMoveWatch>(P.PlayListPanel, [this] {
    HoldPanelToAThird();
    PlaceToggleButtons();
  });
}

void TViewModes::InstallKeys(QWidget *Window) {
  QList<QKeySequence> keys = P.actFullScreen->shortcuts();
  keys.append(QKeySequence(kFullScreenToggleKey));
  P.actFullScreen->setShortcuts(keys);
  auto *escape = new QShortcut(QKeySequence(kLeaveFullScreenKey), Window);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, Window, [this] { LeaveFullScreenKey(); });
}

void TViewModes::LeaveFullScreenKey() {
  if (*P.FullScreen)
    P.actFullScreen->Execute();
}

} // namespace app
