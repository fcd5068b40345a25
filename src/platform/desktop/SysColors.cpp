#include "SysColors.h"

#include <array>

namespace {
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

// Index -> 0x00BBGGRR; the values of the classic light desktop scheme.
constexpr std::array<uint32_t, 31> kSystemColors = {
    rgb(212, 208, 200), // ScrollBar
    rgb(58, 110, 165),  // Background
    rgb(10, 36, 106),   // ActiveCaption
    rgb(128, 128, 128), // InactiveCaption
    rgb(212, 208, 200), // Menu
    rgb(255, 255, 255), // Window
    rgb(0, 0, 0),       // WindowFrame
    rgb(0, 0, 0),       // MenuText
    rgb(0, 0, 0),       // WindowText
    rgb(255, 255, 255), // CaptionText
    rgb(212, 208, 200), // ActiveBorder
    rgb(212, 208, 200), // InactiveBorder
    rgb(128, 128, 128), // AppWorkspace
    rgb(10, 36, 106),   // Highlight
    rgb(255, 255, 255), // HighlightText
    rgb(212, 208, 200), // BtnFace
    rgb(128, 128, 128), // BtnShadow
    rgb(128, 128, 128), // GrayText
    rgb(0, 0, 0),       // BtnText
    rgb(212, 208, 200), // InactiveCaptionText
    rgb(255, 255, 255), // BtnHighlight
    rgb(64, 64, 64),    // DkShadow3D
    rgb(212, 208, 200), // Light3D
    rgb(0, 0, 0),       // InfoText
    rgb(255, 255, 225), // InfoBk
    rgb(0, 0, 0),       // unused index 25
    rgb(0, 0, 128),     // HotLight
    rgb(166, 202, 240), // GradientActiveCaption
    rgb(192, 192, 192), // GradientInactiveCaption
    rgb(10, 36, 106),   // MenuHilight
    rgb(212, 208, 200), // MenuBar
};
} // namespace

uint32_t SysColorRGB(uint8_t index) {
  return index < kSystemColors.size() ? kSystemColors[index] : 0;
}

uint32_t ColorToRGB(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  if (value & 0x80000000u)
    return SysColorRGB(static_cast<uint8_t>(value & 0xFF));
  return value & 0x00FFFFFFu;
}
