#pragma once

// What the three media lists share: their file names and paths, the shape of
// an entry, the text of a list file's errors, the limits a list file is held
// to, and the logging category of the lists.

#include <QLoggingCategory>
#include <QString>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(lcLists)

namespace lists {

inline constexpr char kHistoryFileName[] = "History.xml";
inline constexpr char kFavoritesFileName[] = "Favorites.xml";
inline constexpr char kPlayListFileName[] = "PlayList.xml";

// The list files' paths: the data directory followed by the bare file name.
QString HistoryFilePath();
QString FavoritesFilePath();
QString PlayListFilePath();

// One entry of a list as the menus and the playlist hold it.
struct TListEntry {
  QString Path;
  QString Title;
  bool operator==(const TListEntry &) const = default;
};

// A list file is refused above this size: a real list of thousands of
// entries stays far below it, and a sparse file or a device never gets read
// into memory.
inline constexpr std::int64_t kMaxListFileBytes = std::int64_t(256) << 20;
// Elements nested deeper than this are refused: the format needs two levels,
// and nothing of a deeper tree is ever walked by recursion.
inline constexpr int kMaxListDepth = 64;

// A path as it may be quoted in a message: escaped bytes of a name that is
// not valid text show as U+FFFD, separators in the platform's form.
QString DisplayPath(const QString &FileName);

// The one form of a list file's error texts: List file "<path>": <cause>.
QString ListFileErrorText(const QString &FileName, const QString &Cause);

} // namespace lists
