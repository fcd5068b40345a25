#pragma once

#include <array>
#include <cstdint>

// Colour values as the program stores them: 0x00BBGGRR, or, with the top bit
// set, a system colour whose low byte is the system colour index. The desktop
// has no such palette, so each index has one fixed equivalent here (the
// classic desktop scheme), and this is the only place that knows them.
namespace syscolor {

using TColor = int32_t;

// The indices the program uses by name.
enum Index : uint8_t {
  ScrollBar = 0,
  Background = 1,
  ActiveCaption = 2,
  InactiveCaption = 3,
  Menu = 4,
  Window = 5,
  WindowFrame = 6,
  MenuText = 7,
  WindowText = 8,
  CaptionText = 9,
  ActiveBorder = 10,
  InactiveBorder = 11,
  AppWorkspace = 12,
  Highlight = 13,
  HighlightText = 14,
  BtnFace = 15,
  BtnShadow = 16,
  GrayText = 17,
  BtnText = 18,
  InactiveCaptionText = 19,
  BtnHighlight = 20,
  DkShadow3D = 21,
  Light3D = 22,
  InfoText = 23,
  InfoBk = 24,
  HotLight = 26,
  GradientActiveCaption = 27,
  GradientInactiveCaption = 28,
  MenuHilight = 29,
  MenuBar = 30,
};

// The system colour value for an index (top bit set), as stored in a TColor.
constexpr TColor Of(Index index) {
  return static_cast<TColor>(0x80000000u | index);
}

namespace detail {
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
} // namespace detail

// 0x00BBGGRR of a system colour index; black for an index that has none.
constexpr uint32_t SysColorRGB(uint8_t index) {
  return index < detail::kSystemColors.size() ? detail::kSystemColors[index] : 0;
}

// Any colour value to 0x00BBGGRR: system colours become their fixed
// equivalent, plain colours lose their top byte.
uint32_t ColorToRGB(TColor color);

} // namespace syscolor
