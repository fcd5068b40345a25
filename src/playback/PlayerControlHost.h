#pragma once

// The host's subclass of the player control: it watches the mouse messages
// that reach the control, turns them into ordinary mouse and click events of
// the host, pops the host's menu up on a right click, keeps the control's own
// menu away and can hold clicks back from the control.

#include "ShockwaveFlash.h"

#include <QMenu>
#include <QPointer>

class TShockwaveFlashEx : public TShockwaveFlash {
  Q_OBJECT
  Q_PROPERTY(bool LockMouseClick READ LockMouseClick WRITE setLockMouseClick)

public:
  explicit TShockwaveFlashEx(QWidget *parent = nullptr);

  // When true, left-button messages and the right-button release are kept
  // from the control.
  bool LockMouseClick() const { return FLockMouseClick; }
  void setLockMouseClick(bool value) { FLockMouseClick = value; }

  QMenu *PopupMenu() const { return FPopupMenu; }
  void setPopupMenu(QMenu *menu) { FPopupMenu = menu; }

  // The host calls this after a successful load: the control is shown and
  // takes input again.
  void CreateWnd();

  // A button went down on the control and its release has not been handled.
  bool MousePressed() const { return FMousePressed; }

signals:
  void OnMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void OnMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void OnMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void OnClick();

protected:
  void WndProc(TMessage &Message) override;

  virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  // Raises OnMouseUp, then Click when a press on the control is pending.
  virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void Click();

private:
  bool FLockMouseClick = false;
  bool FMousePressed = false;
  QPointer<QMenu> FPopupMenu;
};
