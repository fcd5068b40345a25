#include "PlayerKeyTable.h"

namespace flash {

namespace {

using C = PlayerKeyCommand;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

const PlayerKey kKeys[] = {
    {Qt::Key_Space, kNone, C::TogglePlay, "Play or pause"},
    {Qt::Key_Left, kNone, C::SeekBack, "Back 5 seconds"},
    {Qt::Key_Right, kNone, C::SeekForward, "Forward 5 seconds"},
    {Qt::Key_Left, kShift, C::SeekBackLong, "Back 1 minute"},
    {Qt::Key_Right, kShift, C::SeekForwardLong, "Forward 1 minute"},
    {Qt::Key_Home, kNone, C::SeekStart, "Back to the start"},
    {Qt::Key_Up, kNone, C::VolumeUp, "Volume up"},
    {Qt::Key_Down, kNone, C::VolumeDown, "Volume down"},
    {Qt::Key_M, kNone, C::ToggleMute, "Mute or unmute"},
    {Qt::Key_BracketLeft, kNone, C::Slower, "Slower"},
    {Qt::Key_BracketRight, kNone, C::Faster, "Faster"},
    {Qt::Key_Backspace, kNone, C::NormalSpeed, "Normal speed"},
    {Qt::Key_Period, kNone, C::StepFrame, "Next frame (while paused)"},
};

} // namespace

std::span<const PlayerKey> playerKeys() {
  return kKeys;
}

std::optional<PlayerKeyCommand> playerKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
  for (const PlayerKey &k : kKeys)
    if (k.key == key && k.modifiers == mods)
      return k.command;
  return std::nullopt;
}

bool isPlayerKey(int key) {
  for (const PlayerKey &k : kKeys)
    if (k.key == key)
      return true;
  return false;
}

} // namespace flash
