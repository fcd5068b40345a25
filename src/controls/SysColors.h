#pragma once

// Colours. The controls are described with 32-bit colour numbers 0x00BBGGRR and
// with the desktop's system colours; this is the one place that turns the first
// into QColor and gives the second fixed values, so every control looks the same
// whatever desktop theme is active.

#include "SystemColors.h"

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

// The system colours the controls name, by the program's one table of fixed
// equivalents.
namespace SysColor {
constexpr TColor Window = syscolor::SysColorRGB(syscolor::Window);
constexpr TColor WindowText = syscolor::SysColorRGB(syscolor::WindowText);
constexpr TColor BtnFace = syscolor::SysColorRGB(syscolor::BtnFace);
constexpr TColor BtnHighlight = syscolor::SysColorRGB(syscolor::BtnHighlight);
constexpr TColor BtnShadow = syscolor::SysColorRGB(syscolor::BtnShadow);
constexpr TColor ActiveCaption = syscolor::SysColorRGB(syscolor::ActiveCaption);
constexpr TColor GradientInactiveCaption = syscolor::SysColorRGB(syscolor::GradientInactiveCaption);
constexpr TColor Background = syscolor::SysColorRGB(syscolor::Background);
constexpr TColor InfoBk = syscolor::SysColorRGB(syscolor::InfoBk);
constexpr TColor Black = RGBToColor(0, 0, 0);
constexpr TColor White = RGBToColor(255, 255, 255);
} // namespace SysColor

} // namespace ov
