#include "PlayerControlHost.h"

TShockwaveFlashEx::TShockwaveFlashEx(QWidget *parent) : TShockwaveFlash(parent) {}

void TShockwaveFlashEx::CreateWnd() {
  setEnabled(true);
  show();
  raise();
}

void TShockwaveFlashEx::WndProc(TMessage &Message) {
  if (!isMouseMessage(Message.Msg)) {
    TShockwaveFlash::WndProc(Message);
    return;
  }
  const Qt::KeyboardModifiers Shift = shiftFromKeyFlags(Message.WParam & 0xFFFF);
  const int X = lParamX(Message.LParam);
  const int Y = lParamY(Message.LParam);

  switch (Message.Msg) {
  case WM_MOUSEMOVE:
    MouseMove(Shift, X, Y);
    break;
  case WM_LBUTTONDOWN:
    MouseDown(Qt::LeftButton, Shift, X, Y);
    FMousePressed = true;
    break;
  case WM_LBUTTONUP:
    MouseUp(Qt::LeftButton, Shift, X, Y);
    FMousePressed = false;
    break;
  case WM_RBUTTONDOWN:
    FMousePressed = true;
    break;
  case WM_RBUTTONUP:
    if (FPopupMenu && FMousePressed) {
      FMousePressed = false;
      FPopupMenu->popup(mapToGlobal(QPoint(X, Y)));
    }
    break;
  default:
    break;
  }

  // What the control itself may see.
  if (Message.Msg == WM_RBUTTONDOWN && !Menu()) {
    Message.Result = 0;
    return;
  }
  if (FLockMouseClick && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONUP ||
                          Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONUP)) {
    Message.Result = 0;
    return;
  }
  TShockwaveFlash::WndProc(Message);
}

void TShockwaveFlashEx::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                  int Y) {
  emit OnMouseDown(Button, Shift, X, Y);
}

void TShockwaveFlashEx::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  emit OnMouseUp(Button, Shift, X, Y);
  if (FMousePressed)
    Click();
}

void TShockwaveFlashEx::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  emit OnMouseMove(Shift, X, Y);
}

void TShockwaveFlashEx::Click() {
  emit OnClick();
}
