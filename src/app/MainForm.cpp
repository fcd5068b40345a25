#include "MainForm.h"

#include "About.h"
#include "AddFavoritesDialog.h"
#include "AppLog.h"
#include "AppPaths.h"
#include "ArchiveTools.h"
#include "AtomicFile.h"
#include "Favorites.h"
#include "FileAssociation.h"
#include "FlvInfo.h"
#include "History.h"
#include "ImageButton.h"
#include "ImagePanel.h"
#include "KeyboardShortcuts.h"
#include "ListBox.h"
#include "ListFileIO.h"
#include "MediaItem.h"
#include "MediaLoad.h"
#include "Mpris.h"
#include "OpenDialogs.h"
#include "OpenFlow.h"
#include "OrganizeFavoritesDialog.h"
#include "PlayListController.h"
#include "PlayListFile.h"
#include "PlayListPanel.h"
#include "PlayerControlHost.h"
#include "PlayerKeys.h"
#include "SettingsFile.h"
#include "SkinDialog.h"
#include "SkinFrame.h"
#include "SkinMenuBar.h"
#include "SkinStore.h"
#include "UiConstants.h"
#include "UserDialogs.h"
#include "ViewModes.h"
#include "WebPages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// With no picture to wait for, the media-player interface is registered this
// long after the start.
constexpr int kMprisLateStartMs = 500;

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
  // Before the menus: an item of its own is enabled only when what it runs has a handler.
  BindHandlers();
  CreateComponents();
  app::BuildMainMenus(this, *this, *this);
  CreateSkin();
  CreateViewModes();
  PlayListPanel->SetPopupMenu(PlayListPop);
  flashPlayer->setPopupMenu(ControlPop);
  FPlayerKeys = new app::TPlayerKeys(this, flashPlayer, PlayListPanel, this);
  FPlayerKeys->OnPlayListPlay = [this] {
    desktop::RunGuarded([&] { LvItemDlbClick(PlayListPanel->Lv, PlayListPanel->Lv->ItemIndex()); });
  };
  FPlayerKeys->OnPlayListDelete = [this] {
    PlayListPanel->UpdateMenuState();
    if (QAction *del = PlayListPanel->PopupItem(app::kListDelete); del && del->isEnabled())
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
  mpris.CurrentMedia = [this] { return CurrentMedia(); };
  FMpris = new app::TMpris(flashPlayer, std::move(mpris), this);
}

TfrmMain::~TfrmMain() {
  if (!FDestroyed)
    SFormDistoryExecute(this);
  lists::SetListNotice({});
  // The units go before the children that call them: nothing a child does
  // while it is taken down may reach them.
  PlayListPanel->OnHotSpotClick = nullptr;
  PlayListPanel->OnMouseDown = nullptr;
  PlayListPanel->OnResize = nullptr;
  PlayListPanel->OnItemDlbClick = nullptr;
  flashPlayer->disconnect(this);
  flashPlayer->engine().disconnect(this);
  flashPlayer->engine().disconnect(FOpener);
}

void TfrmMain::BindHandlers() {
  const auto bind = [](TAction *a, auto handler) { a->SetOnExecute(handler); };
  // The window's own.
  bind(SFormCreate, [this](QObject *s) { SFormCreateExecute(s); });
  bind(SFormDistory, [this](QObject *s) { SFormDistoryExecute(s); });
  bind(ConfigLoad, [this](QObject *s) { ConfigLoadExecute(s); });
  bind(ConfigSave, [this](QObject *s) { ConfigSaveExecute(s); });
  bind(actExit, [this](QObject *) { close(); });
  bind(actOpenFile, [this](QObject *s) { actOpenFileExecute(s); });
  bind(actOpenUrl, [this](QObject *s) { actOpenUrlExecute(s); });
  bind(Add2Favorites, [this](QObject *s) { Add2FavoritesExecute(s); });
  bind(OrganizeFavorites, [this](QObject *s) { OrganizeFavoritesExecute(s); });
  bind(actAssociateFlvFile, [this](QObject *s) { actAssociateFlvFileExecute(s); });

  // The open flow and the Run commands.
  bind(actPlay, [this](QObject *s) { FOpener->actPlayExecute(s); });
  bind(actPause, [this](QObject *s) { FOpener->actPauseExecute(s); });
  bind(actStop, [this](QObject *s) { FOpener->actStopExecute(s); });
  bind(actAutoReplay, [this](QObject *s) { FOpener->actAutoReplayExecute(s); });

  // The playlist.
  bind(actAddPlayList, [this](QObject *s) { FPlayListGlue->actAddPlayListExecute(s); });
  bind(ListControl, [this](QObject *s) { FPlayListGlue->ListControlExecute(s); });

  // The view modes.
  bind(actPlayList, [this](QObject *s) { FViews->actPlayListExecute(s); });
  bind(actAlignTop, [this](QObject *s) { FViews->actAlignTopExecute(s); });
  for (TAction *view : {actFixSize, actOriginal, actDouble, actFullScreen})
    bind(view, [this](QObject *s) { FViews->ViewSizeControlExecute(s); });

  // The lists' menus.
  const auto open = [this](const QString &Target, bool IsFile) { OpenMedia(Target, IsFile); };
  bind(HistoryClick, [open](QObject *s) { lists::HistoryClickExecute(s, open); });
  bind(FavoriteClick, [open](QObject *s) { lists::FavoriteClickExecute(s, open); });
  bind(actClearHistory, [this](QObject *) {
    // A history that failed to load is kept aside, not deleted.
    lists::SetUnloadedListAside(HistoryFile(), FHistoryUnreadable);
    lists::actClearHistoryExecute(MenuPop1, HistoryFile());
    FHistoryUnreadable = false;
  });
  bind(actKeyboardShortcuts,
       [this](QObject *) { TfrmKeyboardShortcuts::Execute(DialogSkin(), this); });
  FListClicks = {[this](QObject *s) { HistoryClick->Execute(s); },
                 [this](QObject *s) { FavoriteClick->Execute(s); }};

  // The archive commands: from the playlist's menu on its chosen rows, from
  // the File menu on files asked for (a repair: the local file playing).
  const auto fromPlayList = [this](QObject *s) {
    const auto *item = qobject_cast<const QAction *>(s);
    return item && PlayListPanel->PopupItem(item->property("Tag").toInt()) == item;
  };
  bind(actConvertMp4, [this, fromPlayList](QObject *s) {
    FArchive->ConvertToMp4(fromPlayList(s) ? PlayListPanel->ChosenPaths() : QStringList());
  });
  bind(actSaveRepaired, [this, fromPlayList](QObject *s) {
    const QString media = CurrentMedia();
    FArchive->SaveRepairedCopy(fromPlayList(s)      ? PlayListPanel->ChosenPaths().value(0)
                               : IsStreamUrl(media) ? QString()
                                                    : media);
  });

  // Media information and snapshots.
  bind(actFLVInfo, [this](QObject *) { TfrmFlvInfo::ShowFor(this, FLVItem()); });
  bind(ActThumbnail, [this](QObject *) {
    info::ActThumbnailExecute(this, *flashPlayer, FLVItem(), CurrentMedia(), desktop::Dialogs(),
                              FSnapshot);
  });

  // The frame, the menu bar, the window menu and Help.
  bind(SFormPaint, [this](QObject *s) { FFrame->SFormPaintExecute(s); });
  bind(SFormMin, [this](QObject *s) { FFrame->SFormMinExecute(s); });
  bind(MenuClick, [this](QObject *s) { FMenuBar->MenuClickExecute(s); });
  for (TAction *key : {MFile, MView, MControl, MFavourites, MHelp, MenuClickAction})
    bind(key, [this](QObject *s) { FMenuBar->MenuClickActionExecute(s); });
  bind(SysMenuEx, [this](QObject *s) { FWindowMenu->SysMenuExExecute(s); });
  bind(XPMenuPop, [](QObject *s) { app::XPMenuPopExecute(s); });
  bind(actContent, [this](QObject *) { app::actContentExecute(this); });
  bind(actSupportedForum, [this](QObject *) { app::actSupportedForumExecute(this); });
  bind(actAbout, [this](QObject *) { shell::actAboutExecute(this); });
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
  imgBackground->setImgCenter(true);
  // A click on the idle picture takes the keys from the playlist, as one on
  // the player does.
  imgBackground->setFocusPolicy(Qt::ClickFocus);
  imgBackground->Loaded();
  area->addWidget(imgBackground, 0, 0);
  flashPlayer = new TShockwaveFlashEx(MainPanel);
  flashPlayer->setObjectName(QStringLiteral("flashPlayer"));
  flashPlayer->hide();
  area->addWidget(flashPlayer, 0, 0);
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
  PlayListPanel->OnItemDlbClick = [this](int index) { LvItemDlbClick(PlayListPanel->Lv, index); };

  app::TPlayListController::TParts glue;
  glue.Window = this;
  glue.Panel = PlayListPanel;
  glue.ListControl = ListControl;
  glue.OpenMedia = [this](const QString &Target, bool IsFile) { return OpenMedia(Target, IsFile); };
  glue.PlayerShown = [this] { return flashPlayer->isVisibleTo(this); };
  FPlayListGlue = std::make_unique<app::TPlayListController>(glue);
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

  FMenuBar = new app::TSkinMenuBar(this, {MenuPop1, MenuPop2, MenuPop3, MenuPop4, MenuPop5});
  static_cast<QBoxLayout *>(layout())->insertWidget(0, FMenuBar->MenuPanel);
  FFrame->AdjustClientRect();
  for (ov::TSinImgBtn *toggle : {FMenuBar->PLLeft, FMenuBar->PLRight})
    toggle->OnClick = [this](QObject *s) { actPlayList->Execute(s); };

  FWindowMenu = new app::TWindowMenu(this, Restor1, MaximizeX1);
  app::StyleMenus({MenuPop1, MenuPop2, MenuPop3, MenuPop4, MenuPop5, ControlPop, PlayListPop});
  // File and Favorites gain entries at run time; they are styled again as
  // they drop.
  for (QMenu *m : {MenuPop1, MenuPop4})
    connect(m, &QMenu::aboutToShow, this, [this, m] { XPMenuPop->Execute(m); });
  // After a command from the window's menus the keys belong to the picture
  // again; the playlist's own menu leaves them in the playlist.
  for (QMenu *m : {MenuPop1, MenuPop2, MenuPop3, MenuPop4, MenuPop5, ControlPop})
    connect(
        m, &QMenu::triggered, this, [this] { FOpener->FocusPicture(); }, Qt::QueuedConnection);
  FDialogSkin = ov::NewDefaultSkinDialog(this);
  FArchive = new app::TArchiveTools(this, FDialogSkin);
}

void TfrmMain::CreateOpenFlow() {
  app::TOpenFlow::TParts flow;
  flow.Window = this;
  flow.Player = flashPlayer;
  flow.Background = imgBackground;
  flow.actAutoReplay = actAutoReplay;
  flow.actFLVInfo = actFLVInfo;
  flow.MediaCommands = {actFixSize, actFullScreen, actOriginal,   actDouble,   actPlay,
                        actPause,   actStop,       Add2Favorites, ActThumbnail};
  flow.Positions = &FPrefs.Positions;
  flow.MoviePath = ExecutableDirectory() + QStringLiteral("ControlBar.swf");
  app::TPlayListController *glue = FPlayListGlue.get();
  flow.OnOpening = [glue](const QString &Target) { glue->MediaOpening(Target); };
  flow.PlayNext = [glue] { glue->PlayNext(); };
  flow.FromPlayList = [glue] { return glue->FromPlayList(); };
  flow.PlayListRows = [this] { return PlayListPanel->Count(); };
  FOpener = new app::TOpenFlow(flow);
}

bool TfrmMain::CreationStep(const std::function<void()> &Step) {
  return desktop::RunGuarded(Step);
}

void TfrmMain::SFormCreateExecute(QObject *) {
  setAcceptDrops(true);
  // The movie's path, the media record and the options builder.
  CreateOpenFlow();
  // What a list file's trouble leaves to say once (a file kept aside, a
  // read-only one kept as it is) is said in a message box.
  lists::SetListNotice([this](const QString &Text) { SayNotice(Text); });
  // Temporaries that a killed earlier run left beside the files this one owns.
  desktop::RemoveStaleTemporaries(
      DataDirectory(),
      {QString::fromLatin1(lists::kHistoryFileName), QString::fromLatin1(lists::kFavoritesFileName),
       QString::fromLatin1(lists::kPlayListFileName), QString::fromLatin1(kSettingsFileName),
       QString::fromLatin1(app::kPreferencesFileName)});
  shell::RemoveStaleTemporaries();
  QString prefsNotice;
  FPrefs = app::ReadPreferences(PreferencesFile(), &prefsNotice);
  if (!prefsNotice.isEmpty())
    SayNotice(prefsNotice);
  flashPlayer->setSoundLevel(FPrefs.Volume, FPrefs.Muted);
  desktop::SetDialogFolder(FPrefs.LastFolder);
  CreationStep([this] {
    FAssociated = shell::IsAssociated();
    actAssociateFlvFile->SetChecked(FAssociated);
  });
  // The keys start on the picture, whatever the playlist holds.
  FOpener->FocusPicture();
  if (!FCommandLineMedia.isEmpty())
    FOpener->OpenGivenMedia(FCommandLineMedia);
  else
    SetPlayState(false);
  // A list file that cannot be read is reported and the other steps still
  // run; it is then left alone for the rest of the run.
  FHistoryUnreadable =
      !CreationStep([this] { lists::LoadHistoryMenu(MenuPop1, HistoryFile(), FListClicks); });
  CreationStep(
      [this] { lists::LoadFavoritesMenu(MenuPop4, lists::FavoritesFilePath(), FListClicks); });
  FPlayListGlue->SetUnreadable(!CreationStep([this] { FPlayListGlue->LoadPlayList(); }));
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
  FOpener->RememberPosition();
  FPrefs.Volume = flashPlayer->volume();
  FPrefs.Muted = flashPlayer->muted();
  FPrefs.LastFolder = desktop::DialogFolder();
  if (const desktop::TReplaceResult saved = app::WritePreferences(PreferencesFile(), FPrefs);
      !saved)
    SayNotice(saved.Message(PreferencesFile()));
  // A settings file that cannot be written is reported and ends shutdown here.
  bool saved = false;
  desktop::RunGuarded([&] {
    ConfigSaveExecute(this);
    saved = true;
  });
  if (!saved)
    return;
  desktop::RunGuarded([&] { FPlayListGlue->SavePlayList(); });
}

void TfrmMain::SayNotice(const QString &Text) {
  desktop::Dialogs().ShowMessage(this, desktop::MessageIcon::Warning, desktop::ApplicationTitle(),
                                 Text);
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

int TfrmMain::WmNCHitTest(QPoint WindowPos) const {
  return FFrame->WmNCHitTest(WindowPos);
}

// ---- View modes and the layout -------------------------------------------------

void TfrmMain::CreateViewModes() {
  app::TWindowSteps::TParts steps;
  steps.Window = this;
  steps.Player = flashPlayer;
  steps.MenuBar = FMenuBar->MenuPanel;
  steps.SetPlayerOption = [this](const QString &Item) { FOpener->SetPlayerOption(Item); };
  steps.Stor = FStor;
  steps.Chrome = {FFrame->SinMin, FFrame->SinMax, FFrame->SinClose, FFrame->SinLogo};
  FWindowSteps = std::make_unique<app::TWindowSteps>(steps);

  app::TViewModes::TParts parts;
  parts.Window = FWindowSteps.get();
  parts.actFullScreen = actFullScreen;
  parts.actPlayList = actPlayList;
  parts.actAlignTop = actAlignTop;
  parts.PlayListPanel = PlayListPanel;
  parts.PLLeft = FMenuBar->PLLeft;
  parts.PLRight = FMenuBar->PLRight;
  parts.FullScreen = &FFullScreen;
  parts.LastClickTick = &FLastClickTick;
  parts.VideoSize = [this] { return QSize(FLVItem().Info.Width, FLVItem().Info.Height); };
  FViews = std::make_unique<app::TViewModes>(parts);
  FViews->InstallKeys(this);
  FViews->FollowPanelEdge();

  app::TViewModes *views = FViews.get();
  PlayListPanel->OnHotSpotClick = [views](QObject *s) {
    desktop::RunGuarded([&] { views->PlayListPanelHotSpotClick(s); });
  };
  PlayListPanel->OnMouseDown = [views](QObject *s, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    desktop::RunGuarded([&] { views->PlayListPanelMouseDown(s); });
  };
  PlayListPanel->OnResize = [views](QObject *s) {
    desktop::RunGuarded([&] { views->PlayListPanelResize(s); });
  };
  connect(flashPlayer, &TShockwaveFlashEx::OnMouseUp, this,
          [views](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            desktop::RunGuarded([&] { views->flashPlayerMouseUp(); });
          });
}

void TfrmMain::OpenHandedOverMedia(const QString &Media) {
  if (!Media.isEmpty())
    desktop::RunGuarded([&] { FOpener->OpenGivenMedia(Media); });
  if (isMinimized())
    showNormal();
  raise();
  activateWindow();
}

// ---- Opening media and the end of it -------------------------------------------

bool TfrmMain::OpenMedia(const QString &Target, bool IsFile) {
  return FOpener->OpenMedia(Target, IsFile);
}

void TfrmMain::SetPlayState(bool Loaded) {
  FOpener->SetPlayState(Loaded);
}

void TfrmMain::flashPlayerFSCommand(QObject *ASender, const QString &command, const QString &args) {
  FOpener->flashPlayerFSCommand(ASender, command, args);
}

const QString &TfrmMain::CurrentMedia() const {
  return FOpener->CurrentMedia();
}

const QString &TfrmMain::MoviePath() const {
  return FOpener->MoviePath();
}

TFLVItem &TfrmMain::FLVItem() const {
  return FOpener->FLVItem();
}

const QString &TfrmMain::IdleLine() const {
  return FOpener->IdleLine();
}

// ---- Playlist ----------------------------------------------------------------

int TfrmMain::PlayIndex() const {
  return FPlayListGlue->PlayIndex();
}

int TfrmMain::LastPlayIndex() const {
  return FPlayListGlue->LastPlayIndex();
}

const app::TPlayListPaths &TfrmMain::PlayList() const {
  return FPlayListGlue->PlayList();
}

bool TfrmMain::PlayListChanged() const {
  return FPlayListGlue->PlayListChanged();
}

void TfrmMain::DropfilesMessage(const QStringList &Paths) {
  // The keys go back to the picture, also when nothing of the drop was taken.
  FOpener->FocusPicture();
  FPlayListGlue->DropfilesMessage(Paths);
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
  FPlayListGlue->PlayListEntry(Index);
}

void TfrmMain::PlayNext() {
  FPlayListGlue->PlayNext();
}

void TfrmMain::ListControlExecute(QObject *Sender) {
  FPlayListGlue->ListControlExecute(Sender);
}

void TfrmMain::LvItemDlbClick(QObject *Sender, int Index) {
  FPlayListGlue->LvItemDlbClick(Sender, Index);
}

// ---- Open File and Open URL -------------------------------------------------

void TfrmMain::actOpenFileExecute(QObject *) {
  const QString path = playback::ChooseMediaFile(this, desktop::Dialogs());
  if (path.isEmpty() || !OpenMedia(path, true))
    return;
  FPlayListGlue->OpenedAlone(path);
  RecordListEntry(HistoryFile(), path);
  ListControlExecute(nullptr);
}

void TfrmMain::actOpenUrlExecute(QObject *) {
  if (const std::optional<QString> url = TfrmInputUrl::Execute(DialogSkin(), this))
    if (OpenMedia(*url, false))
      RecordListEntry(HistoryFile(), *url);
}

// ---- Favorites and history -------------------------------------------------------

void TfrmMain::Add2FavoritesExecute(QObject *) {
  const QString media = CurrentMedia();
  if (media.isEmpty())
    return;
  if (const std::optional<QString> title = TfrmAddFavorites::Execute(DialogSkin(), this, media))
    lists::SaveFavoritesMenu(MenuPop4, lists::FavoritesFilePath(), media, *title, FListClicks);
}

void TfrmMain::OrganizeFavoritesExecute(QObject *) {
  if (const auto rows =
          TfrmOrganizeFavorites::Execute(DialogSkin(), this, lists::FavoritesFilePath()))
    lists::RebuildFavoritesMenu(MenuPop4, lists::FavoritesFilePath(), *rows, FListClicks);
}

void TfrmMain::RecordListEntry(const QString &FileName, const QString &Path) {
  if (!lists::SetUnloadedListAside(FileName, FHistoryUnreadable)) {
    qCWarning(lcApp) << "the history file could not be read at start; nothing is recorded";
    return;
  }
  lists::RecordListEntry(MenuPop1, FileName, Path, FListClicks);
}

// ---- The desktop ---------------------------------------------------------------

void TfrmMain::actAssociateFlvFileExecute(QObject *) {
  // A write that fails throws before the mark flips.
  shell::SetAssociation(!actAssociateFlvFile->Checked());
  FAssociated = !actAssociateFlvFile->Checked();
  actAssociateFlvFile->SetChecked(FAssociated);
}
