#pragma once

#include "ActionList.h"
#include "ListMenu.h"
#include "uPlayList.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class TFLVItem;
class TPlayParam;
class TShockwaveFlashEx;
namespace ov {
class TImgPaintControl;
class TIListBox;
} // namespace ov

// The main window: its components, commands, menus and lifecycle. Handlers
// are named after the command or event with the suffix Execute.
class TfrmMain : public QWidget {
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
  QWidget *PlayListPanel = nullptr;
  ov::TIListBox *Lv = nullptr;

  // The action list and its actions, in table order.
  TActionList atlMain;
  TAction *actOpenFile, *actOpenUrl, *actExit, *actFLVInfo, *actOriginal, *actDouble, *actFixSize,
      *actFullScreen, *actAbout, *actAlignTop, *actUpdate, *actSupportedForum, *actPlay, *actStop,
      *actPause, *actAssociateFlvFile, *actContent, *actAutoReplay, *Add2Favorites,
      *OrganizeFavorites, *ActThumbnail, *actAddPlayList, *MenuClick, *SFormCreate, *SFormShow,
      *SFormDistory, *SFormReSize, *SFormPaint, *ReSetSinImage, *ClearImgState, *SFormMin,
      *ViewSizeControl, *SFormDoubleClick, *HistoryClick, *FavoriteClick, *actPlayList, *XPMenuPop,
      *ListControl, *ConfigSave, *ConfigLoad, *MFile, *MView, *MControl, *MFavourites, *MHelp,
      *MenuClickAction, *actClearHistory, *SysMenuEx;

  // Popup menus.
  QMenu *MenuPop1, *MenuPop2, *MenuPop3, *MenuPop4, *MenuPop5, *ControlPop, *PlayListPop, *SysPop;
  // Items of the menus that later handlers address by name.
  QAction *N1 = nullptr;     // File: the separator the history follows
  QAction *Clear1 = nullptr; // File: "Clear &History"
  QAction *Restor1 = nullptr, *MinimizeN1 = nullptr, *MaximizeX1 = nullptr, *CloseC1 = nullptr;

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
  int PlayIndex() const { return FPlayIndex; }
  int LastPlayIndex() const { return FLastPlayIndex; }
  // The width the settings file keeps for the playlist panel.
  int PlayListWidth() const;

  // Handlers of this window.
  void SFormCreateExecute(QObject *Sender);
  void FormShow(QObject *Sender);
  void SFormDistoryExecute(QObject *Sender);
  void ConfigLoadExecute(QObject *Sender);
  void ConfigSaveExecute(QObject *Sender);
  void actExitExecute(QObject *Sender);
  void actPlayListExecute(QObject *Sender);
  void actAlignTopExecute(QObject *Sender);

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
  const QStringList &PlayList() const { return *FPlayList; }
  bool PlayListChanged() const { return FPlayListChanged; }
  QAction *PlayListPopItem(int Tag) const;

  // The history (File menu).
  QAction *AddListMenuItem(int Index, QMenu *Parent, const QString &Path, const QString &Title);
  void LoadHistoryMenu();
  void RecordListEntry(const QString &FileName, const QString &Path);
  void HistoryClickExecute(QObject *Sender);
  void actClearHistoryExecute(QObject *Sender);

protected:
  void showEvent(QShowEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateComponents();
  bool PlayListShortcut(const QKeyEvent *key, bool trigger);
  // Adds the entries the file does not hold yet, to the file and to both lists.
  void AppendToPlayList(const QString &FileName, const std::vector<lists::TPlayListEntry> &Entries);
  static QString PlayListFile();
  static QString HistoryFile();
  // After files came in while nothing plays: the last row becomes current and plays.
  void PlayLastRowIfIdle();
  TAction *NewAction(const char *name, const char *caption, const char *category,
                     const QKeySequence &shortcut = {}, int tag = 0, int group = 0,
                     bool checked = false);

  // Private fields, in the window's declaration order.
  bool FPlayListChanged = false;
  int FPlayIndex = 0;
  int FLastPlayIndex = 0;
  std::unique_ptr<TPlayParam> FPlayParam;
  QString FCurrentMedia;
  QString FMoviePath;
  quint32 FLastClickTick = 0;
  std::unique_ptr<TFLVItem> FFLVItem;
  bool FFullScreen = false;
  bool FAssociated = false;
  std::unique_ptr<QStringList> FPlayList;

  QString FCommandLineMedia;
  lists::TListMenuClicks FListClicks; // list items' clicks, through the actions' dispatcher
  int FPlayListExpandedWidth = 136;   // the panel's width; kept while it is collapsed
  bool FDestroyed = false;
  bool FReshowing = false;
};
