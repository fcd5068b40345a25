#pragma once

// The player's own keys, in one table: the control dispatches its key
// presses through it, the window routes keys to the player by it, and the
// list of keys the user is shown is made from it.

#include <Qt>

#include <optional>
#include <span>

namespace flash {

enum class PlayerKeyCommand {
  TogglePlay,
  SeekBack,
  SeekForward,
  SeekBackLong,
  SeekForwardLong,
  SeekStart,
  ToggleMute,
  VolumeUp,
  VolumeDown,
  Slower,
  Faster,
  NormalSpeed,
  StepFrame,
};

struct PlayerKey {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers; // exactly these (the keypad's aside)
  PlayerKeyCommand command;
  const char *what; // for the user
};

std::span<const PlayerKey> playerKeys();

// The command of a key pressed with these modifiers, if the player has one.
std::optional<PlayerKeyCommand> playerKeyCommand(int key, Qt::KeyboardModifiers modifiers);

// Whether the player has a command on this key with some modifiers.
bool isPlayerKey(int key);

} // namespace flash
