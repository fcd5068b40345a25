#pragma once

// The playlist's commands between the panel on screen and "PlayList.xml":
// adding by the dialog and by drops, playing an entry and the next one,
// reading the file at start and writing it back, the playlist menu's
// commands, and Open File's one-entry list. It also knows whether what plays
// came from the playlist: only then does the end of the media go on to the
// next entry.

#include <QString>
#include <QStringList>

#include "PlayListModel.h"

#include <functional>

class QAction;
class QObject;
class QWidget;
class TPlayListPanel;

namespace app {

class TPlayListController {
public:
  struct TParts {
    QWidget *Window = nullptr; // the dialogs' owner
    TPlayListPanel *Panel = nullptr;
    // The playlist action itself: as a sender it only stores the list.
    QAction *ListControl = nullptr;
    std::function<bool(const QString &Target, bool IsFile)> OpenMedia;
    // The loaded look: something is shown in the player.
    std::function<bool()> PlayerShown;
  };
  explicit TPlayListController(TParts Parts);

  // Many at once: each path joins as a new row in order unless the file
  // already holds it, and the file is written once.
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
  // Open File opened Path: the playlist becomes that one file, marked as the
  // one playing, and stored. Nothing follows it.
  void OpenedAlone(const QString &Path);
  // An open begins. One that is not the playlist's own takes the play mark
  // off the playlist, and the playlist does not follow it.
  void MediaOpening(const QString &Target);

  int PlayIndex() const;
  int LastPlayIndex() const { return FLastPlayIndex; }
  bool PlayListChanged() const { return FPlayListChanged; }
  const TPlayListPaths &PlayList() const;
  bool FromPlayList() const { return FFromPlayList; }
  // The file could not be read at start: it is left as it is for the run.
  void SetUnreadable(bool Unreadable) { FPlayListUnreadable = Unreadable; }

private:
  // After files came in while nothing plays: the last row becomes current and plays.
  void PlayLastRowIfIdle();
  void AddFilesThenPlayIfIdle(const QStringList &Paths);

  TParts P;
  bool FPlayListChanged = false;
  int FLastPlayIndex = -1;
  bool FPlayListUnreadable = false;
  bool FOpeningEntry = false; // PlayListEntry's own open runs
  bool FFromPlayList = false; // what plays was opened from a row
};

} // namespace app
