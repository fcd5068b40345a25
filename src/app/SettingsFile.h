#pragma once

// "vevuredu.dat": 7 bytes, no signature. Offset 0: the playlist panel's width
// (signed 32-bit little-endian); 4, 5, 6: the Display Playlist, Auto Replay
// and Always on top switches, one byte each.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

inline constexpr char kSettingsFileName[] = "vevuredu.dat";

struct TSettingsData {
  int32_t PlayListWidth = 0;
  // The bytes as read: a value other than 0 or 1 still counts as "differs".
  uint8_t ShowPlayList = 0;
  uint8_t AutoReplay = 0;
  uint8_t AlwaysOnTop = 0;
};

// Reads the fields in order the way a plain stream read does at the end of
// the data: a short read fills only what is there. The width starts at 0 and
// keeps its missing high bytes 0; the three switches share one variable, so
// a missing switch repeats the one before it, or is 0 for the first.
TSettingsData DecodeSettings(const QByteArray &bytes);
QByteArray EncodeSettings(int32_t playListWidth, bool showPlayList, bool autoReplay,
                          bool alwaysOnTop);

// Nothing when the file does not exist. Anything but a regular file (a FIFO,
// a device, a folder) is refused without waiting; throws std::runtime_error
// naming the file and the cause.
std::optional<TSettingsData> ReadSettingsFile(const QString &path);
// desktop::ReplaceFileAtomically: the old file stays until the new one is
// whole on the disk, a link is written through, and a read-only file or
// anything but a regular file is refused; throws std::runtime_error naming
// the file and the cause.
void WriteSettingsFile(const QString &path, const QByteArray &bytes);
