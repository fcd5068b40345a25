#pragma once

// The player's keys wherever the focus is in the main window: Space, the
// arrows, Home, M, the speed keys [ ] Backspace and the frame step . reach the
// player from any widget but a text field; in the playlist the keys it needs keep their list
// meaning (Up/Down, Page Up/Down, Home/End), Enter plays the current row and Delete removes the
// selection. A key that is an action's shortcut is the action's.

#include <QObject>
#include <QPointer>

#include <functional>
#include <span>

class QKeyEvent;
class QWidget;

namespace app {

enum class TKeyFocus { Player, PlayList, TextField, Other };

enum class TKeyRoute {
  Widget,         // the focused widget handles it as it would anyway
  Player,         // the player handles it, whatever has the focus
  PlayListPlay,   // the playlist plays its current row
  PlayListDelete, // the playlist removes its selected rows
};

// The keys the playlist keeps while it has the focus (without modifiers):
// its own moves through the rows, and what it does with the rows.
struct TListKey {
  Qt::Key Key;
  TKeyRoute Route;
  const char *What; // for the user
};
std::span<const TListKey> PlayListKeys();

// Pure: where a key pressed with `Focus` goes. Keys with Ctrl, Alt or Meta
// are never the player's; Shift only with the arrows (the long seek).
TKeyRoute RouteKey(int Key, Qt::KeyboardModifiers Modifiers, TKeyFocus Focus);

// What kind of widget has the focus, for RouteKey.
TKeyFocus FocusKind(const QWidget *Focus, const QWidget *Player, const QWidget *PlayList);

// Watches the key presses of one window (installed on the application, it
// looks only at that window's widgets) and sends the player's keys to the player.
class TPlayerKeys : public QObject {
  Q_OBJECT
public:
  TPlayerKeys(QWidget *Window, QWidget *Player, QWidget *PlayList, QObject *parent = nullptr);
  ~TPlayerKeys() override;

  std::function<void()> OnPlayListPlay;
  std::function<void()> OnPlayListDelete;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool IsActionShortcut(const QKeyEvent *Key) const;

  QPointer<QWidget> FWindow, FPlayer, FPlayList;
};

} // namespace app
