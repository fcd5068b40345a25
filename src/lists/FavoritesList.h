#pragma once

// The favorites' file, "Favorites.xml": named media in menu order. The
// Favorites menu and the Organize Favorites dialog are views of these
// entries; these functions are the changes of the file behind them.

#include "ListFiles.h"

#include <QString>

#include <optional>
#include <vector>

namespace lists {

struct TSaveFavorite {
  bool Added = false; // false: a favorite of exactly that name is there already
  bool First = false; // the list was empty, so the menu takes its separator with it
};

// Adds the favorite Path under Title to FileName (created when missing),
// unless a favorite of exactly that name (exact text, letter case counts) is
// there already: then nothing is added and nothing is said. The same path
// under another name is added. The file is rewritten either way.
TSaveFavorite SaveFavorites(const QString &FileName, const QString &Path, const QString &Title);

// Start-up: nothing when the file does not exist (none is created).
// Otherwise its entries in order (path, title; a title may be empty); when
// there is at least one, each entry's "ID" becomes its position, "MaxID" the
// count less one, and the file is saved.
std::optional<std::vector<TListEntry>> LoadFavorites(const QString &FileName);

// The favorites as they are, for the Organize Favorites dialog: each entry
// with its "ID" (which must be a whole number). Reads, never writes; an
// empty list when the file does not exist.
struct TFavoriteRow {
  QString Title;
  QString Path;
  int ID = 0;
  bool operator==(const TFavoriteRow &) const = default;
};
std::vector<TFavoriteRow> ReadFavorites(const QString &FileName);

// After Organize Favorites: the file becomes the rows, in order, numbered
// 0, 1, 2, ... Every row is kept, also two with the same path under two
// names. The new list is written beside the old one and renamed over it; no
// rows removes the file. A file that is there but can't be loaded is left
// as it was (EListFileError with IsLoadFailure()).
void RebuildFavorites(const QString &FileName, const std::vector<TListEntry> &Rows);

} // namespace lists
