#pragma once

// The mouse messages the player control takes through its WndProc, numbered
// as the Windows messages are, so a subclass can watch and withhold them by
// number. Qt's mouse events are turned into these by the control.

#include <Qt>

#include <cstdint>

constexpr uint32_t WM_MOUSEFIRST = 0x0200;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MOUSELAST = 0x020A;

// Key flags in the low word of wParam.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;

struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

inline bool isMouseMessage(uint32_t msg) {
  return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}

// x and y packed as the low and high words of lParam.
inline intptr_t makeLParam(int x, int y) {
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
// Each word read back as a signed 16-bit number, so positions left of or
// above the control (while a button is held) come out negative.
inline int lParamX(intptr_t lParam) {
  return static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF));
}
inline int lParamY(intptr_t lParam) {
  return static_cast<int16_t>(static_cast<uint16_t>((lParam >> 16) & 0xFFFF));
}

inline uintptr_t keyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uintptr_t f = 0;
  if (buttons & Qt::LeftButton)
    f |= MK_LBUTTON;
  if (buttons & Qt::RightButton)
    f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton)
    f |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier)
    f |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier)
    f |= MK_CONTROL;
  return f;
}

// The modifier keys of a message's key flags (low word of wParam).
inline Qt::KeyboardModifiers shiftFromKeyFlags(uintptr_t wParam) {
  Qt::KeyboardModifiers m;
  if (wParam & MK_SHIFT)
    m |= Qt::ShiftModifier;
  if (wParam & MK_CONTROL)
    m |= Qt::ControlModifier;
  return m;
}
// The buttons held, from the same key flags.
inline Qt::MouseButtons buttonsFromKeyFlags(uintptr_t wParam) {
  Qt::MouseButtons b;
  if (wParam & MK_LBUTTON)
    b |= Qt::LeftButton;
  if (wParam & MK_RBUTTON)
    b |= Qt::RightButton;
  if (wParam & MK_MBUTTON)
    b |= Qt::MiddleButton;
  return b;
}
