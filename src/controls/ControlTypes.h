#pragma once

// Small value types shared by the skinned controls: colour numbers, rectangles
// with exclusive right and bottom edges (the controls' geometry is defined that
// way, and QRect's inclusive right edge would turn every rule into an
// off-by-one), and the event signatures, which carry the sender first.

#include <QColor>
#include <QKeyEvent>
#include <QObject>
#include <QRect>
#include <Qt>

#include <cstdint>
#include <functional>
#include <ostream>

namespace ov {

// The controls are described with 32-bit colour numbers 0x00BBGGRR; these turn
// them into QColor and back. System colours have one fixed value each
// (SystemColors.h), so every control looks the same whatever desktop theme is
// active.
using TColor = std::uint32_t; // 0x00BBGGRR

constexpr TColor RGBToColor(int r, int g, int b) {
  return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

inline QColor ColorToQColor(TColor c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

constexpr TColor QRgbToColor(unsigned int argb) {
  return RGBToColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
}

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Left and top edges included, right and bottom excluded.
  constexpr bool Contains(int x, int y) const {
    return x >= Left && x < Right && y >= Top && y < Bottom;
  }
  constexpr TRect Inflated(int d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
  constexpr TRect Offset(int dx, int dy) const {
    return {Left + dx, Top + dy, Right + dx, Bottom + dy};
  }
  QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  static TRect fromQRect(const QRect &r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  friend constexpr bool operator==(const TRect &, const TRect &) = default;
};

inline std::ostream &operator<<(std::ostream &os, const TRect &r) {
  return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

// Events are method pointers with the sender first.
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent =
    std::function<void(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

} // namespace ov
