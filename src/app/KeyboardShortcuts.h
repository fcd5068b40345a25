#pragma once

// Every key of the program, made from where the keys are defined: the
// window's action table, the menus' own items, full screen's extra keys, the
// playlist's keys and the player's key table. Help > "Keyboard Shortcuts"
// shows them in a small skinned dialog; the README holds the same table.

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QTableWidget;
class QPushButton;

namespace ov {
class TSkinDialog;
}

namespace app {

struct TShortcutRow {
  QString Group; // "Window", "Full screen", "Playlist", "Player"
  QString Keys;  // "Ctrl+O", "Alt+Return, F"
  QString What;
};

std::vector<TShortcutRow> KeyboardShortcutRows();

// The rows as a Markdown table, one section row per group.
QString KeyboardShortcutsMarkdown();

} // namespace app

// The dialog: the rows in a table under their groups, and Close.
class TfrmKeyboardShortcuts : public QDialog {
  Q_OBJECT
public:
  static constexpr int kClientWidth = 420;
  static constexpr int kClientHeight = 380;

  TfrmKeyboardShortcuts(const ov::TSkinDialog &Skin, QWidget *Owner);
  static void Execute(const ov::TSkinDialog &Skin, QWidget *Owner);

  QTableWidget *lvKeys = nullptr;
  QPushButton *btnClose = nullptr;
};
