#include "PlayListPanel.h"

#include "PathBytes.h"
#include "UiConstants.h"
#include "UserDialogs.h"
#include "uIListControl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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

void TPlayListPanel::AppendRows(const std::vector<lists::TPlayListEntry> &Entries) {
  for (const lists::TPlayListEntry &e : Entries) {
    FModel.Append(e);
    Lv->Items().Add(e.Title);
  }
}

void TPlayListPanel::ClearRows() {
  FModel.Clear();
  Lv->Items().Clear();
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
}

bool TPlayListPanel::PlayListShortcut(const QKeyEvent *Key, bool Trigger) const {
  if (!FPopup)
    return false;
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
