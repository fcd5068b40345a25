#include "KeyboardShortcuts.h"

#include "DialogLook.h"
#include "MainActions.h"
#include "PlayerKeyTable.h"
#include "PlayerKeys.h"
#include "SkinDialog.h"
#include "ViewModes.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace app {

namespace {

QString KeyText(const QKeySequence &Key) {
  return Key.toString(QKeySequence::PortableText);
}

// A caption as the user reads it: no accelerator marks, no trailing dots.
QString PlainCaption(const char *Caption) {
  QString c = QString::fromUtf8(Caption);
  c.replace(QLatin1String("&&"), QString(QChar(0x1)));
  c.remove(u'&');
  c.replace(QChar(0x1), u'&');
  if (c.endsWith(QLatin1String("...")))
    c.chop(3);
  return c;
}

// The menu-bar keys carry the menu as their tag.
QString MenuKeyWhat(int Tag) {
  static const char *const menus[] = {"File", "View", "Control", "Favorites", "Help"};
  return Tag >= 0 && Tag < 5 ? QString::fromLatin1(menus[Tag]) + QStringLiteral(" menu")
                             : QString();
}

// Rows with the same text one after another become one row of keys.
void Add(std::vector<TShortcutRow> &Rows, const QString &Group, const QString &Keys,
         const QString &What) {
  if (!Rows.empty() && Rows.back().Group == Group && Rows.back().What == What) {
    Rows.back().Keys += QStringLiteral(", ") + Keys;
    return;
  }
  Rows.push_back({Group, Keys, What});
}

} // namespace

std::vector<TShortcutRow> KeyboardShortcutRows() {
  std::vector<TShortcutRow> rows;
  const QString window = QStringLiteral("Window");
  const QString fullScreen = QStringLiteral("Full screen");
  const QString playList = QStringLiteral("Playlist");
  const QString player = QStringLiteral("Player");

  // The window's commands, in table order; the menu keys by their menus.
  for (const TActionRow &r : MainActionRows()) {
    if (r.Key == QKeyCombination())
      continue;
    if (r.Field == &TMainActions::actFullScreen)
      continue; // with full screen below
    const bool menuKey = *r.Category == '\0';
    const QString what = menuKey ? MenuKeyWhat(r.Tag) : PlainCaption(r.Caption);
    if (!what.isEmpty())
      Add(rows, window, KeyText(QKeySequence(r.Key)), what);
  }

  for (const TActionRow &r : MainActionRows()) {
    if (r.Field != &TMainActions::actFullScreen)
      continue;
    Add(rows, fullScreen,
        KeyText(QKeySequence(r.Key)) + QStringLiteral(", ") +
            KeyText(QKeySequence(kFullScreenToggleKey)),
        QStringLiteral("Enter or leave full screen"));
  }
  Add(rows, fullScreen, KeyText(QKeySequence(kLeaveFullScreenKey)),
      QStringLiteral("Leave full screen"));

  // The playlist's own keys while it has the focus, then its menu's.
  for (const TListKey &k : PlayListKeys())
    Add(rows, playList, KeyText(QKeySequence(k.Key)), QString::fromUtf8(k.What));
  for (const TMenuRow &m : MainMenuRows()) {
    if (qstrcmp(m.Menu, "PlayListPop") != 0 || !m.Caption || m.Key == QKeyCombination())
      continue;
    Add(rows, playList, KeyText(QKeySequence(m.Key)), PlainCaption(m.Caption));
  }

  for (const flash::PlayerKey &k : flash::playerKeys())
    Add(rows, player, KeyText(QKeySequence(QKeyCombination(k.modifiers, k.key))),
        QString::fromUtf8(k.what));
  return rows;
}

QString KeyboardShortcutsMarkdown() {
  QString md = QStringLiteral("| Keys | What they do |\n|---|---|\n");
  QString group;
  for (const TShortcutRow &r : KeyboardShortcutRows()) {
    if (r.Group != group) {
      group = r.Group;
      md += QStringLiteral("| **") + group + QStringLiteral("** | |\n");
    }
    QString keys = r.Keys;
    // A "|" key would end the cell.
    keys.replace(u'|', QLatin1String("\\|"));
    md += QStringLiteral("| ") + keys + QStringLiteral(" | ") + r.What + QStringLiteral(" |\n");
  }
  return md;
}

} // namespace app

TfrmKeyboardShortcuts::TfrmKeyboardShortcuts(const ov::TSkinDialog &Skin, QWidget *Owner)
    : QDialog(Owner) {
  setObjectName(QStringLiteral("frmKeyboardShortcuts"));
  setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
  ov::ApplyFormLook(this, 11);
  const ov::TSinPaintStor &stor = *Skin.SStor();
  resize(kClientWidth + stor.IL() + stor.IR(), kClientHeight + stor.IT() + stor.IB());

  auto *title = new QLabel(QStringLiteral("Keyboard Shortcuts"), this);
  title->setObjectName(QStringLiteral("lblTitle"));
  title->setGeometry(8, 4, 300, 17);
  ov::ApplyLabelLook(title);

  const std::vector<app::TShortcutRow> rows = app::KeyboardShortcutRows();
  lvKeys = new QTableWidget(this);
  lvKeys->setObjectName(QStringLiteral("lvKeys"));
  lvKeys->setGeometry(8, 26, kClientWidth - 16, kClientHeight - 26 - ov::kButtonHeight - 14);
  lvKeys->setColumnCount(2);
  lvKeys->horizontalHeader()->hide();
  lvKeys->verticalHeader()->hide();
  lvKeys->setShowGrid(false);
  lvKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvKeys->setSelectionMode(QAbstractItemView::NoSelection);
  lvKeys->setFocusPolicy(Qt::NoFocus);
  // A long list of keys wraps in its column rather than widening it.
  lvKeys->setWordWrap(true);
  lvKeys->setStyleSheet(QStringLiteral(
      "QTableWidget { background: rgb(32, 32, 32); color: rgb(230, 230, 230); border: 1px solid "
      "rgb(70, 70, 70); }"));
  QString group;
  for (const app::TShortcutRow &r : rows) {
    if (r.Group != group) {
      group = r.Group;
      const int at = lvKeys->rowCount();
      lvKeys->insertRow(at);
      auto *head = new QTableWidgetItem(group);
      QFont bold = lvKeys->font();
      bold.setBold(true);
      head->setFont(bold);
      head->setForeground(QColor(255, 128, 0));
      lvKeys->setItem(at, 0, head);
      lvKeys->setSpan(at, 0, 1, 2);
    }
    const int at = lvKeys->rowCount();
    lvKeys->insertRow(at);
    lvKeys->setItem(at, 0, new QTableWidgetItem(r.Keys));
    lvKeys->setItem(at, 1, new QTableWidgetItem(r.What));
  }
  lvKeys->setColumnWidth(0, 150);
  lvKeys->horizontalHeader()->setStretchLastSection(true);
  lvKeys->verticalHeader()->setDefaultSectionSize(lvKeys->fontMetrics().height() + 4);
  lvKeys->resizeRowsToContents();

  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(kClientWidth - 8 - 74, kClientHeight - ov::kButtonHeight - 6, 74,
                        ov::kButtonHeight);
  ov::ApplyDialogButtons({btnClose});
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  Skin.Apply(this);
  btnClose->setFocus(Qt::OtherFocusReason);
}

void TfrmKeyboardShortcuts::Execute(const ov::TSkinDialog &Skin, QWidget *Owner) {
  TfrmKeyboardShortcuts dialog(Skin, Owner);
  dialog.exec();
}
