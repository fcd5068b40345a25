#include "PlayListPanel.h"

#include "ListBox.h"
#include "MainActions.h"
#include "PathBytes.h"
#include "UiConstants.h"
#include "UserDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>

TPlayListPanel::TPlayListPanel(QWidget *parent) : ov::TSizePanel(parent) {
  setObjectName(QStringLiteral("PlayListPanel"));
  // The list fills what the size bar leaves: the panel's contents margins.
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Lv = new ov::TIListBox(this);
  Lv->setObjectName(QStringLiteral("Lv"));
  Lv->SetGUIStyle(ov::lcgLowered);
  Lv->SetMultiSelect(true);
  Lv->SetAutoItemHeight(false);
  Lv->SetItemHeight(20);
  Lv->SetOwnerDraw(false);
  Lv->SetColor(ui::kPlayListColor);
  Lv->OnItemDlbClick = [this](QObject *, int index) {
    if (OnItemDlbClick)
      desktop::RunGuarded([&] { OnItemDlbClick(index); });
  };
  layout->addWidget(Lv);
}

void TPlayListPanel::AppendRows(const lists::TListRows &Rows) {
  FModel.Append(Rows);
  for (int i = 0; i < Rows.Count(); ++i)
    Lv->Items().Add(Rows.Title(i));
  ShowPlaying();
}

void TPlayListPanel::SetPlaying(int Index) {
  FModel.SetPlaying(Index);
  ShowPlaying();
}

void TPlayListPanel::ShowPlaying() {
  Lv->SetPlayingItem(FModel.Playing());
}

TPlayListPanel::TMenuState TPlayListPanel::MenuState(int Count, int ItemIndex, bool AnySelected) {
  TMenuState s;
  s.Delete = Count > 0 && AnySelected;
  s.Clear = Count > 0;
  s.MoveUp = ItemIndex > 0 && ItemIndex < Count;
  s.MoveDown = ItemIndex >= 0 && ItemIndex < Count - 1;
  s.Chosen = Count > 0 && (AnySelected || (ItemIndex >= 0 && ItemIndex < Count));
  return s;
}

void TPlayListPanel::UpdateMenuState() {
  if (!FPopup)
    return;
  bool anySelected = false;
  for (int i = 0; i < FModel.Count() && !anySelected; ++i)
    anySelected = Lv->Selected(i);
  const TMenuState s = MenuState(FModel.Count(), Lv->ItemIndex(), anySelected);
  for (QAction *a : FPopup->actions()) {
    if (a->isSeparator())
      continue;
    switch (a->property("Tag").toInt()) {
    case app::kListDelete:
      a->setEnabled(s.Delete);
      break;
    case app::kListClear:
      a->setEnabled(s.Clear);
      break;
    case app::kListMoveUp:
      a->setEnabled(s.MoveUp);
      break;
    case app::kListMoveDown:
      a->setEnabled(s.MoveDown);
      break;
    case app::kListConvert:
    case app::kListRepair:
      a->setEnabled(s.Chosen);
      break;
    default:
      break;
    }
  }
}

QString TPlayListPanel::ToolTipFor(int Index) const {
  if (Index < 0 || Index >= FModel.Count() || !Lv->ItemTextCut(Index))
    return {};
  return FModel.Path(Index);
}

void TPlayListPanel::ClearRows() {
  FModel.Clear();
  Lv->Items().Clear();
  ShowPlaying();
}

bool TPlayListPanel::MoveCurrent(int Delta) {
  const int index = Lv->ItemIndex();
  const int target = index + Delta;
  if (index < 0 || target < 0 || target >= FModel.Count())
    return false;
  FModel.Exchange(index, target);
  Lv->Items().Exchange(index, target);
  Lv->ExchangeSelection(index, target);
  Lv->SetItemIndex(target);
  ShowPlaying();
  Lv->Refresh();
  return true;
}

void TPlayListPanel::DeleteSelected() {
  for (int i = FModel.Count() - 1; i >= 0; --i) {
    if (Lv->Selected(i)) {
      Lv->Items().Delete(i);
      FModel.Delete(i);
    }
  }
  ShowPlaying();
}

void TPlayListPanel::RunListCommand(int Tag) {
  switch (Tag) {
  case app::kListClear:
    ClearRows();
    break;
  case app::kListMoveUp:
    MoveCurrent(-1);
    break;
  case app::kListMoveDown:
    MoveCurrent(+1);
    break;
  case app::kListDelete:
    DeleteSelected();
    break;
  default:
    break;
  }
}

void TPlayListPanel::SetPopupMenu(QMenu *PlayListPop) {
  FPopup = PlayListPop;
  // The menu's keys act only while the playlist has the focus, and there
  // they win over the window's (Ctrl+D deletes rows instead of doubling the
  // view): eventFilter claims them before the window's shortcuts see them.
  for (QAction *a : PlayListPop->actions())
    a->setShortcutContext(Qt::WidgetShortcut);
  Lv->installEventFilter(this);
  Lv->SetPopupMenu(PlayListPop);
  connect(PlayListPop, &QMenu::aboutToShow, this, &TPlayListPanel::UpdateMenuState);
}

QStringList TPlayListPanel::ChosenPaths() const {
  QStringList out;
  for (int i = 0; i < FModel.Count(); ++i)
    if (Lv->Selected(i))
      out << FModel.Paths()[i];
  if (out.isEmpty() && Lv->ItemIndex() >= 0 && Lv->ItemIndex() < FModel.Count())
    out << FModel.Paths()[Lv->ItemIndex()];
  return out;
}

QAction *TPlayListPanel::PopupItem(int Tag) const {
  if (!FPopup)
    return nullptr;
  for (QAction *a : FPopup->actions())
    if (!a->isSeparator() && a->property("Tag").toInt() == Tag)
      return a;
  return nullptr;
}

bool TPlayListPanel::PlayListShortcut(const QKeyEvent *Key, bool Trigger) {
  if (!FPopup)
    return false;
  if (Trigger)
    UpdateMenuState();
  const QKeySequence pressed(Key->keyCombination());
  for (QAction *a : FPopup->actions()) {
    if (a->isSeparator() || a->shortcut() != pressed)
      continue;
    if (Trigger && a->isEnabled())
      a->trigger();
    return true;
  }
  return false;
}

bool TPlayListPanel::eventFilter(QObject *watched, QEvent *event) {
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
    if (event->type() == QEvent::ToolTip) {
      const auto *help = static_cast<const QHelpEvent *>(event);
      const int row = Lv->ItemAtPos(help->pos().x(), help->pos().y());
      const QString tip = ToolTipFor(row);
      if (tip.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), tip, Lv, Lv->ItemRect(row).toQRect());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QStringList TPlayListPanel::DroppedFiles(const QMimeData *Data) {
  QStringList paths;
  if (!Data || !Data->hasUrls())
    return paths;
  // QUrl decodes a file name's percent-escapes as UTF-8 and loses bytes that
  // are not; the list's raw lines keep them.
  const QByteArray raw = Data->data(QStringLiteral("text/uri-list"));
  const QList<QByteArray> lines = raw.split('\n');
  QList<QByteArray> fileUris;
  for (QByteArray line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#'))
      continue;
    fileUris.append(line);
  }
  if (fileUris.isEmpty()) {
    for (const QUrl &url : Data->urls())
      if (url.isLocalFile())
        paths.append(url.toLocalFile());
  } else {
    for (const QByteArray &uri : fileUris) {
      const QUrl url = QUrl::fromEncoded(uri);
      if (!url.isLocalFile())
        continue;
      // The path part, percent-decoded to bytes, never through a text codec.
      const QByteArray encodedPath = url.path(QUrl::FullyEncoded).toLatin1();
      paths.append(desktop::PathFromBytes(QByteArray::fromPercentEncoding(encodedPath)));
    }
  }
  QStringList accepted;
  for (const QString &p : paths)
    if (lists::IsPlayListDrop(p))
      accepted.append(p);
  return accepted;
}
