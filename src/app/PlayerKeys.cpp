#include "PlayerKeys.h"

#include "PlayerKeyTable.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace app {

namespace {

bool Within(const QWidget *W, const QWidget *Ancestor) {
  return W && Ancestor && (W == Ancestor || Ancestor->isAncestorOf(W));
}

} // namespace

std::span<const TListKey> PlayListKeys() {
  static const TListKey keys[] = {
      {Qt::Key_Up, TKeyRoute::Widget, "Move through the rows"},
      {Qt::Key_Down, TKeyRoute::Widget, "Move through the rows"},
      {Qt::Key_PageUp, TKeyRoute::Widget, "Move through the rows"},
      {Qt::Key_PageDown, TKeyRoute::Widget, "Move through the rows"},
      {Qt::Key_Home, TKeyRoute::Widget, "Move through the rows"},
      {Qt::Key_End, TKeyRoute::Widget, "Move through the rows"},
      {Qt::Key_Return, TKeyRoute::PlayListPlay, "Play the current row"},
      {Qt::Key_Enter, TKeyRoute::PlayListPlay, "Play the current row"},
      {Qt::Key_Delete, TKeyRoute::PlayListDelete, "Remove the selected rows"},
  };
  return keys;
}

TKeyRoute RouteKey(int Key, Qt::KeyboardModifiers Modifiers, TKeyFocus Focus) {
  if (Focus == TKeyFocus::TextField)
    return TKeyRoute::Widget;
  const Qt::KeyboardModifiers mods = Modifiers & ~Qt::KeypadModifier;
  const bool arrow = Key == Qt::Key_Left || Key == Qt::Key_Right;
  if (mods != Qt::NoModifier && !(mods == Qt::ShiftModifier && arrow))
    return TKeyRoute::Widget;
  if (Focus == TKeyFocus::PlayList) {
    for (const TListKey &k : PlayListKeys())
      if (k.Key == Key)
        return k.Route;
  }
  return flash::isPlayerKey(Key) ? TKeyRoute::Player : TKeyRoute::Widget;
}

TKeyFocus FocusKind(const QWidget *Focus, const QWidget *Player, const QWidget *PlayList) {
  if (qobject_cast<const QLineEdit *>(Focus) || qobject_cast<const QTextEdit *>(Focus) ||
      qobject_cast<const QPlainTextEdit *>(Focus) || qobject_cast<const QAbstractSpinBox *>(Focus))
    return TKeyFocus::TextField;
  if (const auto *combo = qobject_cast<const QComboBox *>(Focus); combo && combo->isEditable())
    return TKeyFocus::TextField;
  if (Within(Focus, Player))
    return TKeyFocus::Player;
  if (Within(Focus, PlayList))
    return TKeyFocus::PlayList;
  return TKeyFocus::Other;
}

TPlayerKeys::TPlayerKeys(QWidget *Window, QWidget *Player, QWidget *PlayList, QObject *parent)
    : QObject(parent), FWindow(Window), FPlayer(Player), FPlayList(PlayList) {
  qApp->installEventFilter(this);
}

TPlayerKeys::~TPlayerKeys() {
  if (qApp)
    qApp->removeEventFilter(this);
}

bool TPlayerKeys::IsActionShortcut(const QKeyEvent *Key) const {
  const QKeySequence pressed(Key->keyCombination());
  for (const QAction *a : FWindow->findChildren<QAction *>())
    if (!a->isSeparator() && a->shortcuts().contains(pressed))
      return true;
  return false;
}

bool TPlayerKeys::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress || !FWindow || !FPlayer)
    return false;
  auto *target = qobject_cast<QWidget *>(watched);
  // Only the window's own widgets; dialogs and menus are windows of their own.
  if (!target || target->window() != FWindow)
    return false;
  // A key the focused widget leaves travels up to its parents; it is looked
  // at once, where it was first delivered.
  const QWidget *focused = QApplication::focusWidget();
  if (focused && focused->window() == FWindow && target != focused)
    return false;
  auto *key = static_cast<QKeyEvent *>(event);
  const TKeyFocus focus = FocusKind(target, FPlayer, FPlayList);
  const TKeyRoute route = RouteKey(key->key(), key->modifiers(), focus);
  if (route == TKeyRoute::Widget || IsActionShortcut(key))
    return false;
  switch (route) {
  case TKeyRoute::Player:
    // The player takes its own keys itself.
    if (focus == TKeyFocus::Player)
      return false;
    if (FPlayer->isVisible()) {
      QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                     key->isAutoRepeat(), ushort(key->count()));
      QCoreApplication::sendEvent(FPlayer, &copy);
    }
    return true;
  case TKeyRoute::PlayListPlay:
    if (OnPlayListPlay)
      OnPlayListPlay();
    return true;
  case TKeyRoute::PlayListDelete:
    if (OnPlayListDelete)
      OnPlayListDelete();
    return true;
  case TKeyRoute::Widget:
    break;
  }
  return false;
}

} // namespace app
