#include "ImageButton.h"
#include "KeyboardShortcuts.h"
#include "MainFormFixture.h"
#include "PlayerKeyTable.h"
#include "SkinDialog.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every key the rows name, one by one.
QStringList ListedKeys(const std::vector<app::TShortcutRow> &rows, const QString &group) {
  QStringList keys;
  for (const app::TShortcutRow &r : rows)
    if (r.Group == group)
      keys += r.Keys.split(QStringLiteral(", "));
  return keys;
}

using KeyboardShortcuts = MainFormTest;

// The list is checked against the live window, not against another list:
// every shortcut of every action and menu item it has is listed.
TEST_F(KeyboardShortcuts, ListEveryKeyOfTheWindowThePlaylistAndThePlayer) {
  TfrmMain &w = make();
  const std::vector<app::TShortcutRow> rows = app::KeyboardShortcutRows();
  const QStringList windowKeys =
      ListedKeys(rows, QStringLiteral("Window")) + ListedKeys(rows, QStringLiteral("Full screen"));
  for (const TAction *a : w.atlMain.Actions()) {
    for (const QKeySequence &k : a->shortcuts()) {
      if (!k.toString().isEmpty()) {
        EXPECT_TRUE(windowKeys.contains(k.toString()))
            << a->objectName().toStdString() << ": " << k.toString().toStdString();
      }
    }
  }
  const QStringList listKeys = ListedKeys(rows, QStringLiteral("Playlist"));
  for (const QAction *a : w.PlayListPop->actions()) {
    // Items without a key of their own (the archive commands) have nothing to list.
    if (!a->isSeparator() && a->property("Tag").toInt() != app::kListAdd &&
        !a->shortcut().toString().isEmpty()) {
      EXPECT_TRUE(listKeys.contains(a->shortcut().toString())) << a->text().toStdString();
    }
  }
  for (const char *k : {"Return", "Del", "Up", "PgDown", "End"})
    EXPECT_TRUE(listKeys.contains(QString::fromLatin1(k))) << k;
  const QStringList playerKeys = ListedKeys(rows, QStringLiteral("Player"));
  for (const flash::PlayerKey &k : flash::playerKeys())
    EXPECT_TRUE(playerKeys.contains(QKeySequence(QKeyCombination(k.modifiers, k.key)).toString()))
        << k.what;
  // The rows read as the user reads the menus.
  bool open = false, esc = false, fileMenu = false;
  for (const app::TShortcutRow &r : rows) {
    open |= r.Keys == QLatin1String("Ctrl+O") && r.What == QLatin1String("Open File");
    esc |= r.Group == QLatin1String("Full screen") && r.Keys == QLatin1String("Esc");
    fileMenu |= r.Keys == QLatin1String("Alt+F") && r.What == QLatin1String("File menu");
    EXPECT_FALSE(r.What.contains(u'&')) << r.What.toStdString();
    EXPECT_FALSE(r.What.isEmpty()) << r.Keys.toStdString();
  }
  EXPECT_TRUE(open);
  EXPECT_TRUE(esc);
  EXPECT_TRUE(fileMenu);
}

TEST(KeyboardShortcutsReadme, HoldsTheSameTable) {
  QFile readme(QStringLiteral(OV_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  const QString table = app::KeyboardShortcutsMarkdown();
  EXPECT_TRUE(text.contains(table)) << "README.md should hold:\n" << table.toStdString();
}

TEST_F(KeyboardShortcuts, TheHelpMenuOpensThemInASkinnedDialog) {
  TfrmMain &w = make();
  w.show();
  QAction *item = nullptr;
  for (QAction *a : w.MenuPop5->actions())
    if (a->text() == QLatin1String("&Keyboard Shortcuts"))
      item = a;
  ASSERT_NE(item, nullptr);
  int shownRows = 0;
  bool skinned = false;
  QTimer::singleShot(0, [&] {
    auto *d = qobject_cast<TfrmKeyboardShortcuts *>(QApplication::activeModalWidget());
    if (!d)
      return;
    shownRows = d->lvKeys->rowCount();
    skinned =
        d->windowFlags().testFlag(Qt::FramelessWindowHint) &&
        d->findChild<ov::TSinImgBtn *>(QString::fromLatin1(ov::TSkinDialog::kCloseButtonName));
    d->btnClose->click();
  });
  item->trigger();
  const std::vector<app::TShortcutRow> rows = app::KeyboardShortcutRows();
  // One row per key row and one per group.
  EXPECT_EQ(shownRows, int(rows.size()) + 4);
  EXPECT_TRUE(skinned);
}

} // namespace
