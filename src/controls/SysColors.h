#pragma once

// Colours. The controls are described with 32-bit colour numbers 0x00BBGGRR and
// with the desktop's system colours; this is the one place that turns the first
// into QColor and gives the second fixed values, so every control looks the same
// whatever desktop theme is active.

#include <QColor>

#include <cstdint>

namespace ov {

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

// Fixed equivalents of the system colours the controls name (the classic
// desktop scheme's values).
namespace SysColor {
constexpr TColor Window = RGBToColor(255, 255, 255);
constexpr TColor WindowText = RGBToColor(0, 0, 0);
constexpr TColor BtnFace = RGBToColor(212, 208, 200);
constexpr TColor BtnHighlight = RGBToColor(255, 255, 255);
constexpr TColor BtnShadow = RGBToColor(128, 128, 128);
constexpr TColor ActiveCaption = RGBToColor(10, 36, 106);
constexpr TColor GradientInactiveCaption = RGBToColor(192, 192, 192);
constexpr TColor Background = RGBToColor(58, 110, 165);
constexpr TColor InfoBk = RGBToColor(255, 255, 225);
constexpr TColor Black = RGBToColor(0, 0, 0);
constexpr TColor White = RGBToColor(255, 255, 255);
} // namespace SysColor

} // namespace ov
