#pragma once

// The fixed colours of the list styles, shared by the styled list control's
// frame and scroll bar and the list box's rows. Private to this folder.

#include "ControlTypes.h"

namespace ov {
inline constexpr TColor kFlatFrame = RGBToColor(128, 128, 142);
inline constexpr TColor kFlatSelPen = RGBToColor(49, 106, 197);
inline constexpr TColor kFlatSelFill = RGBToColor(193, 210, 238);
inline constexpr TColor kFlatActivePen = RGBToColor(160, 150, 131);
inline constexpr TColor kFlatActiveFill = RGBToColor(247, 222, 156);
inline constexpr TColor kLowGrey = RGBToColor(196, 187, 181);
inline constexpr TColor kLowSpaceDown = RGBToColor(110, 110, 110);
inline constexpr TColor kFlatTrackLine = RGBToColor(194, 194, 201);
inline constexpr TColor kFlatPartFill = RGBToColor(78, 146, 214);
inline constexpr TColor kFlatHotPen = RGBToColor(192, 220, 192);
inline constexpr TColor kLowFocusedText = RGBToColor(255, 200, 0);
inline constexpr TColor kLowActiveText = RGBToColor(255, 157, 60);
} // namespace ov
