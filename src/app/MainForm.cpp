#include "MainForm.h"

#include "AppPaths.h"
#include "FLVLib.h"
#include "History.h"
#include "SettingsFile.h"
#include "ShockwaveEx.h"
#include "SinImagePaint.h"
#include "UserDialogs.h"
#include "uIListControl.h"
#include "uMediaLoad.h"
#include "uPlayList.h"
#include "uPlayParam.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>

namespace {

constexpr int kPlayListDesignWidth = 136;
constexpr int kWindowWidth = 565;
constexpr int kWindowHeight = 423;

// System commands the window menu sends.
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_MAXIMIZE = 0xF030;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;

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
  g.setColorAt(0, QColor(0x5c, 0xa8, 0xf0));
  g.setColorAt(1, QColor(0x1f, 0x5f, 0xb0));
  p.setPen(QPen(QColor(0x9c, 0xcc, 0xff), 2));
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
  p.setPen(QColor(0xe8, 0xf0, 0xfa));
  p.drawText(QRectF(84, 18, 216, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Orlan View"));
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(0x8a, 0x9b, 0xb0));
  p.drawText(QRectF(86, 56, 214, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Flash Video player"));
  return img;
}

} // namespace

TfrmMain::TfrmMain(const QString &commandLineMedia, QWidget *parent)
    : QWidget(parent), FCommandLineMedia(commandLineMedia) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(desktop::ApplicationTitle());
  resize(kWindowWidth, kWindowHeight);
  if (const QScreen *screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  CreateActions();
  CreateComponents();
  CreateMenus();
  SFormCreate->Execute(this);
}

TfrmMain::~TfrmMain() {
  if (!FDestroyed)
    SFormDistoryExecute(this);
}

TAction *TfrmMain::NewAction(const char *name, const char *caption, const char *category,
                             const QKeySequence &shortcut, int tag, int group, bool checked) {
  auto *a = new TAction(QString::fromLatin1(name), QString::fromUtf8(caption),
                        QString::fromLatin1(category), shortcut, tag, group, checked, this);
  atlMain.Add(a);
  // Every action lives on the window so its shortcut works anywhere in it.
  addAction(a);
  return a;
}

void TfrmMain::CreateActions() {
  using K = QKeySequence;
  actOpenFile = NewAction("actOpenFile", "&Open File", "File", K(Qt::CTRL | Qt::Key_O));
  actOpenUrl = NewAction("actOpenUrl", "Open &URL", "File", K(Qt::CTRL | Qt::Key_U));
  actExit = NewAction("actExit", "E&xit", "File", K(Qt::ALT | Qt::Key_X));
  actFLVInfo = NewAction("actFLVInfo", "FLV &Info...", "View");
  actOriginal =
      NewAction("actOriginal", "Ori&ginal Size (100%)", "View", K(Qt::CTRL | Qt::Key_G), 2, 5);
  actDouble = NewAction("actDouble", "&Double Size (200%)", "View", K(Qt::CTRL | Qt::Key_D), 3, 5);
  actFixSize = NewAction("actFixSize", "Fixed Size", "View", K(Qt::CTRL | Qt::Key_I), 1, 5);
  actFullScreen =
      NewAction("actFullScreen", "Full Screen", "View", K(Qt::ALT | Qt::Key_Return), 4, 5);
  actAbout = NewAction("actAbout", "&About", "Help");
  actAlignTop = NewAction("actAlignTop", "&Always on top", "View", K(Qt::CTRL | Qt::Key_T));
  actUpdate = NewAction("actUpdate", "&Update", "Help");
  actSupportedForum = NewAction("actSupportedForum", "&Support", "Help");
  actPlay = NewAction("actPlay", "&Play", "Run", K(Qt::CTRL | Qt::Key_P));
  actStop = NewAction("actStop", "&Stop", "Run", K(Qt::CTRL | Qt::Key_S));
  actPause = NewAction("actPause", "Paus&e", "Run", K(Qt::CTRL | Qt::Key_E));
  actAssociateFlvFile = NewAction("actAssociateFlvFile", "A&ssociate .flv Files", "File");
  actContent = NewAction("actContent", "&Content", "Help", K(Qt::Key_F1));
  actAutoReplay = NewAction("actAutoReplay", "Auto &Replay", "Run", K(Qt::CTRL | Qt::Key_R));
  Add2Favorites =
      NewAction("Add2Favorites", "&Add to Favorites", "Favorites", K(Qt::CTRL | Qt::Key_W));
  OrganizeFavorites =
      NewAction("OrganizeFavorites", "&Organize Favorites", "Favorites", K(Qt::CTRL | Qt::Key_N));
  ActThumbnail = NewAction("ActThumbnail", "Thu&mbnail", "Run", K(Qt::CTRL | Qt::Key_M));
  actAddPlayList =
      NewAction("actAddPlayList", "Add Files to Pla&ylist", "View", K(Qt::CTRL | Qt::Key_Y));
  MenuClick = NewAction("MenuClick", "MenuClick", "");
  SFormCreate = NewAction("SFormCreate", "SFormCreate", "");
  SFormShow = NewAction("SFormShow", "SFormShow", "");
  SFormDistory = NewAction("SFormDistory", "SFormDistory", "");
  SFormReSize = NewAction("SFormReSize", "SFormReSize", "");
  SFormPaint = NewAction("SFormPaint", "SFormPaint", "");
  ReSetSinImage = NewAction("ReSetSinImage", "ReSetSinImage", "");
  ClearImgState = NewAction("ClearImgState", "ClearImgState", "");
  SFormMin = NewAction("SFormMin", "SFormMin", "");
  ViewSizeControl = NewAction("ViewSizeControl", "ViewSizeControl", "");
  SFormDoubleClick = NewAction("SFormDoubleClick", "SFormDoubleClick", "");
  HistoryClick = NewAction("HistoryClick", "HistoryClick", "");
  FavoriteClick = NewAction("FavoriteClick", "FavoriteClick", "");
  actPlayList =
      NewAction("actPlayList", "Display Play&list", "View", K(Qt::CTRL | Qt::Key_L), 0, 0, true);
  XPMenuPop = NewAction("XPMenuPop", "XPMenuPop", "");
  ListControl = NewAction("ListControl", "ListControl", "");
  ConfigSave = NewAction("ConfigSave", "ConfigSave", "");
  ConfigLoad = NewAction("ConfigLoad", "ConfigLoad", "");
  MFile = NewAction("MFile", "MFile", "", K(Qt::ALT | Qt::Key_F));
  MView = NewAction("MView", "MView", "", K(Qt::ALT | Qt::Key_V), 1);
  MControl = NewAction("MControl", "MControl", "", K(Qt::ALT | Qt::Key_C), 2);
  MFavourites = NewAction("MFavourites", "MFavourites", "", K(Qt::ALT | Qt::Key_A), 3);
  MHelp = NewAction("MHelp", "MHelp", "", K(Qt::ALT | Qt::Key_H), 4);
  MenuClickAction = NewAction("MenuClickAction", "MenuClickAction", "");
  actClearHistory = NewAction("actClearHistory", "Clear &History", "File", K(Qt::CTRL | Qt::Key_H));
  SysMenuEx = NewAction("SysMenuEx", "SysMenuEx", "");

  // The toggles show their mark even while unchecked.
  for (TAction *toggle : {actPlayList, actAutoReplay, actAlignTop, actAssociateFlvFile})
    toggle->SetChecked(toggle->Checked());

  SFormCreate->SetOnExecute([this](QObject *s) { SFormCreateExecute(s); });
  SFormDistory->SetOnExecute([this](QObject *s) { SFormDistoryExecute(s); });
  ConfigLoad->SetOnExecute([this](QObject *s) { ConfigLoadExecute(s); });
  ConfigSave->SetOnExecute([this](QObject *s) { ConfigSaveExecute(s); });
  actExit->SetOnExecute([this](QObject *s) { actExitExecute(s); });
  actPlayList->SetOnExecute([this](QObject *s) { actPlayListExecute(s); });
  actAlignTop->SetOnExecute([this](QObject *s) { actAlignTopExecute(s); });
  actPlay->SetOnExecute([this](QObject *s) { actPlayExecute(s); });
  actPause->SetOnExecute([this](QObject *s) { actPauseExecute(s); });
  actStop->SetOnExecute([this](QObject *s) { actStopExecute(s); });
  actAutoReplay->SetOnExecute([this](QObject *s) { actAutoReplayExecute(s); });
  actAddPlayList->SetOnExecute([this](QObject *s) { actAddPlayListExecute(s); });
  ListControl->SetOnExecute([this](QObject *s) { ListControlExecute(s); });
  HistoryClick->SetOnExecute([this](QObject *s) { HistoryClickExecute(s); });
  actClearHistory->SetOnExecute([this](QObject *s) { actClearHistoryExecute(s); });
  FListClicks = {[this](QObject *s) { HistoryClick->Execute(s); },
                 [this](QObject *s) { FavoriteClick->Execute(s); }};
}

void TfrmMain::CreateMenus() {
  const auto menu = [this](const char *name) {
    auto *m = new QMenu(this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  const auto separator = [](QMenu *m, const char *name) {
    QAction *s = m->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    return s;
  };

  MenuPop1 = menu("MenuPop1");
  MenuPop1->addAction(actOpenFile);
  MenuPop1->addAction(actOpenUrl);
  N1 = separator(MenuPop1, "N1");
  MenuPop1->addAction(actClearHistory);
  Clear1 = actClearHistory;
  MenuPop1->addAction(actExit);

  MenuPop2 = menu("MenuPop2");
  MenuPop2->addAction(actFLVInfo);
  separator(MenuPop2, "N2");
  MenuPop2->addAction(actAddPlayList);
  MenuPop2->addAction(actPlayList);
  separator(MenuPop2, "N3");
  MenuPop2->addActions({actOriginal, actDouble, actFixSize, actFullScreen});
  separator(MenuPop2, "N7");
  MenuPop2->addAction(actAlignTop);
  MenuPop2->addAction(actAssociateFlvFile);

  MenuPop3 = menu("MenuPop3");
  MenuPop3->addActions({actPlay, actPause, actStop});
  separator(MenuPop3, "N6");
  MenuPop3->addAction(ActThumbnail);
  MenuPop3->addAction(actAutoReplay);

  MenuPop4 = menu("MenuPop4");
  MenuPop4->addAction(Add2Favorites);
  MenuPop4->addAction(OrganizeFavorites);
  separator(MenuPop4, "MenuItem3");

  MenuPop5 = menu("MenuPop5");
  MenuPop5->addActions({actContent, actUpdate, actSupportedForum, actAbout});

  ControlPop = menu("ControlPop");
  ControlPop->addActions({actFullScreen, actOriginal, actDouble, actFixSize});
  separator(ControlPop, "N5");
  ControlPop->addAction(actAlignTop);
  separator(ControlPop, "N4");
  ControlPop->addActions({actOpenFile, actOpenUrl, actPlayList});

  // The playlist's menu: its own items, each carrying the tag its handler reads.
  PlayListPop = menu("PlayListPop");
  const auto listItem = [this](const char *name, const char *caption, const QKeySequence &key,
                               int tag) {
    auto *a = new QAction(QString::fromLatin1(caption), PlayListPop);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setProperty("Tag", tag);
    PlayListPop->addAction(a);
    return a;
  };
  QAction *lstAddPlayList = listItem("lstAddPlayList", "Add", actAddPlayList->shortcut(), 4);
  lstAddPlayList->setEnabled(actAddPlayList->isEnabled());
  connect(actAddPlayList, &QAction::changed, lstAddPlayList,
          [this, lstAddPlayList] { lstAddPlayList->setEnabled(actAddPlayList->isEnabled()); });
  connect(lstAddPlayList, &QAction::triggered, actAddPlayList,
          [this] { actAddPlayList->Execute(); });
  separator(PlayListPop, "MenuItem1");
  const auto listCommand = [this](QAction *a) {
    connect(a, &QAction::triggered, ListControl, [this, a] { ListControl->Execute(a); });
  };
  listCommand(listItem("lstDelete", "Delete", QKeySequence(Qt::CTRL | Qt::Key_D), 3));
  listCommand(listItem("lstClear", "Clear", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), 0));
  separator(PlayListPop, "MenuItem2");
  listCommand(listItem("lstMoveUp", "Move Up", QKeySequence(Qt::CTRL | Qt::Key_Up), 1));
  listCommand(listItem("lstMoveDown", "Move Down", QKeySequence(Qt::CTRL | Qt::Key_Down), 2));
  // The menu's keys act only while the playlist has the focus, and there
  // they win over the window's (Ctrl+D deletes rows instead of doubling the
  // view): eventFilter claims them before the window's shortcuts see them.
  for (QAction *a : PlayListPop->actions())
    a->setShortcutContext(Qt::WidgetShortcut);
  Lv->installEventFilter(this);
  Lv->SetPopupMenu(PlayListPop);

  // The window menu: each item's tag is the system command it sends.
  SysPop = menu("SysPop");
  const auto sysItem = [this](const char *name, const char *caption, int command, bool enabled) {
    auto *a = SysPop->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("Tag", command);
    a->setEnabled(enabled && SysMenuEx->HasHandler());
    return a;
  };
  Restor1 = sysItem("Restor1", "Restor(&R)", SC_RESTORE, false);
  MinimizeN1 = sysItem("MinimizeN1", "Minimize(&N)", SC_MINIMIZE, true);
  MaximizeX1 = sysItem("MaximizeX1", "Maximize(&X)", SC_MAXIMIZE, true);
  separator(SysPop, "N8");
  CloseC1 = sysItem("CloseC1", "Close(&C)", SC_CLOSE, true);

  flashPlayer->setPopupMenu(ControlPop);
}

void TfrmMain::CreateComponents() {
  auto *outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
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
  // Queued: the next media is opened after the control has finished raising
  // the event, so it is never reloaded from inside its own signal.
  connect(
      flashPlayer, &TShockwaveFlash::OnFSCommand, this,
      [this](const QString &command, const QString &args) {
        desktop::RunGuarded([&] { flashPlayerFSCommand(flashPlayer, command, args); });
      },
      Qt::QueuedConnection);

  PlayListPanel = new QWidget(MainFace);
  PlayListPanel->setObjectName(QStringLiteral("PlayListPanel"));
  PlayListPanel->setFixedWidth(kPlayListDesignWidth);
  PlayListPanel->setAutoFillBackground(true);
  QPalette dark = PlayListPanel->palette();
  dark.setColor(QPalette::Window, QColor(64, 64, 64));
  PlayListPanel->setPalette(dark);
  face->addWidget(PlayListPanel);
  auto *listLayout = new QHBoxLayout(PlayListPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  Lv = new ov::TIListBox(PlayListPanel);
  Lv->setObjectName(QStringLiteral("Lv"));
  Lv->SetGUIStyle(ov::lcgLowered);
  Lv->SetMultiSelect(true);
  Lv->SetAutoItemHeight(false);
  Lv->SetItemHeight(20);
  Lv->SetOwnerDraw(false);
  Lv->SetColor(4210752);
  Lv->OnItemDlbClick = [this](QObject *s, int index) {
    desktop::RunGuarded([&] { LvItemDlbClick(s, index); });
  };
  listLayout->addWidget(Lv);
}

void TfrmMain::SFormCreateExecute(QObject *) {
  FPlayList = std::make_unique<QStringList>();
  // The skinned frame, the association state and the favorites join these
  // steps with their own modules.
  setAcceptDrops(true);
  FMoviePath = ExecutableDirectory() + QStringLiteral("ControlBar.swf");
  FFLVItem = std::make_unique<TFLVItem>();
  FPlayParam = std::make_unique<TPlayParam>();
  if (!FCommandLineMedia.isEmpty())
    OpenMedia(FCommandLineMedia, true);
  else
    SetPlayState(false);
  LoadHistoryMenu();
  LoadPlayList();
}

void TfrmMain::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Our own re-show after a change of window flags is not a new show.
  if (!event->spontaneous() && !FReshowing)
    FormShow(this);
}

void TfrmMain::FormShow(QObject *) {
  ConfigLoad->Execute(this);
}

void TfrmMain::SFormDistoryExecute(QObject *) {
  FDestroyed = true;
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
  FPlayList.reset();
}

void TfrmMain::ConfigLoadExecute(QObject *) {
  const std::optional<TSettingsData> s =
      ReadSettingsFile(DataFilePath(QString::fromLatin1(kSettingsFileName)));
  if (!s)
    return;
  FPlayListExpandedWidth = std::max(0, s->PlayListWidth);
  if (actPlayList->Checked())
    PlayListPanel->setFixedWidth(FPlayListExpandedWidth);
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
  return FPlayListExpandedWidth;
}

void TfrmMain::ConfigSaveExecute(QObject *) {
  WriteSettingsFile(DataFilePath(QString::fromLatin1(kSettingsFileName)),
                    EncodeSettings(PlayListWidth(), actPlayList->Checked(),
                                   actAutoReplay->Checked(), actAlignTop->Checked()));
}

void TfrmMain::actExitExecute(QObject *) {
  close();
}

void TfrmMain::actPlayListExecute(QObject *) {
  actPlayList->SetChecked(!actPlayList->Checked());
  if (actPlayList->Checked()) {
    PlayListPanel->setFixedWidth(FPlayListExpandedWidth);
    PlayListPanel->show();
  } else {
    PlayListPanel->hide();
  }
}

void TfrmMain::actAlignTopExecute(QObject *) {
  actAlignTop->SetChecked(!actAlignTop->Checked());
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, actAlignTop->Checked());
  // Changing the flags hides a shown window; show it again where it was.
  if (wasVisible) {
    FReshowing = true;
    show();
    FReshowing = false;
  }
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
  if (args == QLatin1String("onPlayEnd"))
    PlayNext();
}

// ---- Playlist ----------------------------------------------------------------

QAction *TfrmMain::PlayListPopItem(int Tag) const {
  for (QAction *a : PlayListPop->actions())
    if (!a->isSeparator() && a->property("Tag").toInt() == Tag)
      return a;
  return nullptr;
}

QString TfrmMain::PlayListFile() {
  return DataFilePath(QString::fromLatin1(lists::kPlayListFileName));
}

QString TfrmMain::HistoryFile() {
  return DataFilePath(QStringLiteral("History.xml"));
}

void TfrmMain::AppendToPlayList(const QString &FileName,
                                const std::vector<lists::TPlayListEntry> &Entries) {
  const auto added = lists::AddToPlayListFile(FileName, Entries);
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (added[i]) {
      Lv->Items().Add(Entries[i].Title);
      FPlayList->append(Entries[i].Path);
    }
  }
  lists::ThrowIfRefused(FileName, Entries, added);
}

void TfrmMain::AddToPlayList(const QString &FileName, const QString &Path, const QString &Title) {
  AppendToPlayList(FileName, {{Path, Title}});
}

void TfrmMain::AddFilesToPlayList(const QStringList &Paths) {
  std::vector<lists::TPlayListEntry> entries;
  entries.reserve(size_t(Paths.size()));
  for (const QString &p : Paths)
    entries.push_back({p, lists::PlayListTitle(p)});
  AppendToPlayList(PlayListFile(), entries);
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
  AddFilesToPlayList(files);
  PlayLastRowIfIdle();
}

void TfrmMain::DropfilesMessage(const QStringList &Paths) {
  QStringList accepted;
  for (const QString &p : Paths)
    if (lists::IsPlayListDrop(p))
      accepted.append(p);
  if (accepted.isEmpty())
    return;
  AddFilesToPlayList(accepted);
  PlayLastRowIfIdle();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event) {
  QStringList paths;
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile())
      paths.append(url.toLocalFile());
  event->acceptProposedAction();
  desktop::RunGuarded([&] { DropfilesMessage(paths); });
}

void TfrmMain::PlayListEntry(int Index) {
  if (Index < 0 || Index >= Lv->Items().Count())
    return;
  FLastPlayIndex = FPlayIndex;
  FPlayIndex = Index;
  const QString target = FPlayList->at(Index);
  OpenMedia(target, !IsStreamUrl(target));
}

void TfrmMain::PlayNext() {
  const int next = lists::NextPlayListIndex(FPlayIndex, Lv->Items().Count());
  if (next >= 0)
    PlayListEntry(next);
}

void TfrmMain::LoadPlayList() {
  FPlayIndex = -1;
  FLastPlayIndex = -1;
  const auto entries = lists::LoadPlayListFile(PlayListFile());
  if (!entries)
    return;
  for (const lists::TPlayListEntry &e : *entries) {
    Lv->Items().Add(e.Title);
    FPlayList->append(e.Path);
  }
}

void TfrmMain::SavePlayList() {
  if (!FPlayListChanged)
    return;
  std::vector<lists::TPlayListEntry> rows;
  rows.reserve(size_t(Lv->Items().Count()));
  for (int i = 0; i < Lv->Items().Count(); ++i)
    rows.push_back({FPlayList->at(i), Lv->Items().Strings(i)});
  lists::SavePlayListFile(PlayListFile(), rows);
}

void TfrmMain::ListControlExecute(QObject *Sender) {
  FPlayListChanged = true;
  // The sender is one of the playlist menu's items, or nothing (the action
  // itself) when Open File only wants the new playlist stored.
  const auto *item = qobject_cast<const QAction *>(Sender);
  if (item && item != ListControl) {
    const int count = Lv->Items().Count();
    const int index = Lv->ItemIndex();
    switch (item->property("Tag").toInt()) {
    case 0:
      Lv->Items().Clear();
      FPlayList->clear();
      break;
    case 1:
      if (index > 0) {
        Lv->Items().Exchange(index, index - 1);
        FPlayList->swapItemsAt(index, index - 1);
        Lv->SetItemIndex(index - 1);
        Lv->Refresh();
      }
      break;
    case 2:
      if (index >= 0 && index < count - 1) {
        Lv->Items().Exchange(index, index + 1);
        FPlayList->swapItemsAt(index, index + 1);
        Lv->SetItemIndex(index + 1);
        Lv->Refresh();
      }
      break;
    case 3:
      for (int i = count - 1; i >= 0; --i) {
        if (Lv->Selected(i)) {
          Lv->Items().Delete(i);
          FPlayList->removeAt(i);
        }
      }
      break;
    default:
      break;
    }
  }
  SavePlayList();
}

void TfrmMain::LvItemDlbClick(QObject *, int Index) {
  PlayListEntry(Index);
}

bool TfrmMain::PlayListShortcut(const QKeyEvent *key, bool trigger) {
  const QKeySequence pressed(key->keyCombination());
  for (QAction *a : PlayListPop->actions()) {
    if (a->isSeparator() || a->shortcut() != pressed)
      continue;
    if (trigger && a->isEnabled())
      a->trigger();
    return true;
  }
  return false;
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Lv) {
    // Claiming the key in ShortcutOverride keeps the window's shortcut on the
    // same key from firing; the key press that follows runs the menu item.
    if (event->type() == QEvent::ShortcutOverride &&
        PlayListShortcut(static_cast<QKeyEvent *>(event), false)) {
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        PlayListShortcut(static_cast<QKeyEvent *>(event), true))
      return true;
  }
  return QWidget::eventFilter(watched, event);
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
  lists::RecordListEntry(MenuPop1, FileName, Path, FListClicks);
}

void TfrmMain::HistoryClickExecute(QObject *Sender) {
  lists::HistoryClickExecute(
      Sender, [this](const QString &Target, bool IsFile) { OpenMedia(Target, IsFile); });
}

void TfrmMain::actClearHistoryExecute(QObject *) {
  lists::actClearHistoryExecute(MenuPop1, HistoryFile());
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
  } catch (const std::exception &) {
    return false;
  }
}

bool TfrmMain::OpenMedia(const QString &Target, bool IsFile) {
  ResetPlayer();
  SetPlayState(false);
  const bool ok = IsFile ? FFLVItem->LoadFromFile(QFile::encodeName(Target).toStdString())
                         : FFLVItem->AssignUrl(Target.toStdString());
  if (!ok)
    return false;
  SetPlayState(true);
  const bool result = LoadMovie(Target, *FFLVItem);
  if (result) {
    flashPlayer->CreateWnd();
    FCurrentMedia = Target;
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
}
