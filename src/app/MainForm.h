#pragma once

#include "ListMenu.h"
#include "MainActions.h"
#include "OpenFeedback.h"
#include "Preferences.h"
#include "Snapshot.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

class TFLVItem;
class TPlayParam;
class TShockwaveFlashEx;
class TPlayListPanel;
class QDialog;
class QPainter;
namespace ov {
class TImgPaintControl;
class TIListBox;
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
class TPlayListPaths;
} // namespace app

// The main window: its components, commands, menus and lifecycle. It wires;
// each handler forwards to the unit that owns the behaviour. Handlers are
// named after the command or event with the suffix Execute.
class TfrmMain : public QWidget, public TMainActions, public TMainMenus {
  Q_OBJECT
public:
  // Creation runs SFormCreateExecute; `commandLineMedia` is opened there.
  explicit TfrmMain(const QString &commandLineMedia, QWidget *parent = nullptr);
  // Destruction runs SFormDistoryExecute.
  ~TfrmMain() override;

  // Components.
  QWidget *MainFace = nullptr;
  QWidget *MainPanel = nullptr;
  TShockwaveFlashEx *flashPlayer = nullptr;
  ov::TImgPaintControl *imgBackground = nullptr;
  TPlayListPanel *PlayListPanel = nullptr;
  ov::TIListBox *Lv = nullptr;
  // The skin: the frame's store, the caption band and the menu bar.
  ov::TSinPaintStor *FStor = nullptr;
  ov::TSinImgBtn *SinMin = nullptr, *SinMax = nullptr, *SinClose = nullptr;
  ov::TImgPaintControl *SinLogo = nullptr;
  ov::TImgPaintControl *MenuPanel = nullptr;
  ov::TSinImgBtn *SinFIle = nullptr, *SinView = nullptr, *SInControl = nullptr,
                 *SinFavourite = nullptr, *SinHelp = nullptr;
  // The playlist's toggle buttons in the menu bar, on one spot: the one in
  // front is the one seen.
  ov::TSinImgBtn *PLLeft = nullptr, *PLRight = nullptr;

  // Opening media.
  bool OpenMedia(const QString &Target, bool IsFile);
  void ResetPlayer();
  bool LoadMovie(const QString &Target, TFLVItem &Item);
  void SetPlayState(bool Loaded);

  // Read by tests and by later handlers.
  const QString &CurrentMedia() const { return FCurrentMedia; }
  const QString &MoviePath() const { return FMoviePath; }
  TFLVItem &FLVItem() { return *FFLVItem; }
  const TPlayParam &PlayParam() const { return *FPlayParam; }
  int PlayIndex() const;
  int LastPlayIndex() const { return FLastPlayIndex; }
  // The width the settings file keeps for the playlist panel.
  int PlayListWidth() const;
  // Why the last open failed, shown under the idle logo until the next open.
  const QString &IdleLine() const { return FIdleLine; }
  const app::TPreferences &Preferences() const { return FPrefs; }

  // Handlers of this window.
  void SFormCreateExecute(QObject *Sender);
  void FormShow(QObject *Sender);
  void SFormDistoryExecute(QObject *Sender);
  void ConfigLoadExecute(QObject *Sender);
  void ConfigSaveExecute(QObject *Sender);
  void actExitExecute(QObject *Sender);
  void actPlayListExecute(QObject *Sender);
  void actAlignTopExecute(QObject *Sender);

  // View modes and the layout.
  void ViewSizeControlExecute(QObject *Sender);
  void ApplyViewSize(int VideoWidth, int VideoHeight, bool Fixed);
  void SetFullScreen(bool Value);
  void PlayListPanelHotSpotClick(QObject *Sender);
  void PlayListPanelMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                              int X, int Y);
  void PlayListPanelResize(QObject *Sender);
  void flashPlayerMouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
  bool FullScreen() const { return FFullScreen; }
  app::TViewModes &Views() { return *FViews; }

  // Playback commands and the end of the media.
  void PlayerCommand(const QString &Label);
  void SetPlayerOption(const QString &Item);
  void actPlayExecute(QObject *Sender);
  void actPauseExecute(QObject *Sender);
  void actStopExecute(QObject *Sender);
  void actAutoReplayExecute(QObject *Sender);
  void flashPlayerFSCommand(QObject *ASender, const QString &command, const QString &args);

  // The playlist.
  void AddToPlayList(const QString &FileName, const QString &Path, const QString &Title);
  // Many at once: the same end result as AddToPlayList for each, in order,
  // with the file written once.
  void AddFilesToPlayList(const QStringList &Paths);
  void actAddPlayListExecute(QObject *Sender);
  // Files dropped onto the window, in the order the drop gives them.
  void DropfilesMessage(const QStringList &Paths);
  void PlayListEntry(int Index);
  void PlayNext();
  void LoadPlayList();
  void SavePlayList();
  void ListControlExecute(QObject *Sender);
  void LvItemDlbClick(QObject *Sender, int Index);
  const app::TPlayListPaths &PlayList() const { return *FPlayList; }
  bool PlayListChanged() const { return FPlayListChanged; }
  QAction *PlayListPopItem(int Tag) const;

  // Open File and Open URL.
  void actOpenFileExecute(QObject *Sender);
  void actOpenUrlExecute(QObject *Sender);

  // The favorites (Favorites menu).
  void Add2FavoritesExecute(QObject *Sender);
  void SaveFavorites(const QString &FileName, const QString &Path, const QString &Title);
  void FavoriteClickExecute(QObject *Sender);
  void LoadFavoritesMenu();
  void OrganizeFavoritesExecute(QObject *Sender);

  // The history (File menu).
  QAction *AddListMenuItem(int Index, QMenu *Parent, const QString &Path, const QString &Title);
  void LoadHistoryMenu();
  void RecordListEntry(const QString &FileName, const QString &Path);
  void HistoryClickExecute(QObject *Sender);
  void actClearHistoryExecute(QObject *Sender);

  // Media information and snapshots.
  void actFLVInfoExecute(QObject *Sender);
  void ActThumbnailExecute(QObject *Sender);

  // The desktop: the .flv association and About.
  void actAssociateFlvFileExecute(QObject *Sender);
  void actAboutExecute(QObject *Sender);

  // The skinned frame.
  void SFormPaintExecute(QObject *Sender);
  void PlaceCaptionButtons();
  void AdjustClientRect();
  int WmNCHitTest(QPoint WindowPos) const;
  void WMNCLBUTTONDBLCLK(int HitTest);
  void WMGetMinMaxInfo();
  void SFormMinExecute(QObject *Sender);
  void SinMaxClick(QObject *Sender);
  void SinLogoClick(QObject *Sender);
  void SinLogoDblClick(QObject *Sender);
  void SinLogoMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                        int Y);
  app::TSkinFrame &Frame() const { return *FFrame; }

  // The skinned dialogs: the helper the dialogs apply, and its steps.
  const ov::TSkinDialog &DialogSkin() const { return *FDialogSkin; }
  void SkinDialog(QDialog *Dialog);
  void DialogPaint(QWidget *Dialog, QPainter &Canvas);
  void DialogCloseClick(QObject *Sender);

  // The menu bar, the window menu and Help.
  void MenuClickExecute(QObject *Sender);
  void MenuClickActionExecute(QObject *Sender);
  void XPMenuPopExecute(QObject *Sender);
  void SysMenuExExecute(QObject *Sender);
  void WMSysCommand(int Command);
  void actContentExecute(QObject *Sender);
  void actSupportedForumExecute(QObject *Sender);
  void ReportShellError(int Code);
  app::TSkinMenuBar &MenuBar() const { return *FMenuBar; }

  // Media handed over by a second start of the program: opened as if given
  // on this one's command line, and the window comes to the front.
  void OpenHandedOverMedia(const QString &Media);

protected:
  void showEvent(QShowEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  void BindHandlers();
  void CreateComponents();
  // The frame, the caption band and the menu bar; they need the menus.
  void CreateSkin();
  // The view modes over the window's parts; they need the skin.
  void CreateViewModes();
  void StartMpris();
  // After files came in while nothing plays: the last row becomes current and plays.
  void PlayLastRowIfIdle();
  void AddFilesThenPlayIfIdle(const QStringList &Paths);
  // Runs one creation step; a step that fails is reported and the next ones still run.
  bool CreationStep(const std::function<void()> &Step);
  // An open failed: say why under the logo, and skip to the next row while
  // the automatic advance runs.
  void OpenFailed(const QString &Target, app::TOpenFailure Why, const QString &Detail = {});
  void ShowIdleLine(const QString &Line);
  // The engine could not play what was loaded.
  void MediaFailed(const QString &Message);
  void AdvanceToNext();
  // Where the file that plays was left, for the next time it opens.
  void RememberPosition();
  void ResumeIfLeft();

  // Private fields, in the window's declaration order.
  bool FPlayListChanged = false;
  int FLastPlayIndex = 0;
  std::unique_ptr<TPlayParam> FPlayParam;
  QString FCurrentMedia;
  QString FMoviePath;
  quint32 FLastClickTick = 0;
  std::unique_ptr<TFLVItem> FFLVItem;
  bool FFullScreen = false;
  bool FAssociated = false;
  // The playlist panel's paths, row by row.
  const app::TPlayListPaths *FPlayList = nullptr;

  QString FCommandLineMedia;
  info::TSnapshotState FSnapshot;     // the save dialog's name and type during the run
  lists::TListMenuClicks FListClicks; // list items' clicks, through the actions' dispatcher
  // A list file that could not be read at start is left exactly as it is for
  // the whole run: nothing of it may be written back over the user's file.
  bool FPlayListUnreadable = false;
  bool FHistoryUnreadable = false;
  bool FDestroyed = false;

  QString FIdleLine;
  app::TAdvanceSkip FAdvance;
  bool FAutoAdvance = false; // an open runs from the end of the media or a skip
  app::TPlayerKeys *FPlayerKeys = nullptr;
  app::TMpris *FMpris = nullptr; // the desktop's media keys and controllers
  app::TPreferences FPrefs;

  app::TSkinFrame *FFrame = nullptr;
  app::TSkinMenuBar *FMenuBar = nullptr;
  app::TWindowMenu *FWindowMenu = nullptr;
  ov::TSkinDialog *FDialogSkin = nullptr;
  std::unique_ptr<app::TWindowSteps> FWindowSteps;
  std::unique_ptr<app::TViewModes> FViews;
};
