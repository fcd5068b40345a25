#include "OrganizeFavoritesDialog.h"

#include "DialogLook.h"
#include "FavoritesList.h"
#include "SkinDialog.h"
#include "UserDialogs.h"
#include "XPMenuStyle.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// A row's path and ID beside its caption, as the row's two sub-items.
constexpr int kPathRole = Qt::UserRole;
constexpr int kIDRole = Qt::UserRole + 1;
const QColor kMarkColour(255, 128, 0);

// The in-place rename: a confirmed name goes through lvEdited before it
// reaches the row. A row without a name shows its path, greyed, so it can
// still be found; its name stays empty.
class TRenameDelegate : public QStyledItemDelegate {
public:
  TRenameDelegate(TfrmOrganizeFavorites *Owner, QObject *Parent)
      : QStyledItemDelegate(Parent), FOwner(Owner) {}

  void setModelData(QWidget *Editor, QAbstractItemModel *Model,
                    const QModelIndex &Index) const override {
    auto *edit = qobject_cast<QLineEdit *>(Editor);
    if (!edit) {
      QStyledItemDelegate::setModelData(Editor, Model, Index);
      return;
    }
    QString s = edit->text();
    FOwner->lvEdited(Index.row(), s);
    Model->setData(Index, s, Qt::EditRole);
  }

protected:
  void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    if (Option->text.isEmpty()) {
      Option->text = Index.data(kPathRole).toString();
      Option->font.setItalic(true);
      Option->palette.setColor(QPalette::Text, QColor(128, 128, 128));
    }
  }

private:
  TfrmOrganizeFavorites *FOwner;
};

} // namespace

// ---- The list -------------------------------------------------------------

TOrganizeListView::TOrganizeListView(TfrmOrganizeFavorites *Owner)
    : QListWidget(Owner), FOwner(Owner) {
  setObjectName(QStringLiteral("lv"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Renaming starts by command only (the button, the menu, F2), so the
  // enabling rule of the commands holds for it too.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(false);
  setUniformItemSizes(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The selection stays as visible without the focus as with it.
  QPalette pal = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
  setPalette(pal);
}

void TOrganizeListView::startDrag(Qt::DropActions) {
  const QModelIndexList rows = selectedIndexes();
  if (rows.isEmpty())
    return;
  // The drop decides every move (lvDragDrop); nothing is removed here
  // whatever the drag ends with.
  auto *drag = new QDrag(this);
  drag->setMimeData(model()->mimeData(rows));
  drag->exec(Qt::MoveAction);
  FDragRow = -1;
  viewport()->update();
}

void TOrganizeListView::dragEnterEvent(QDragEnterEvent *Event) {
  // Rows of this list only: nothing from outside is dropped in.
  if (Event->source() != this) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
}

void TOrganizeListView::dragMoveEvent(QDragMoveEvent *Event) {
  const QPoint pos = Event->position().toPoint();
  const bool accept = Event->source() == this && FOwner->lvDragOver(pos);
  const int row = accept ? FOwner->DropIndex() : -1;
  if (row != FDragRow) {
    FDragRow = row;
    viewport()->update();
  }
  if (accept) {
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
  } else {
    Event->ignore();
  }
  // Near the top or the bottom the list scrolls, to reach rows out of sight.
  const int margin = autoScrollMargin();
  if (pos.y() < margin || pos.y() > viewport()->height() - margin)
    startAutoScroll();
}

void TOrganizeListView::dragLeaveEvent(QDragLeaveEvent *Event) {
  FDragRow = -1;
  viewport()->update();
  Event->accept();
}

void TOrganizeListView::dropEvent(QDropEvent *Event) {
  FDragRow = -1;
  viewport()->update();
  if (Event->source() != this) {
    Event->ignore();
    return;
  }
  FOwner->lvDragDrop();
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
}

void TOrganizeListView::paintEvent(QPaintEvent *Event) {
  QListWidget::paintEvent(Event);
  if (FDragRow < 0 || !item(FDragRow))
    return;
  // The row the dragged rows would land on.
  QPainter p(viewport());
  p.setPen(QPen(kMarkColour, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(visualItemRect(item(FDragRow)).adjusted(1, 1, -1, -1));
}

// ---- The dialog -------------------------------------------------------------

TfrmOrganizeFavorites::TfrmOrganizeFavorites(const ov::TSkinDialog &Skin, const QString &FileName,
                                             QWidget *Owner)
    : QDialog(Owner) {
  // Read first: a file that can't be read ends the command before anything.
  const std::vector<lists::TFavoriteRow> favorites = lists::ReadFavorites(FileName);

  setObjectName(QStringLiteral("frmOrganizeFavorites"));
  setWindowTitle(QStringLiteral("Organize  Favorites"));
  // 8 points at the designed 96 dots per inch.
  ov::ApplyFormLook(this, 11);
  const ov::TSinPaintStor &stor = *Skin.SStor();
  // The list stands a second top inset lower than designed; the frame grows
  // by as much, so it stays inside.
  resize(kClientWidth + stor.IL() + stor.IR(), kClientHeight + 2 * stor.IT() + stor.IB());

  lv = new TOrganizeListView(this);
  lv->setGeometry(5, 7, 289, 259);
  lv->setItemDelegate(new TRenameDelegate(this, lv));
  connect(lv->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { EditClosed(); });

  struct TButtonRow {
    QPushButton *TfrmOrganizeFavorites::*Field;
    const char *Name, *Caption;
    int Left, Top, Tag;
  };
  static constexpr TButtonRow kButtons[] = {
      {&TfrmOrganizeFavorites::btnRename, "btnRename", "&Rename", 297, 8, kRename},
      {&TfrmOrganizeFavorites::btnMoveUp, "btnMoveUp", "&Move Up", 297, 39, kMoveUp},
      {&TfrmOrganizeFavorites::btnMoveDown, "btnMoveDown", "M&ove Down", 297, 74, kMoveDown},
      {&TfrmOrganizeFavorites::btnDelete, "btnDelete", "&Delete", 297, 109, kDelete},
      {&TfrmOrganizeFavorites::btnOk, "btnOk", "&OK", 299, 210, 4},
      {&TfrmOrganizeFavorites::btnCancel, "btnCancel", "&Cancel", 299, 241, 5},
  };
  QWidget *previous = lv;
  for (const TButtonRow &row : kButtons) {
    auto *b = new QPushButton(QString::fromLatin1(row.Caption), this);
    b->setObjectName(QString::fromLatin1(row.Name));
    b->setGeometry(row.Left, row.Top, 74, ov::kButtonHeight);
    b->setProperty("Tag", row.Tag);
    ov::ApplyButtonLook(b);
    b->setAutoDefault(true);
    b->setDefault(false);
    setTabOrder(previous, b);
    previous = b;
    this->*row.Field = b;
  }
  for (QPushButton *b : {btnRename, btnMoveUp, btnMoveDown, btnDelete})
    connect(b, &QPushButton::clicked, this, [this, b] { btnClick(b); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  const auto menuItem = [this](const char *Name, const char *Caption, int Tag) {
    QAction *a = PopupMenu1->addAction(QString::fromLatin1(Caption));
    a->setObjectName(QString::fromLatin1(Name));
    a->setProperty("Tag", Tag);
    connect(a, &QAction::triggered, this, [this, a] { btnClick(a); });
    return a;
  };
  miRename = menuItem("miRename", "Rename", kRename);
  miDelete = menuItem("miDelete", "Delete", kDelete);
  PopupMenu1->addSeparator();
  miMoveUp = menuItem("miMoveUp", "Move Up", kMoveUp);
  miMoveDown = menuItem("miMoveDown", "Move Down", kMoveDown);
  ov::ApplyMenuStyle(PopupMenu1);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmOrganizeFavorites::PopupMenu1Popup);
  connect(lv, &QWidget::customContextMenuRequested, this,
          [this](QPoint pos) { PopupMenu1->popup(lv->viewport()->mapToGlobal(pos)); });

  for (const lists::TFavoriteRow &f : favorites) {
    auto *item = new QListWidgetItem(f.Title, lv);
    item->setData(kPathRole, f.Path);
    item->setData(kIDRole, QString::number(f.ID));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable |
                   Qt::ItemIsDragEnabled);
  }

  for (QObject *o : children())
    if (o->isWidgetType())
      o->installEventFilter(this);
  installEventFilter(this);

  Skin.Apply(this);
  lv->move(lv->x(), lv->y() + stor.IT());
  lv->setFocus(Qt::OtherFocusReason);
}

std::optional<std::vector<lists::TListEntry>>
TfrmOrganizeFavorites::Execute(const ov::TSkinDialog &Skin, QWidget *Owner,
                               const QString &FileName) {
  TfrmOrganizeFavorites dialog(Skin, FileName, Owner);
  if (dialog.exec() != QDialog::Accepted || !dialog.Changed())
    return std::nullopt;
  return dialog.Rows();
}

std::vector<lists::TListEntry> TfrmOrganizeFavorites::Rows() const {
  std::vector<lists::TListEntry> rows;
  for (int i = 0; i < lv->count(); ++i)
    rows.push_back({lv->item(i)->data(kPathRole).toString(), lv->item(i)->text()});
  return rows;
}

std::vector<lists::TSortRow> TfrmOrganizeFavorites::SortRows() const {
  std::vector<lists::TSortRow> rows;
  for (int i = 0; i < lv->count(); ++i) {
    const QListWidgetItem *item = lv->item(i);
    rows.push_back({item->text(), item->data(kPathRole).toString(), item->data(kIDRole).toString(),
                    item->isSelected()});
  }
  return rows;
}

void TfrmOrganizeFavorites::SetSortRows(const std::vector<lists::TSortRow> &Rows) {
  for (int i = 0; i < lv->count() && i < int(Rows.size()); ++i) {
    QListWidgetItem *item = lv->item(i);
    const lists::TSortRow &row = Rows[size_t(i)];
    item->setText(row.Caption);
    item->setData(kPathRole, row.Path);
    item->setData(kIDRole, row.ID);
    item->setSelected(row.Selected);
  }
}

namespace {

// The first or the last selected row, -1 without one.
int SelectedEnd(const QListWidget *List, bool First) {
  int found = -1;
  for (int i = 0; i < List->count(); ++i)
    if (List->item(i)->isSelected()) {
      if (First)
        return i;
      found = i;
    }
  return found;
}

void ShowRow(QListWidget *List, int Row) {
  if (QListWidgetItem *item = List->item(Row)) {
    List->selectionModel()->setCurrentIndex(List->indexFromItem(item),
                                            QItemSelectionModel::NoUpdate);
    List->scrollToItem(item);
  }
}

} // namespace

void TfrmOrganizeFavorites::btnClick(QObject *Sender) {
  FChanged = true;
  switch (Sender ? Sender->property("Tag").toInt() : -1) {
  case kRename:
    if (const int row = SelectedEnd(lv, true); row >= 0) {
      ShowRow(lv, row);
      lv->editItem(lv->item(row));
    }
    break;
  case kMoveUp:
  case kMoveDown: {
    const bool up = Sender->property("Tag").toInt() == kMoveUp;
    std::vector<lists::TSortRow> rows = SortRows();
    lists::tSortCol::MoveSelected(rows, up);
    SetSortRows(rows);
    ShowRow(lv, SelectedEnd(lv, up));
    break;
  }
  case kDelete:
    for (int i = lv->count() - 1; i >= 0; --i)
      if (lv->item(i)->isSelected())
        delete lv->takeItem(i);
    break;
  default:
    break;
  }
}

void TfrmOrganizeFavorites::lvEdited(int Item, QString &S) {
  if (lists::NameTakenByAnotherRow(SortRows(), Item, S)) {
    if (const QListWidgetItem *item = lv->item(Item))
      S = item->text();
    // Shown once the box is gone: a message box taking the focus from an
    // open box would confirm it a second time.
    FNoticePending = true;
  }
  FChanged = true;
}

void TfrmOrganizeFavorites::EditClosed() {
  if (!FNoticePending)
    return;
  FNoticePending = false;
  desktop::Dialogs().ShowMessage(this, desktop::MessageIcon::None,
                                 QString::fromLatin1(kNameTakenCaption),
                                 QString::fromLatin1(kNameTakenText));
}

bool TfrmOrganizeFavorites::lvDragOver(QPoint ViewportPos) {
  const QListWidgetItem *item = lv->itemAt(ViewportPos);
  if (!item)
    return false;
  FDropIndex = lv->row(item);
  return true;
}

void TfrmOrganizeFavorites::lvDragDrop() {
  FChanged = true;
  std::vector<lists::TSortRow> rows = SortRows();
  if (SelectedEnd(lv, true) < 0)
    return;
  lists::tSortCol::DropSelected(rows, FDropIndex);
  SetSortRows(rows);
  ShowRow(lv, FDropIndex);
}

void TfrmOrganizeFavorites::PopupMenu1Popup() {
  const bool any = !lv->selectedItems().isEmpty();
  for (QAction *a : {miRename, miDelete, miMoveUp, miMoveDown})
    a->setEnabled(any);
}

bool TfrmOrganizeFavorites::FormKeyDown(const QKeyEvent *Key) {
  const int k = Key->key();
  if (k == Qt::Key_Escape) {
    reject();
    return true;
  }
  const bool keypadDecimal =
      (Key->modifiers() & Qt::KeypadModifier) && (k == Qt::Key_Period || k == Qt::Key_Comma);
  if ((k == Qt::Key_Delete || keypadDecimal) && miDelete->isEnabled()) {
    btnClick(miDelete);
    return true;
  }
  if (k == Qt::Key_F2 && miRename->isEnabled()) {
    btnClick(miRename);
    return true;
  }
  // Ctrl+A, the character 1 of a key press.
  if (k == Qt::Key_A && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    lv->selectAll();
    lv->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

bool TfrmOrganizeFavorites::eventFilter(QObject *Watched, QEvent *Event) {
  // Keys typed into an open rename box are the box's own.
  if (Event->type() != QEvent::KeyPress || lv->Editing())
    return QDialog::eventFilter(Watched, Event);
  const auto *key = static_cast<const QKeyEvent *>(Event);
  if (FormKeyDown(key))
    return true;
  // Enter in the list is no command: no button is pressed from there.
  if (Watched == lv && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
    return true;
  return QDialog::eventFilter(Watched, Event);
}
