#pragma once

// The playlist panel: the list box `Lv` over the one model of the entries,
// the playlist's keys, and which dropped files it takes. It is the size
// panel at the right of the video area: its bar collapses and widens it.

#include "PlayListModel.h"
#include "SizePanel.h"

#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QMimeData;
namespace ov {
class TIListBox;
}

class TPlayListPanel : public ov::TSizePanel {
  Q_OBJECT
public:
  explicit TPlayListPanel(QWidget *parent = nullptr);

  ov::TIListBox *Lv = nullptr;

  const app::TPlayListModel &Model() const { return FModel; }
  // FPlayList: the paths, row by row.
  const app::TPlayListPaths &Paths() const { return FModel.Paths(); }
  int Count() const { return FModel.Count(); }

  // Every change goes to the model and to Lv's rows together.
  void AppendRows(const lists::TListRows &Rows);
  void ClearRows();
  // Moves the current row by one (-1 up, +1 down), carrying its selection and
  // keeping it current; false when there is nothing to move.
  bool MoveCurrent(int Delta);
  void DeleteSelected();
  // One of the playlist menu's commands by its tag (Clear, Move Up, Move
  // Down, Delete); other tags change nothing.
  void RunListCommand(int Tag);
  void SetPlaying(int Index);

  // Which of the menu's commands would do something now.
  struct TMenuState {
    bool Delete = false, Clear = false, MoveUp = false, MoveDown = false;
    bool Chosen = false; // a row to convert or repair
    bool operator==(const TMenuState &) const = default;
  };
  static TMenuState MenuState(int Count, int ItemIndex, bool AnySelected);
  // Enables the menu's Delete, Clear, Move Up and Move Down by MenuState.
  void UpdateMenuState();
  // The full path of row Index when its name shows cut, else empty.
  QString ToolTipFor(int Index) const;

  // The menu whose shortcuts act while Lv has the focus, before the window's.
  void SetPopupMenu(QMenu *PlayListPop);
  // That menu's item of a tag (ListControlExecute's tags), nullptr when none.
  QAction *PopupItem(int Tag) const;
  // The rows the archive commands act on: the selected ones, or the current
  // one when none is selected.
  QStringList ChosenPaths() const;

  // Local files of a drop, in its order, as they join the playlist: existing
  // ".flv" files in any letter case. Names that are not valid text keep
  // their bytes.
  static QStringList DroppedFiles(const QMimeData *Data);

  std::function<void(int Index)> OnItemDlbClick;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool PlayListShortcut(const QKeyEvent *Key, bool Trigger);
  // The list box marks the row the model says plays.
  void ShowPlaying();

  app::TPlayListModel FModel;
  QMenu *FPopup = nullptr;
};
