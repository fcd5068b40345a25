#pragma once

// TfrmOrganizeFavorites: the skinned dialog of Organize Favorites. It lists
// the favorites of "Favorites.xml" by name and lets the user rename, delete
// and reorder them: by buttons, a popup menu, keys and dragging rows. It reads
// the file once and never writes it; the window rebuilds file and menu from
// the rows it returns.

#include "FavoritesRowMoves.h"
#include "ListFiles.h"

#include <QDialog>
#include <QListWidget>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class TfrmOrganizeFavorites;
namespace ov {
class TSkinDialog;
}

// The list of the dialog: whole rows, several selected at once, names
// renamed in place, rows dragged within it. What a drag and a drop do is the
// dialog's (lvDragOver, lvDragDrop).
class TOrganizeListView : public QListWidget {
  Q_OBJECT
public:
  explicit TOrganizeListView(TfrmOrganizeFavorites *Owner);
  // A rename box is open.
  bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
  void startDrag(Qt::DropActions Supported) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dragLeaveEvent(QDragLeaveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  void paintEvent(QPaintEvent *Event) override;

private:
  TfrmOrganizeFavorites *FOwner;
  int FDragRow = -1; // the row a drop would land on, marked while dragging
};

class TfrmOrganizeFavorites : public QDialog {
  Q_OBJECT
public:
  // Reads FileName (an empty list when it does not exist); a file that can't
  // be read throws EListFileError before anything is shown.
  TfrmOrganizeFavorites(const ov::TSkinDialog &Skin, const QString &FileName,
                        QWidget *Owner = nullptr);

  // Shows the dialog modally and frees it: the rows in order when the user
  // confirmed after any change, nothing otherwise (Cancel, Escape, the close
  // button, or OK without a command).
  static std::optional<std::vector<lists::TListEntry>>
  Execute(const ov::TSkinDialog &Skin, QWidget *Owner, const QString &FileName);

  TOrganizeListView *lv = nullptr;
  QPushButton *btnRename = nullptr, *btnMoveUp = nullptr, *btnMoveDown = nullptr,
              *btnDelete = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
  QMenu *PopupMenu1 = nullptr;
  QAction *miRename = nullptr, *miDelete = nullptr, *miMoveUp = nullptr, *miMoveDown = nullptr;

  static constexpr int kClientWidth = 381;
  static constexpr int kClientHeight = 282;
  // The tags of the commands, on buttons and menu items alike.
  enum TCommand : int { kRename = 0, kMoveUp = 1, kMoveDown = 2, kDelete = 3 };
  // The notice of a rename to a name another row has, as the program words it.
  static constexpr const char *kNameTakenText =
      "The name already exits , please rename it again if you will .";
  static constexpr const char *kNameTakenCaption = "Notice";

  // The rows as the window takes them: path and name, in order.
  std::vector<lists::TListEntry> Rows() const;
  // The rows with their IDs and selection, as the row moves see them.
  std::vector<lists::TSortRow> SortRows() const;
  bool Changed() const { return FChanged; }
  int DropIndex() const { return FDropIndex; }

  // Handlers, by the names the dialog's events have.
  void btnClick(QObject *Sender);
  // After a confirmed rename of row Item to S: a name another row has is
  // refused (S becomes the old name again) and the notice follows once the
  // box has closed.
  void lvEdited(int Item, QString &S);
  bool lvDragOver(QPoint ViewportPos);
  void lvDragDrop();
  void PopupMenu1Popup();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void SetSortRows(const std::vector<lists::TSortRow> &Rows);
  bool FormKeyDown(const QKeyEvent *Key);
  void EditClosed();

  bool FChanged = false;
  int FDropIndex = 0;
  bool FNoticePending = false;
};
