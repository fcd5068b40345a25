#pragma once

// Menu items made at run time from the list files: the history items of the
// File menu and the favorite items of the Favorites menu.
//
// An item's caption is shown exactly as stored: QAction text would take "&"
// as an accelerator mark, so it is doubled there, and the stored caption is
// kept on the item for the click handlers (ListItemCaption).

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;

namespace lists {

// A click on a list item; Sender is the item. The main window passes its own
// handlers here through its dispatcher (for example by executing its internal
// actions HistoryClick and FavoriteClick with the item as sender), so an error
// raised while opening the media reaches the error box and never unwinds
// through Qt's event loop.
using TMenuClick = std::function<void(QObject *Sender)>;

struct TListMenuClicks {
  TMenuClick HistoryClick;  // the window's HistoryClickExecute
  TMenuClick FavoriteClick; // the window's FavoriteClickExecute
};

// The window's OpenMedia(Target, IsFile); its result is not used here.
using TOpenMedia = std::function<void(const QString &Target, bool IsFile)>;

// Creates an item owned by Parent and places it in Parent's item list. With
// Title empty it is a history item: caption Path, no hint, click
// Clicks.HistoryClick; a Path of "-" makes it a separator. With a Title it is
// a favorite item: caption Title, hint Path, click Clicks.FavoriteClick.
// Index equal to the position of the last item, or to the item count,
// appends; any other Index inserts before the item at that position. An Index
// outside 0..count throws std::out_of_range and creates nothing.
QAction *AddListMenuItem(int Index, QMenu *Parent, const QString &Path, const QString &Title,
                         const TListMenuClicks &Clicks);

// Whether Item was made by AddListMenuItem.
bool IsListItem(const QAction *Item);
// The caption of a list item as stored (without the "&" doubling), and its
// hint (empty for history items). Empty for actions not made here.
QString ListItemCaption(const QAction *Item);
QString ListItemHint(const QAction *Item);

// Text for QAction::setText that shows Caption literally.
QString MenuText(const QString &Caption);

// Destroys the item at Position of Menu (out of range throws
// std::out_of_range). An item the menu owns (every list
// item) is deleted; one owned by someone else (a window action) is only taken
// out of the menu, so its owner's pointer stays good.
void DestroyMenuItem(QMenu *Menu, int Position);

} // namespace lists
