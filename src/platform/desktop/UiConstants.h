#pragma once

#include <cstdint>

// Sizes and colours the window's layout and the player agree on. Colours are
// 0x00BBGGRR values, as the controls store them.
namespace ui {

struct Rgb {
  int red, green, blue;
};

// The face of the player's control bar, of its on-screen texts and of the
// About box; the window loads the player with it.
inline constexpr Rgb kPanelFace{204, 222, 242};
inline constexpr int32_t kPanelFaceColor =
    kPanelFace.red | kPanelFace.green << 8 | kPanelFace.blue << 16;
// The playlist's rows on 64, 64, 64.
inline constexpr int32_t kPlayListColor = 0x00404040;
// The playlist panel's width as designed, and before the settings file says otherwise.
inline constexpr int kPlayListDesignWidth = 136;
// The player's control bar along the bottom of the video area; snapshots
// leave exactly these rows out.
inline constexpr int kControlBarHeight = 37;
// The main window's size as designed.
inline constexpr int kWindowWidth = 565;
inline constexpr int kWindowHeight = 423;

} // namespace ui
