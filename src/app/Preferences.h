#pragma once

// The player's own preferences, in a file of their own beside the settings
// file: the volume and mute, the last folder of the file dialogs, and where
// the last files were left. The file is ours to read back, but it is still
// outside input: every value is checked and one that does not fit is dropped.

#include "AtomicFile.h"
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

// The defaults for a file that is missing, unreadable or not ours. Anything
// but a regular file is refused without waiting. A damaged file (cut, not
// JSON, larger than any of ours) is moved aside beside itself
// (desktop::SetFileAside) so the save at exit does not replace it, and
// Notice, when given, gets the text that tells the user so.
TPreferences ReadPreferences(const QString &Path, QString *Notice = nullptr);
// desktop::ReplaceFileAtomically: every byte on the disk before the old file
// is replaced; a failure (a full disk, a read-only file, a FIFO in its
// place) leaves the old file as it was and is the result.
desktop::TReplaceResult WritePreferences(const QString &Path, const TPreferences &Prefs);

} // namespace app
