#pragma once

#include "StreamUrl.h"

#include <QString>

// The directory the settings and list files live in: the executable's own,
// as the program has always kept them; when that cannot be written (a
// system-wide install), the user's data directory takes its place.
QString DataDirectory();
// The executable's directory with a trailing separator.
QString ExecutableDirectory();
// Points DataDirectory() somewhere else (tests); an empty path undoes it.
void SetDataDirectory(const QString &dir);
// The stream rule is desktop::IsStreamUrl; the callers of old name it bare.
using desktop::IsStreamUrl;

// DataDirectory() followed by the bare file name.
QString DataFilePath(const QString &fileName);
