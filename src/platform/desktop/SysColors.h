#pragma once

#include <cstdint>

// Colour values as the program stores them: 0x00BBGGRR, or, with the top bit
// set, a system colour whose low byte is the system colour index. The desktop
// has no such palette, so each index has one fixed equivalent here (the
// classic desktop scheme), and this is the only place that knows them.
using TColor = int32_t;

namespace syscolor {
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
} // namespace syscolor

// 0x00BBGGRR of a system colour index; black for an index that has none.
uint32_t SysColorRGB(uint8_t index);

// Any colour value to 0x00BBGGRR: system colours become their fixed
// equivalent, plain colours lose their top byte.
uint32_t ColorToRGB(TColor color);
