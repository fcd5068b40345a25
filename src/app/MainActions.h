#pragma once

// The main window's commands and menus, built from one static table each, so
// the names, captions, shortcuts, tags and menu order stand in one place and
// tests can read them row by row.

#include "ActionList.h"

#include <QKeyCombination>

#include <span>

class QAction;
class QMenu;
class QWidget;

// Every action of the window, under the names the handlers use.
struct TMainActions {
  TActionList atlMain;
  TAction *actOpenFile = nullptr, *actOpenUrl = nullptr, *actExit = nullptr, *actFLVInfo = nullptr,
          *actOriginal = nullptr, *actDouble = nullptr, *actFixSize = nullptr,
          *actFullScreen = nullptr, *actAbout = nullptr, *actAlignTop = nullptr,
          *actUpdate = nullptr, *actSupportedForum = nullptr, *actPlay = nullptr,
          *actStop = nullptr, *actPause = nullptr, *actAssociateFlvFile = nullptr,
          *actContent = nullptr, *actAutoReplay = nullptr, *Add2Favorites = nullptr,
          *OrganizeFavorites = nullptr, *ActThumbnail = nullptr, *actAddPlayList = nullptr,
          *MenuClick = nullptr, *SFormCreate = nullptr, *SFormShow = nullptr,
          *SFormDistory = nullptr, *SFormReSize = nullptr, *SFormPaint = nullptr,
          *ReSetSinImage = nullptr, *ClearImgState = nullptr, *SFormMin = nullptr,
          *ViewSizeControl = nullptr, *SFormDoubleClick = nullptr, *HistoryClick = nullptr,
          *FavoriteClick = nullptr, *actPlayList = nullptr, *XPMenuPop = nullptr,
          *ListControl = nullptr, *ConfigSave = nullptr, *ConfigLoad = nullptr, *MFile = nullptr,
          *MView = nullptr, *MControl = nullptr, *MFavourites = nullptr, *MHelp = nullptr,
          *MenuClickAction = nullptr, *actClearHistory = nullptr, *SysMenuEx = nullptr,
          *actConvertMp4 = nullptr, *actSaveRepaired = nullptr, *actKeyboardShortcuts = nullptr;
};

// The popup menus, and the items later handlers address by name.
struct TMainMenus {
  QMenu *MenuPop1 = nullptr, *MenuPop2 = nullptr, *MenuPop3 = nullptr, *MenuPop4 = nullptr,
        *MenuPop5 = nullptr, *ControlPop = nullptr, *PlayListPop = nullptr, *SysPop = nullptr;
  QAction *N1 = nullptr;     // File: the separator the history follows
  QAction *Clear1 = nullptr; // File: "Clear &History"
  QAction *Restor1 = nullptr, *MinimizeN1 = nullptr, *MaximizeX1 = nullptr, *CloseC1 = nullptr;
};

namespace app {

// Window commands the window menu's items carry as their tags.
inline constexpr int SC_MINIMIZE = 0xF020;
inline constexpr int SC_MAXIMIZE = 0xF030;
inline constexpr int SC_CLOSE = 0xF060;
inline constexpr int SC_RESTORE = 0xF120;

// The playlist menu's tags, as ListControlExecute reads them.
enum TPlayListTag : int {
  kListClear = 0,
  kListMoveUp = 1,
  kListMoveDown = 2,
  kListDelete = 3,
  kListAdd = 4,
  kListConvert = 5, // the archive commands, on the chosen rows
  kListRepair = 6,
};

enum TCheck : int { kCommand = -1, kToggle = 0, kToggleOn = 1 };

struct TActionRow {
  const char *Name;
  const char *Caption; // UTF-8
  const char *Category;
  QKeyCombination Key; // QKeyCombination() for none
  int Tag;
  int Group;
  // Toggles show their mark even while unchecked.
  TCheck Check;
  TAction *TMainActions::*Field;
};
std::span<const TActionRow> MainActionRows();

// One item of a popup menu, in menu order. An item is either the action
// `Runs` itself (Caption null), a separator (Runs null), or an item of its
// own with a caption, key and tag that runs `Runs` with the item as sender.
struct TMenuRow {
  const char *Menu;
  const char *Item;
  const char *Runs;
  const char *Caption;
  QKeyCombination Key; // own items: none means the action's shortcut
  int Tag;
  bool Enabled;       // own items: enabled at start (and while `Runs` has a handler)
  bool FollowsAction; // own items: enabled exactly while `Runs` is
  QAction *TMainMenus::*Field;
};
std::span<const TMenuRow> MainMenuRows();

// Creates every action on `owner` (so its shortcut works anywhere in the
// window) in table order.
void BuildMainActions(QWidget *owner, TMainActions &a);
// Creates the popup menus and their fixed items; own items run their action
// with themselves as the sender. Menus other than File and Favorites get
// their missing accelerator letters (MenuHotkeys.h).
void BuildMainMenus(QWidget *owner, const TMainActions &a, TMainMenus &m);

} // namespace app
