#pragma once

#include "ListMenu.h"
#include "MainActions.h"
#include "Preferences.h"
#include "Snapshot.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

class TFLVItem;
class TShockwaveFlashEx;
class TPlayListPanel;
namespace ov {
class TImgPaintControl;
class TSinImgBtn;
class TSinPaintStor;
class TSkinDialog;
} // namespace ov
namespace app {
class TViewModes;
class TWindowSteps;
class TSkinFrame;
class TSkinMenuBar;
class TWindowMenu;
class TPlayerKeys;
class TMpris;
class TOpenFlow;
class TPlayListController;
class TArchiveTools;
class TPlayListPaths;
} // namespace app

// The main window: its components, commands, menus and lifecycle. It wires:
// each command is bound to the unit that owns the behaviour (the open flow,
// the playlist, the view modes, the frame, the menu bar, the lists), and the
// window keeps the handlers that only it can carry out.
class TfrmMain : public QWidget, public TMainActions, public TMainMenus {
  Q_OBJECT
public:
  // Creation runs SFormCreateExecute; `commandLineMedia` is opened there.
  explicit TfrmMain(const QString &commandLineMedia, QWidget *parent = nullptr);
  // Destruction runs SFormDistoryExecute.
  ~TfrmMain() override;

  // Components; the frame's, the menu bar's and the playlist's own widgets
  // are reached through their units.
  QWidget *MainFace = nullptr;
  QWidget *MainPanel = nullptr;
  TShockwaveFlashEx *flashPlayer = nullptr;
  ov::TImgPaintControl *imgBackground = nullptr;
  TPlayListPanel *PlayListPanel = nullptr;
  ov::TSinPaintStor *FStor = nullptr;

  // The units the window wires together.
  app::TOpenFlow &Opener() const { return *FOpener; }
  app::TArchiveTools &Archive() const { return *FArchive; }
  app::TPlayListController &PlayListGlue() const { return *FPlayListGlue; }
  app::TViewModes &Views() const { return *FViews; }
  app::TSkinFrame &Frame() const { return *FFrame; }
  app::TSkinMenuBar &MenuBar() const { return *FMenuBar; }
  const ov::TSkinDialog &DialogSkin() const { return *FDialogSkin; }

  // Every open of media, and the idle or loaded look.
  bool OpenMedia(const QString &Target, bool IsFile);
  void SetPlayState(bool Loaded);
  // The movie's report; "onPlayEnd" goes on to what follows.
  void flashPlayerFSCommand(QObject *ASender, const QString &command, const QString &args);

  // The playlist's operations as the rest of the window names them.
  void DropfilesMessage(const QStringList &Paths);
  void PlayListEntry(int Index);
  void PlayNext();
  void ListControlExecute(QObject *Sender);
  void LvItemDlbClick(QObject *Sender, int Index);
  // Records Path in the history file FileName and its menu.
  void RecordListEntry(const QString &FileName, const QString &Path);
  int WmNCHitTest(QPoint WindowPos) const;

  // The window's fields as the tests and the handlers read them.
  const QString &CurrentMedia() const;
  const QString &MoviePath() const;
  TFLVItem &FLVItem() const;
  int PlayIndex() const;
  int LastPlayIndex() const;
  const app::TPlayListPaths &PlayList() const;
  bool PlayListChanged() const;
  bool FullScreen() const { return FFullScreen; }
  // The width the settings file keeps for the playlist panel.
  int PlayListWidth() const;
  // Why the last open failed, shown under the idle logo until the next open.
  const QString &IdleLine() const;
  const app::TPreferences &Preferences() const { return FPrefs; }

  // Media handed over by a second start of the program: opened as if given
  // on this one's command line, and the window comes to the front.
  void OpenHandedOverMedia(const QString &Media);

protected:
  void showEvent(QShowEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  // The window's lifecycle.
  void SFormCreateExecute(QObject *Sender);
  void FormShow(QObject *Sender);
  void SFormDistoryExecute(QObject *Sender);
  void ConfigLoadExecute(QObject *Sender);
  void ConfigSaveExecute(QObject *Sender);
  // The commands whose work is the window's own.
  void actOpenFileExecute(QObject *Sender);
  void actOpenUrlExecute(QObject *Sender);
  void Add2FavoritesExecute(QObject *Sender);
  void OrganizeFavoritesExecute(QObject *Sender);
  void actAssociateFlvFileExecute(QObject *Sender);

  void CreateComponents();
  // The frame, the caption band and the menu bar; they need the menus.
  void CreateSkin();
  void CreateOpenFlow();
  // The view modes over the window's parts; they need the skin.
  void CreateViewModes();
  void BindHandlers();
  void StartMpris();
  // Runs one creation step; a step that fails is reported and the next ones still run.
  bool CreationStep(const std::function<void()> &Step);
  // Says once what a file of ours could not do (a save that failed, a file
  // kept aside): a message box over the window.
  void SayNotice(const QString &Text);

  // Private fields, in the window's declaration order; the playlist's, the
  // open flow's and the media record live in their units.
  quint32 FLastClickTick = 0;
  bool FFullScreen = false;
  bool FAssociated = false;

  QString FCommandLineMedia;
  info::TSnapshotState FSnapshot;     // the save dialog's name and type during the run
  lists::TListMenuClicks FListClicks; // list items' clicks, through the actions' dispatcher
  // A history file that could not be read at start is left exactly as it is
  // for the whole run: nothing of it may be written back over the user's file.
  bool FHistoryUnreadable = false;
  bool FDestroyed = false;

  app::TPlayerKeys *FPlayerKeys = nullptr;
  app::TMpris *FMpris = nullptr; // the desktop's media keys and controllers
  app::TPreferences FPrefs;

  app::TOpenFlow *FOpener = nullptr;
  app::TArchiveTools *FArchive = nullptr; // Convert to MP4, Save Repaired Copy
  std::unique_ptr<app::TPlayListController> FPlayListGlue;
  app::TSkinFrame *FFrame = nullptr;
  app::TSkinMenuBar *FMenuBar = nullptr;
  app::TWindowMenu *FWindowMenu = nullptr;
  ov::TSkinDialog *FDialogSkin = nullptr;
  std::unique_ptr<app::TWindowSteps> FWindowSteps;
  std::unique_ptr<app::TViewModes> FViews;
};
