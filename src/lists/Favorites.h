#pragma once

// The favorites in the Favorites menu (MenuPop4):
//
//   0  Add to Favorites     (window action)
//   1  Organize Favorites   (window action)
//   2  the form's separator (gone once Organize Favorites rebuilt the menu)
//   3  a separator that came with the first favorite
//   4 ..                    the favorites, in the order of "Favorites.xml"
//
// A run of separators shows as one line, so the user sees the two commands,
// a line and the favorites. An entry without a name shows its path and opens
// as a history item does.
//
// How the main window uses this, one line per handler:
//
//   void TfrmMain::SaveFavorites(const QString &FileName, const QString &Path,
//                                const QString &Title)
//   { lists::SaveFavoritesMenu(MenuPop4, FileName, Path, Title, FListClicks); }
//   void TfrmMain::LoadFavoritesMenu()  // a creation step, after the history menu
//   { lists::LoadFavoritesMenu(MenuPop4, lists::FavoritesFilePath(), FListClicks); }
//
// Errors are EListFileError and reach the window's dispatcher.

#include "FavoritesList.h"
#include "ListMenu.h"

#include <vector>

class QMenu;
class QObject;

namespace lists {

// Add to Favorites and Organize Favorites stand above everything made here.
constexpr int kFixedFavoritesItems = 2;

// Adds the favorite to FileName and, when the file took it, to the end of the
// menu; the first favorite brings a separator with it. A name that is taken
// (exact text) adds nothing and says nothing.
TSaveFavorite SaveFavoritesMenu(QMenu *MenuPop4, const QString &FileName, const QString &Path,
                                const QString &Title, const TListMenuClicks &Clicks);

// Start-up: nothing when FileName does not exist. Otherwise its entries are
// renumbered and saved (LoadFavorites), and when there is one at least, a
// separator and one item per entry follow the form's items.
void LoadFavoritesMenu(QMenu *MenuPop4, const QString &FileName, const TListMenuClicks &Clicks);

// Opens the favorite item Sender: its path or URL, as a stream when
// desktop::IsStreamUrl says it is one, as a local file otherwise. Nothing
// changes in the lists. An action not made by AddListMenuItem opens nothing.
void FavoriteClickExecute(QObject *Sender, const TOpenMedia &OpenMedia);

// After Organize Favorites: the file becomes Rows (RebuildFavorites), and
// only once it is written the menu follows: everything below the two
// commands goes, then a separator and the rows' items when there are rows. A
// file that can't be written throws and leaves file and menu as they were.
void RebuildFavoritesMenu(QMenu *MenuPop4, const QString &FileName,
                          const std::vector<TListEntry> &Rows, const TListMenuClicks &Clicks);

} // namespace lists
