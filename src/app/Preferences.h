#pragma once

// The player's own preferences, in a file of their own beside the settings
// file: the volume and mute, the last folder of the file dialogs, and where
// the last files were left. The file is ours to read back, but it is still
// outside input: every value is checked and one that does not fit is dropped.

#include "Resume.h"

#include <QString>

namespace app {

inline constexpr char kPreferencesFileName[] = "orlanview-preferences.json";

struct TPreferences {
  double Volume = 1.0; // 0..1
  bool Muted = false;
  QString LastFolder;
  TResumeList Positions;
};

// The defaults for a file that is missing, unreadable or not ours.
TPreferences ReadPreferences(const QString &Path);
// Written whole to a temporary file and renamed over the old one; false when
// that failed (the old file stays).
bool WritePreferences(const QString &Path, const TPreferences &Prefs);

} // namespace app
