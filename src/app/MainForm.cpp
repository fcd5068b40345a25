#include "MainForm.h"

#include "About.h"
#include "AppPaths.h"
#include "FLVLib.h"
#include "Favorites.h"
#include "FileAssociation.h"
#include "FlvInfo.h"
#include "History.h"
#include "KeyboardShortcuts.h"
#include "Mpris.h"
#include "OpenUrl.h"
#include "PathBytes.h"
#include "PlayListPanel.h"
#include "PlayerKeys.h"
#include "SettingsFile.h"
#include "ShockwaveEx.h"
#include "SinImagePaint.h"
#include "SinImgBtn.h"
#include "SinPaintStor.h"
#include "SkinDialog.h"
#include "SkinFrame.h"
#include "SkinMenuBar.h"
#include "SkinPictures.h"
#include "UiConstants.h"
#include "UserDialogs.h"
#include "ViewModes.h"
#include "WebPages.h"
#include "uAddFavorites.h"
#include "uHFLMgr.h"
#include "uIListControl.h"
#include "uMediaLoad.h"
#include "uOrganizeFavorites.h"
#include "uPlayList.h"
#include "uPlayParam.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcApp, "ov.app")

namespace {

// With no picture to wait for, the media-player interface is registered this
// long after the start.
constexpr int kMprisLateStartMs = 500;

// The idle picture: 300 x 100, drawn here rather than shipped, centred on black.
QImage IdlePicture() {
  QImage img(300, 100, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A play mark in a ring, then the name.
  const QRectF ring(14, 22, 56, 56);
  QLinearGradient g(ring.topLeft(), ring.bottomLeft());
  // The skin's orange accent on its dark greys.
  g.setColorAt(0, QColor(0xff, 0x9a, 0x33));
  g.setColorAt(1, QColor(0xd9, 0x6a, 0x00));
  p.setPen(QPen(QColor(0xff, 0xc0, 0x80), 2));
  p.setBrush(g);
  p.drawEllipse(ring);
  QPainterPath tri;
  tri.moveTo(35, 36);
  tri.lineTo(58, 50);
  tri.lineTo(35, 64);
  tri.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawPath(tri);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  const QRectF title(84, 18, 216, 40);
  const QString first = QStringLiteral("Orlan ");
  p.setPen(QColor(0xe8, 0xe8, 0xe8));
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, first);
  p.setPen(QColor(0xff, 0x80, 0x00));
  p.drawText(title.adjusted(QFontMetricsF(f).horizontalAdvance(first), 0, 0, 0),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("View"));
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(0x9a, 0x9a, 0x9a));
  p.drawText(QRectF(86, 56, 214, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Flash Video player"));
  return img;
}

QString PlayListFile() {
  return lists::PlayListFilePath();
}

QString HistoryFile() {
  return lists::HistoryFilePath();
}

QString SettingsFile() {
  return DataFilePath(QString::fromLatin1(kSettingsFileName));
}

QString PreferencesFile() {
  return DataFilePath(QString::fromLatin1(app::kPreferencesFileName));
}

} // namespace

TfrmMain::TfrmMain(const QString &commandLineMedia, QWidget *parent)
    : QWidget(parent), FCommandLineMedia(commandLineMedia) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(desktop::ApplicationTitle());
  resize(ui::kWindowWidth, ui::kWindowHeight);
  if (const QScreen *screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  app::BuildMainActions(this, *this);
  BindHandlers();
  CreateComponents();
  app::BuildMainMenus(this, *this, *this);
  CreateSkin();
  CreateViewModes();
  PlayListPanel->SetPopupMenu(PlayListPop);
  flashPlayer->setPopupMenu(ControlPop);
  FPlayerKeys = new app::TPlayerKeys(this, flashPlayer, PlayListPanel, this);
  FPlayerKeys->OnPlayListPlay = [this] {
    desktop::RunGuarded([&] { LvItemDlbClick(Lv, Lv->ItemIndex()); });
  };
  FPlayerKeys->OnPlayListDelete = [this] {
    PlayListPanel->UpdateMenuState();
    if (QAction *del = PlayListPopItem(app::kListDelete); del && del->isEnabled())
      del->trigger();
  };
  // Registering on the session bus is no part of the first picture: it comes
  // once that picture has been painted, or a moment after the start when there
  // is none to show.
  connect(
      &flashPlayer->engine(), &media::MediaPlayer::frameChanged, this,
      [this] { QTimer::singleShot(0, this, &TfrmMain::StartMpris); }, Qt::SingleShotConnection);
  QTimer::singleShot(kMprisLateStartMs, this, &TfrmMain::StartMpris);
  SFormCreate->Execute(this);
}

void TfrmMain::StartMpris() {
  if (FMpris)
    return;
  app::TMprisHost mpris;
  mpris.Raise = [this] { OpenHandedOverMedia(QString()); };
  mpris.Quit = [this] { close(); };
  mpris.Next = [this] { desktop::RunGuarded([&] { PlayNext(); }); };
  mpris.Previous = [this] { desktop::RunGuarded([&] { PlayListEntry(PlayIndex() - 1); }); };
  mpris.CanGoNext = [this] { return PlayListPanel->Count() > 0; };
  mpris.CanGoPrevious = [this] { return PlayIndex() > 0; };
  mpris.Open = [this](const QString &Target, bool IsFile) {
    desktop::RunGuarded([&] { OpenMedia(Target, IsFile); });
  };
  mpris.CurrentMedia = [this] { return FCurrentMedia; };
  FMpris = new app::TMpris(flashPlayer, std::move(mpris), this);
}

TfrmMain::~TfrmMain() {
  if (!FDestroyed)
    SFormDistoryExecute(this);
}

void TfrmMain::BindHandlers() {
  SFormCreate->SetOnExecute([this](QObject *s) { SFormCreateExecute(s); });
  SFormDistory->SetOnExecute([this](QObject *s) { SFormDistoryExecute(s); });
  ConfigLoad->SetOnExecute([this](QObject *s) { ConfigLoadExecute(s); });
  ConfigSave->SetOnExecute([this](QObject *s) { ConfigSaveExecute(s); });
  actExit->SetOnExecute([this](QObject *s) { actExitExecute(s); });
  actPlayList->SetOnExecute([this](QObject *s) { actPlayListExecute(s); });
  actAlignTop->SetOnExecute([this](QObject *s) { actAlignTopExecute(s); });
  for (TAction *view : {actFixSize, actOriginal, actDouble, actFullScreen})
    view->SetOnExecute([this](QObject *s) { ViewSizeControlExecute(s); });
  actPlay->SetOnExecute([this](QObject *s) { actPlayExecute(s); });
  actPause->SetOnExecute([this](QObject *s) { actPauseExecute(s); });
  actStop->SetOnExecute([this](QObject *s) { actStopExecute(s); });
  actAutoReplay->SetOnExecute([this](QObject *s) { actAutoReplayExecute(s); });
  actAddPlayList->SetOnExecute([this](QObject *s) { actAddPlayListExecute(s); });
  ListControl->SetOnExecute([this](QObject *s) { ListControlExecute(s); });
  actFLVInfo->SetOnExecute([this](QObject *s) { actFLVInfoExecute(s); });
  ActThumbnail->SetOnExecute([this](QObject *s) { ActThumbnailExecute(s); });
  actAssociateFlvFile->SetOnExecute([this](QObject *s) { actAssociateFlvFileExecute(s); });
  actAbout->SetOnExecute([this](QObject *s) { actAboutExecute(s); });
  actOpenFile->SetOnExecute([this](QObject *s) { actOpenFileExecute(s); });
  actOpenUrl->SetOnExecute([this](QObject *s) { actOpenUrlExecute(s); });
  Add2Favorites->SetOnExecute([this](QObject *s) { Add2FavoritesExecute(s); });
  FavoriteClick->SetOnExecute([this](QObject *s) { FavoriteClickExecute(s); });
  OrganizeFavorites->SetOnExecute([this](QObject *s) { OrganizeFavoritesExecute(s); });
  HistoryClick->SetOnExecute([this](QObject *s) { HistoryClickExecute(s); });
  actClearHistory->SetOnExecute([this](QObject *s) { actClearHistoryExecute(s); });
  SFormPaint->SetOnExecute([this](QObject *s) { SFormPaintExecute(s); });
  SFormMin->SetOnExecute([this](QObject *s) { SFormMinExecute(s); });
  MenuClick->SetOnExecute([this](QObject *s) { MenuClickExecute(s); });
  for (TAction *key : {MFile, MView, MControl, MFavourites, MHelp, MenuClickAction})
    key->SetOnExecute([this](QObject *s) { MenuClickActionExecute(s); });
  SysMenuEx->SetOnExecute([this](QObject *s) { SysMenuExExecute(s); });
  XPMenuPop->SetOnExecute([this](QObject *s) { XPMenuPopExecute(s); });
  actContent->SetOnExecute([this](QObject *s) { actContentExecute(s); });
  actKeyboardShortcuts->SetOnExecute(
      [this](QObject *) { TfrmKeyboardShortcuts::Execute(DialogSkin(), this); });
  actSupportedForum->SetOnExecute([this](QObject *s) { actSupportedForumExecute(s); });
  FListClicks = {[this](QObject *s) { HistoryClick->Execute(s); },
                 [this](QObject *s) { FavoriteClick->Execute(s); }};
}

void TfrmMain::CreateComponents() {
  // The menu bar joins above MainFace once the menus exist (CreateSkin).
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  MainFace = new QWidget(this);
  MainFace->setObjectName(QStringLiteral("MainFace"));
  outer->addWidget(MainFace);
  auto *face = new QHBoxLayout(MainFace);
  face->setContentsMargins(0, 0, 0, 0);
  face->setSpacing(0);

  MainPanel = new QWidget(MainFace);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  MainPanel->setAutoFillBackground(true);
  QPalette black = MainPanel->palette();
  black.setColor(QPalette::Window, Qt::black);
  MainPanel->setPalette(black);
  face->addWidget(MainPanel, 1);

  // The idle picture and the player share the player area; one of them shows.
  auto *area = new QGridLayout(MainPanel);
  area->setContentsMargins(0, 0, 0, 0);
  imgBackground = new ov::TImgPaintControl(MainPanel);
  imgBackground->setObjectName(QStringLiteral("imgBackground"));
  imgBackground->setColor(QColor(Qt::black));
  imgBackground->setImage(IdlePicture());
  imgBackground->setImgCenter(true);
  imgBackground->Loaded();
  area->addWidget(imgBackground, 0, 0);
  flashPlayer = new TShockwaveFlashEx(MainPanel);
  flashPlayer->setObjectName(QStringLiteral("flashPlayer"));
  flashPlayer->hide();
  area->addWidget(flashPlayer, 0, 0);
  // The engine's own reports: a failure says why; an open resumes where it was left.
  connect(&flashPlayer->engine(), &media::MediaPlayer::failed, this,
          [this](const QString &message) { desktop::RunGuarded([&] { MediaFailed(message); }); });
  connect(&flashPlayer->engine(), &media::MediaPlayer::opened, this, [this] {
    FAdvance.Played();
    ResumeIfLeft();
  });
  // Queued: the next media is opened after the control has finished raising
  // the event, so it is never reloaded from inside its own signal.
  connect(
      flashPlayer, &TShockwaveFlash::OnFSCommand, this,
      [this](const QString &command, const QString &args) {
        desktop::RunGuarded([&] { flashPlayerFSCommand(flashPlayer, command, args); });
      },
      Qt::QueuedConnection);

  PlayListPanel = new TPlayListPanel(MainFace);
  PlayListPanel->SetPanelWidth(ui::kPlayListDesignWidth);
  face->addWidget(PlayListPanel);
  Lv = PlayListPanel->Lv;
  PlayListPanel->OnItemDlbClick = [this](int index) { LvItemDlbClick(Lv, index); };
  FPlayList = &PlayListPanel->Paths();
}

void TfrmMain::CreateSkin() {
  FStor = new ov::TSinPaintStor(this);
  FStor->setObjectName(QStringLiteral("FStor"));
  // The store cuts its picture by the insets in pixels of the picture, so it
  // keeps the 1x picture whatever the screen.
  FStor->setBackImage(app::LoadSkinPicture(QStringLiteral(":/skin/frame.png")));
  FStor->setIL(5);
  FStor->setIR(5);
  FStor->setIT(38);
  FStor->setIB(47);

  FFrame = new app::TSkinFrame(this, FStor, SysPop);
  FFrame->OnCloseClick = [this](QObject *s) { actExit->Execute(s); };
  SinMin = FFrame->SinMin;
  SinMax = FFrame->SinMax;
  SinClose = FFrame->SinClose;
  SinLogo = FFrame->SinLogo;

  FMenuBar = new app::TSkinMenuBar(this, {MenuPop1, MenuPop2, MenuPop3, MenuPop4, MenuPop5});
  MenuPanel = FMenuBar->MenuPanel;
  SinFIle = FMenuBar->SinFIle;
  SinView = FMenuBar->SinView;
  SInControl = FMenuBar->SInControl;
  SinFavourite = FMenuBar->SinFavourite;
  SinHelp = FMenuBar->SinHelp;
  static_cast<QBoxLayout *>(layout())->insertWidget(0, MenuPanel);
  AdjustClientRect();

  // The playlist's toggle buttons; the panel's resize places them at its edge.
  const auto toggle = [this](const char *name, const char *picture) {
    auto *b = new ov::TSinImgBtn(MenuPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(0, app::kMenuButtonTop, 32, 16);
    const qreal dpr = b->devicePixelRatioF();
    const auto pic = [&](const char *state) {
      return ov::skin::Picture(QStringLiteral(":/skin/pl_%1_%2.png")
                                   .arg(QLatin1String(picture), QLatin1String(state)),
                               dpr)
          .toImage();
    };
    b->setImageNormal(pic("normal"));
    b->setImageHot(pic("hot"));
    b->setImageDown(pic("down"));
    b->OnClick = [this](QObject *s) { actPlayList->Execute(s); };
    return b;
  };
  PLRight = toggle("PLRight", "right");
  PLLeft = toggle("PLLeft", "left");

  FWindowMenu = new app::TWindowMenu(this, Restor1, MaximizeX1);
  app::StyleMenus({MenuPop1, MenuPop2, MenuPop3, MenuPop4, MenuPop5, ControlPop, PlayListPop});
  // File and Favorites gain entries at run time; they are styled again as
  // they drop.
  for (QMenu *m : {MenuPop1, MenuPop4})
    connect(m, &QMenu::aboutToShow, this, [this, m] { XPMenuPop->Execute(m); });
  FDialogSkin = ov::NewDefaultSkinDialog(this);
}

bool TfrmMain::CreationStep(const std::function<void()> &Step) {
  return desktop::RunGuarded(Step);
}

void TfrmMain::SFormCreateExecute(QObject *) {
  setAcceptDrops(true);
  FMoviePath = ExecutableDirectory() + QStringLiteral("ControlBar.swf");
  FFLVItem = std::make_unique<TFLVItem>();
  FPlayParam = std::make_unique<TPlayParam>();
  FPrefs = app::ReadPreferences(PreferencesFile());
  flashPlayer->setSoundLevel(FPrefs.Volume, FPrefs.Muted);
  desktop::SetDialogFolder(FPrefs.LastFolder);
  CreationStep([this] {
    FAssociated = shell::IsAssociated();
    actAssociateFlvFile->SetChecked(FAssociated);
  });
  if (!FCommandLineMedia.isEmpty())
    OpenMedia(FCommandLineMedia, true);
  else
    SetPlayState(false);
  // A list file that cannot be read is reported and the other steps still
  // run; it is then left alone for the rest of the run.
  FHistoryUnreadable = !CreationStep([this] { LoadHistoryMenu(); });
  CreationStep([this] { LoadFavoritesMenu(); });
  FPlayListUnreadable = !CreationStep([this] { LoadPlayList(); });
}

void TfrmMain::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!event->spontaneous())
    FormShow(this);
}

void TfrmMain::FormShow(QObject *) {
  ConfigLoad->Execute(this);
}

void TfrmMain::SFormDistoryExecute(QObject *) {
  FDestroyed = true;
  RememberPosition();
  FPrefs.Volume = flashPlayer->volume();
  FPrefs.Muted = flashPlayer->muted();
  FPrefs.LastFolder = desktop::DialogFolder();
  app::WritePreferences(PreferencesFile(), FPrefs);
  // A settings file that cannot be written is reported and ends shutdown here.
  bool saved = false;
  desktop::RunGuarded([&] {
    ConfigSaveExecute(this);
    saved = true;
  });
  if (!saved)
    return;
  desktop::RunGuarded([&] { SavePlayList(); });
  FFLVItem.reset();
}

void TfrmMain::ConfigLoadExecute(QObject *) {
  const std::optional<TSettingsData> s = ReadSettingsFile(SettingsFile());
  if (!s)
    return;
  // A width from the file is held to a third of the window, as dragging the
  // panel is: a damaged value must not widen the window.
  PlayListPanel->SetPanelWidth(std::clamp(s->PlayListWidth, 0, std::max(0, width() / 3)));
  // Each byte is compared with the current state as 0 or 1: any other value
  // runs its command once.
  if (s->ShowPlayList != uint8_t(actPlayList->Checked()))
    actPlayList->Execute(this);
  if (s->AutoReplay != uint8_t(actAutoReplay->Checked()))
    actAutoReplay->Execute(this);
  if (s->AlwaysOnTop != uint8_t(actAlignTop->Checked()))
    actAlignTop->Execute(this);
}

int TfrmMain::PlayListWidth() const {
  return PlayListPanel->OpenWidth();
}

void TfrmMain::ConfigSaveExecute(QObject *) {
  WriteSettingsFile(SettingsFile(),
                    EncodeSettings(PlayListWidth(), actPlayList->Checked(),
                                   actAutoReplay->Checked(), actAlignTop->Checked()));
}

void TfrmMain::SFormPaintExecute(QObject *Sender) {
  FFrame->SFormPaintExecute(Sender);
}
void TfrmMain::PlaceCaptionButtons() {
  FFrame->PlaceCaptionButtons();
}
void TfrmMain::AdjustClientRect() {
  FFrame->AdjustClientRect();
}
int TfrmMain::WmNCHitTest(QPoint WindowPos) const {
  return FFrame->WmNCHitTest(WindowPos);
}
void TfrmMain::WMNCLBUTTONDBLCLK(int HitTest) {
  FFrame->WMNCLBUTTONDBLCLK(app::THitTest(HitTest));
}
void TfrmMain::WMGetMinMaxInfo() {
  FFrame->WMGetMinMaxInfo();
}
void TfrmMain::SFormMinExecute(QObject *Sender) {
  FFrame->SFormMinExecute(Sender);
}
void TfrmMain::SinMaxClick(QObject *Sender) {
  FFrame->SinMaxClick(Sender);
}
void TfrmMain::SinLogoClick(QObject *Sender) {
  FFrame->SinLogoClick(Sender);
}
void TfrmMain::SinLogoDblClick(QObject *Sender) {
  FFrame->SinLogoDblClick(Sender);
}
void TfrmMain::SinLogoMouseDown(QObject *Sender, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y) {
  FFrame->SinLogoMouseDown(Sender, Button, Shift, X, Y);
}

void TfrmMain::SkinDialog(QDialog *Dialog) {
  FDialogSkin->SkinDialog(Dialog);
}
void TfrmMain::DialogPaint(QWidget *Dialog, QPainter &Canvas) {
  FDialogSkin->DialogPaint(Dialog, Canvas);
}
void TfrmMain::DialogCloseClick(QObject *Sender) {
  ov::TSkinDialog::DialogCloseClick(Sender);
}

void TfrmMain::MenuClickExecute(QObject *Sender) {
  FMenuBar->MenuClickExecute(Sender);
}
void TfrmMain::MenuClickActionExecute(QObject *Sender) {
  FMenuBar->MenuClickActionExecute(Sender);
}
void TfrmMain::XPMenuPopExecute(QObject *Sender) {
  app::XPMenuPopExecute(Sender);
}
void TfrmMain::SysMenuExExecute(QObject *Sender) {
  FWindowMenu->SysMenuExExecute(Sender);
}
void TfrmMain::WMSysCommand(int Command) {
  FWindowMenu->WMSysCommand(Command);
}
void TfrmMain::actContentExecute(QObject *) {
  app::actContentExecute(this);
}
void TfrmMain::actSupportedForumExecute(QObject *) {
  app::actSupportedForumExecute(this);
}
void TfrmMain::ReportShellError(int Code) {
  desktop::ReportShellError(this, Code);
}

void TfrmMain::actExitExecute(QObject *) {
  close();
}

// ---- View modes and the layout -------------------------------------------------

void TfrmMain::CreateViewModes() {
  app::TWindowSteps::TParts steps;
  steps.Window = this;
  steps.Player = flashPlayer;
  steps.MenuBar = MenuPanel;
  steps.SetPlayerOption = [this](const QString &Item) { SetPlayerOption(Item); };
  steps.Stor = FStor;
  steps.Chrome = {SinMin, SinMax, SinClose, SinLogo};
  FWindowSteps = std::make_unique<app::TWindowSteps>(steps);

  app::TViewModes::TParts parts;
  parts.Window = FWindowSteps.get();
  parts.actFullScreen = actFullScreen;
  parts.actPlayList = actPlayList;
  parts.actAlignTop = actAlignTop;
  parts.PlayListPanel = PlayListPanel;
  parts.PLLeft = PLLeft;
  parts.PLRight = PLRight;
  parts.FullScreen = &FFullScreen;
  parts.LastClickTick = &FLastClickTick;
  parts.VideoSize = [this] { return QSize(FFLVItem->Info.Width, FFLVItem->Info.Height); };
  FViews = std::make_unique<app::TViewModes>(parts);
  FViews->InstallKeys(this);
  FViews->FollowPanelEdge();

  PlayListPanel->OnHotSpotClick = [this](QObject *s) {
    desktop::RunGuarded([&] { PlayListPanelHotSpotClick(s); });
  };
  PlayListPanel->OnMouseDown = [this](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                      int y) {
    desktop::RunGuarded([&] { PlayListPanelMouseDown(s, b, m, x, y); });
  };
  PlayListPanel->OnResize = [this](QObject *s) {
    desktop::RunGuarded([&] { PlayListPanelResize(s); });
  };
  connect(flashPlayer, &TShockwaveFlashEx::OnMouseUp, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            desktop::RunGuarded([&] { flashPlayerMouseUp(flashPlayer, b, m, x, y); });
          });
}

void TfrmMain::actPlayListExecute(QObject *Sender) {
  FViews->actPlayListExecute(Sender);
}

void TfrmMain::actAlignTopExecute(QObject *Sender) {
  FViews->actAlignTopExecute(Sender);
}

void TfrmMain::ViewSizeControlExecute(QObject *Sender) {
  FViews->ViewSizeControlExecute(Sender);
}

void TfrmMain::ApplyViewSize(int VideoWidth, int VideoHeight, bool Fixed) {
  FViews->ApplyViewSize(VideoWidth, VideoHeight, Fixed);
}

void TfrmMain::SetFullScreen(bool Value) {
  FViews->SetFullScreen(Value);
}

void TfrmMain::PlayListPanelHotSpotClick(QObject *Sender) {
  FViews->PlayListPanelHotSpotClick(Sender);
}

void TfrmMain::PlayListPanelMouseDown(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                      int) {
  FViews->PlayListPanelMouseDown(Sender);
}

void TfrmMain::PlayListPanelResize(QObject *Sender) {
  FViews->PlayListPanelResize(Sender);
}

void TfrmMain::flashPlayerMouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  FViews->flashPlayerMouseUp();
}

void TfrmMain::OpenHandedOverMedia(const QString &Media) {
  if (!Media.isEmpty())
    desktop::RunGuarded([&] { OpenMedia(Media, true); });
  if (isMinimized())
    showNormal();
  raise();
  activateWindow();
}

// ---- Playback commands -------------------------------------------------------

void TfrmMain::PlayerCommand(const QString &Label) {
  flashPlayer->TCallLabel(QStringLiteral("Controler"), Label);
}

void TfrmMain::SetPlayerOption(const QString &Item) {
  flashPlayer->SetVariable(QStringLiteral("varValue"), Item);
  flashPlayer->TCallLabel(QStringLiteral("Controler"), QStringLiteral("setparam"));
}

void TfrmMain::actPlayExecute(QObject *) {
  PlayerCommand(QStringLiteral("play"));
}

void TfrmMain::actPauseExecute(QObject *) {
  PlayerCommand(QStringLiteral("pause"));
}

void TfrmMain::actStopExecute(QObject *) {
  PlayerCommand(QStringLiteral("stop"));
  SetPlayState(false);
}

void TfrmMain::actAutoReplayExecute(QObject *) {
  actAutoReplay->SetChecked(!actAutoReplay->Checked());
  // Shown means the loaded look, also while the window itself is not on screen yet.
  if (flashPlayer->isVisibleTo(this))
    SetPlayerOption(actAutoReplay->Checked() ? QStringLiteral("autoRewind*true*b")
                                             : QStringLiteral("autoRewind*false*b"));
}

void TfrmMain::flashPlayerFSCommand(QObject *, const QString &, const QString &args) {
  if (args == QLatin1String("onPlayEnd")) {
    // Played to its end: it starts over next time.
    FPrefs.Positions.Forget(FCurrentMedia);
    AdvanceToNext();
  }
}

void TfrmMain::RememberPosition() {
  if (FCurrentMedia.isEmpty() || !flashPlayer->isMovieLoaded() || !flashPlayer->hasMediaInfo())
    return;
  FPrefs.Positions.Remember(FCurrentMedia, flashPlayer->positionMs(),
                            flashPlayer->mediaInfo().durationMs);
}

void TfrmMain::ResumeIfLeft() {
  const auto at = FPrefs.Positions.ResumeAt(FCurrentMedia, flashPlayer->mediaInfo().durationMs);
  if (!at || !flashPlayer->mediaInfo().seekable)
    return;
  flashPlayer->seek(*at);
  flashPlayer->showOsd(QStringLiteral("Resumed at ") + flash::formatTime(*at));
}

void TfrmMain::AdvanceToNext() {
  FAutoAdvance = true;
  PlayNext();
  FAutoAdvance = false;
}

void TfrmMain::ShowIdleLine(const QString &Line) {
  if (Line == FIdleLine)
    return;
  FIdleLine = Line;
  app::ShowIdleLine(imgBackground, IdlePicture(), Line);
}

void TfrmMain::OpenFailed(const QString &Target, app::TOpenFailure Why, const QString &Detail) {
  ShowIdleLine(app::IdleLine(Target, Why, Detail));
  qCInfo(lcApp).noquote() << "open failed:" << FIdleLine;
  // Later, not from inside this open: a pass of failing rows never nests.
  if (FAdvance.Failed(PlayListPanel->Count()))
    QMetaObject::invokeMethod(
        this, [this] { desktop::RunGuarded([&] { AdvanceToNext(); }); }, Qt::QueuedConnection);
}

void TfrmMain::MediaFailed(const QString &Message) {
  if (!flashPlayer->isVisibleTo(this) || FCurrentMedia.isEmpty())
    return;
  SetPlayState(false);
  OpenFailed(FCurrentMedia,
             IsStreamUrl(FCurrentMedia) ? app::TOpenFailure::Unreadable
                                        : app::TOpenFailure::Undecodable,
             Message);
}

// ---- Playlist ----------------------------------------------------------------

QAction *TfrmMain::PlayListPopItem(int Tag) const {
  for (QAction *a : PlayListPop->actions())
    if (!a->isSeparator() && a->property("Tag").toInt() == Tag)
      return a;
  return nullptr;
}

int TfrmMain::PlayIndex() const {
  return PlayListPanel->Model().Playing();
}

void TfrmMain::AddToPlayList(const QString &FileName, const QString &Path, const QString &Title) {
  const std::vector<lists::TPlayListEntry> entries{{Path, Title}};
  const auto added = lists::AddToPlayListFile(FileName, entries);
  if (added.front())
    PlayListPanel->AppendRows(entries);
  lists::ThrowIfRefused(FileName, entries, added);
}

void TfrmMain::AddFilesToPlayList(const QStringList &Paths) {
  std::vector<lists::TPlayListEntry> entries;
  entries.reserve(size_t(Paths.size()));
  for (const QString &p : Paths)
    entries.push_back({p, lists::PlayListTitle(p)});
  const auto added = lists::AddToPlayListFile(PlayListFile(), entries);
  std::vector<lists::TPlayListEntry> rows;
  for (size_t i = 0; i < entries.size(); ++i)
    if (added[i])
      rows.push_back(entries[i]);
  PlayListPanel->AppendRows(rows);
  // One message names every file the list could not hold; the rest are in.
  lists::ThrowIfRefused(PlayListFile(), entries, added);
}

void TfrmMain::AddFilesThenPlayIfIdle(const QStringList &Paths) {
  // Files the list could not hold are named after the others were added and
  // the last row started, as if those files had not been given.
  std::exception_ptr refused;
  try {
    AddFilesToPlayList(Paths);
  } catch (const EListFileError &e) {
    if (e.Fault() != TListFileFault::Refused)
      throw;
    refused = std::current_exception();
  }
  PlayLastRowIfIdle();
  if (refused)
    std::rethrow_exception(refused);
}

void TfrmMain::PlayLastRowIfIdle() {
  if (flashPlayer->isVisibleTo(this))
    return;
  const int last = Lv->Items().Count() - 1;
  Lv->SetItemIndex(last);
  Lv->Refresh();
  PlayListEntry(last);
}

void TfrmMain::actAddPlayListExecute(QObject *) {
  const QStringList files = desktop::Dialogs().GetOpenFileNames(
      this, QString::fromLatin1(kOpenFileTitle), QString::fromLatin1(kOpenFileFilter));
  if (files.isEmpty())
    return;
  AddFilesThenPlayIfIdle(files);
}

void TfrmMain::DropfilesMessage(const QStringList &Paths) {
  QStringList accepted;
  for (const QString &p : Paths)
    if (lists::IsPlayListDrop(p))
      accepted.append(p);
  if (accepted.isEmpty())
    return;
  AddFilesThenPlayIfIdle(accepted);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event) {
  const QStringList paths = TPlayListPanel::DroppedFiles(event->mimeData());
  event->acceptProposedAction();
  desktop::RunGuarded([&] { DropfilesMessage(paths); });
}

void TfrmMain::PlayListEntry(int Index) {
  if (Index < 0 || Index >= PlayListPanel->Count())
    return;
  FLastPlayIndex = PlayIndex();
  PlayListPanel->SetPlaying(Index);
  const QString target = FPlayList->at(Index);
  OpenMedia(target, !IsStreamUrl(target));
}

void TfrmMain::PlayNext() {
  const int next = PlayListPanel->Model().Next();
  if (next >= 0)
    PlayListEntry(next);
}

void TfrmMain::LoadPlayList() {
  FLastPlayIndex = -1;
  PlayListPanel->SetPlaying(-1);
  const auto entries = lists::LoadPlayListFile(PlayListFile());
  if (entries)
    PlayListPanel->AppendRows(*entries);
}

void TfrmMain::SavePlayList() {
  if (!FPlayListChanged)
    return;
  if (FPlayListUnreadable) {
    qCWarning(lcApp) << "the playlist file could not be read at start; it is left as it is";
    return;
  }
  lists::SavePlayListFile(PlayListFile(), PlayListPanel->Model().Rows());
}

void TfrmMain::ListControlExecute(QObject *Sender) {
  FPlayListChanged = true;
  // The sender is one of the playlist menu's items, or nothing (the action
  // itself) when Open File only wants the new playlist stored.
  const auto *item = qobject_cast<const QAction *>(Sender);
  if (item && item != ListControl)
    PlayListPanel->RunListCommand(item->property("Tag").toInt());
  SavePlayList();
}

void TfrmMain::LvItemDlbClick(QObject *, int Index) {
  PlayListEntry(Index);
}

// ---- Open File and Open URL -------------------------------------------------

void TfrmMain::actOpenFileExecute(QObject *) {
  const QString path = playback::ChooseMediaFile(this, desktop::Dialogs());
  if (path.isEmpty() || !OpenMedia(path, true))
    return;
  FPlayListChanged = true;
  PlayListPanel->ClearRows();
  PlayListPanel->AppendRows({{path, lists::PlayListTitle(path)}});
  PlayListPanel->SetPlaying(0);
  RecordListEntry(HistoryFile(), path);
  ListControlExecute(nullptr);
}

void TfrmMain::actOpenUrlExecute(QObject *) {
  if (const std::optional<QString> url = TfrmInputUrl::Execute(DialogSkin(), this))
    if (OpenMedia(*url, false))
      RecordListEntry(HistoryFile(), *url);
}

// ---- Favorites -------------------------------------------------------------

void TfrmMain::Add2FavoritesExecute(QObject *) {
  if (FCurrentMedia.isEmpty())
    return;
  if (const std::optional<QString> title =
          TfrmAddFavorites::Execute(DialogSkin(), this, FCurrentMedia))
    SaveFavorites(lists::FavoritesFilePath(), FCurrentMedia, *title);
}

void TfrmMain::SaveFavorites(const QString &FileName, const QString &Path, const QString &Title) {
  lists::SaveFavoritesMenu(MenuPop4, FileName, Path, Title, FListClicks);
}

void TfrmMain::FavoriteClickExecute(QObject *Sender) {
  lists::FavoriteClickExecute(
      Sender, [this](const QString &Target, bool IsFile) { OpenMedia(Target, IsFile); });
}

void TfrmMain::LoadFavoritesMenu() {
  lists::LoadFavoritesMenu(MenuPop4, lists::FavoritesFilePath(), FListClicks);
}

void TfrmMain::OrganizeFavoritesExecute(QObject *) {
  if (const auto rows =
          TfrmOrganizeFavorites::Execute(DialogSkin(), this, lists::FavoritesFilePath()))
    lists::RebuildFavoritesMenu(MenuPop4, lists::FavoritesFilePath(), *rows, FListClicks);
}

// ---- History ---------------------------------------------------------------

QAction *TfrmMain::AddListMenuItem(int Index, QMenu *Parent, const QString &Path,
                                   const QString &Title) {
  return lists::AddListMenuItem(Index, Parent, Path, Title, FListClicks);
}

void TfrmMain::LoadHistoryMenu() {
  lists::LoadHistoryMenu(MenuPop1, HistoryFile(), FListClicks);
}

void TfrmMain::RecordListEntry(const QString &FileName, const QString &Path) {
  if (FHistoryUnreadable) {
    qCWarning(lcApp) << "the history file could not be read at start; nothing is recorded";
    return;
  }
  lists::RecordListEntry(MenuPop1, FileName, Path, FListClicks);
}

void TfrmMain::HistoryClickExecute(QObject *Sender) {
  lists::HistoryClickExecute(
      Sender, [this](const QString &Target, bool IsFile) { OpenMedia(Target, IsFile); });
}

void TfrmMain::actClearHistoryExecute(QObject *) {
  lists::actClearHistoryExecute(MenuPop1, HistoryFile());
}

// ---- The desktop ---------------------------------------------------------------

void TfrmMain::actAssociateFlvFileExecute(QObject *) {
  // A write that fails throws before the mark flips.
  shell::SetAssociation(!actAssociateFlvFile->Checked());
  FAssociated = !actAssociateFlvFile->Checked();
  actAssociateFlvFile->SetChecked(FAssociated);
}

void TfrmMain::actAboutExecute(QObject *) {
  shell::actAboutExecute(this);
}

// ---- Media information and snapshots -----------------------------------------

void TfrmMain::actFLVInfoExecute(QObject *) {
  TfrmFlvInfo::ShowFor(this, *FFLVItem);
}

void TfrmMain::ActThumbnailExecute(QObject *) {
  info::ActThumbnailExecute(this, *flashPlayer, *FFLVItem, FCurrentMedia, desktop::Dialogs(),
                            FSnapshot);
}

// ---- Opening media --------------------------------------------------------

void TfrmMain::ResetPlayer() {
  flashPlayer->Stop();
  flashPlayer->setFlashVars(QString());
  flashPlayer->setMovie(QStringLiteral(" "));
}

bool TfrmMain::LoadMovie(const QString &Target, TFLVItem &Item) {
  try {
    flashPlayer->setFlashVars(QString());
    flashPlayer->setMovie(QStringLiteral(" "));
    BuildLoadOptions(*FPlayParam, Target, Item, actAutoReplay->Checked());
    flashPlayer->setFlashVars(FPlayParam->GetFlashVars());
    flashPlayer->setMovie(FMoviePath);
    flashPlayer->Play();
    return true;
  } catch (const std::exception &e) {
    qCWarning(lcApp) << "loading the movie failed:" << e.what();
    return false;
  }
}

bool TfrmMain::OpenMedia(const QString &Target, bool IsFile) {
  FAdvance.Opening(FAutoAdvance);
  RememberPosition();
  ShowIdleLine(QString());
  ResetPlayer();
  SetPlayState(false);
  const bool ok = IsFile ? FFLVItem->LoadFromFile(desktop::PathToBytes(Target).toStdString())
                         : FFLVItem->AssignUrl(Target.toStdString());
  if (!ok) {
    OpenFailed(Target, app::LocalFailure(Target));
    return false;
  }
  SetPlayState(true);
  const bool result = LoadMovie(Target, *FFLVItem);
  if (result) {
    flashPlayer->CreateWnd();
    FCurrentMedia = Target;
    setWindowTitle(app::WindowTitle(Target, desktop::ApplicationTitle()));
  }
  return result;
}

void TfrmMain::SetPlayState(bool Loaded) {
  actFLVInfo->setEnabled(Loaded && !FFLVItem->IsUrl && actFLVInfo->HasHandler());
  for (TAction *a : {actFixSize, actFullScreen, actOriginal, actDouble, actPlay, actPause, actStop,
                     Add2Favorites, ActThumbnail})
    a->setEnabled(Loaded && a->HasHandler());
  imgBackground->setVisible(!Loaded);
  flashPlayer->setVisible(Loaded);
  if (!Loaded)
    setWindowTitle(desktop::ApplicationTitle());
}
