#pragma once

// The skinned menu bar (five picture buttons that drop their menus), the
// window menu's commands and the Help commands that open web pages.

#include "ControlTypes.h"
#include "MainActions.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>

class QAction;
class QMenu;
class QWidget;

namespace ov {
class TSinImgBtn;
class TImgPaintControl;
} // namespace ov

namespace app {

using ov::TImgPaintControl;
using ov::TSinImgBtn;

inline constexpr int kMenuPanelHeight = 26;
inline constexpr int kMenuButtonTop = 4;
inline constexpr int kMenuButtonHeight = 18;
inline constexpr QSize kPlayListToggleSize{32, 16};

// One button of the menu bar: its tag (1 to 5, also the number of its menu),
// place, width and the name its pictures carry.
struct TMenuButtonRow {
  const char *Name;
  int Tag;
  int Left;
  int Width;
  const char *Picture; // :/skin/menu_<Picture>_<state>.png
};
inline constexpr std::array<TMenuButtonRow, 5> kMenuButtons{{
    {"SinFIle", 1, 10, 33, "file"},
    {"SinView", 2, 49, 39, "view"},
    {"SInControl", 3, 96, 49, "control"},
    {"SinFavourite", 4, 151, 64, "favorites"},
    {"SinHelp", 5, 223, 38, "help"},
}};

// The tag a sender carries: an action's own, or a "Tag" property.
int SenderTag(const QObject *Sender);

// The menu bar: the panel MenuPanel and its five buttons, each dropping the
// menu of its tag (MenuPop1 to MenuPop5) under itself.
class TSkinMenuBar : public QObject {
  Q_OBJECT
public:
  // Menus[i] is the menu of tag i + 1. The panel is created on Parent; its
  // owner puts it in its layout.
  TSkinMenuBar(QWidget *Parent, const std::array<QMenu *, 5> &Menus);
  ~TSkinMenuBar() override;

  TImgPaintControl *MenuPanel = nullptr;
  TSinImgBtn *SinFIle = nullptr;
  TSinImgBtn *SinView = nullptr;
  TSinImgBtn *SInControl = nullptr;
  TSinImgBtn *SinFavourite = nullptr;
  TSinImgBtn *SinHelp = nullptr;
  // The playlist's toggle buttons, 32 x 16 on one spot: the one in front is
  // the one seen. Their owner places them and says what a click runs.
  TSinImgBtn *PLLeft = nullptr;
  TSinImgBtn *PLRight = nullptr;

  // Shows a menu at a screen point and returns when it has closed; the default
  // runs the menu's own loop. Tests replace it.
  std::function<void(QMenu *Menu, QPoint ScreenPos)> PopupFunc;

  // The button of tag 1 to 5, nullptr for any other.
  TSinImgBtn *ButtonOfTag(int Tag) const;
  // Where the button's menu drops: one pixel below it, aligned with its left.
  static QPoint DropPoint(const QWidget *Button);

  // Drops the menu of the sender's tag under the sender, a menu-bar button.
  void MenuClickExecute(QObject *Sender);
  // The Alt keys: the action's tag 0 to 4 picks the button, which then drops
  // its menu as on a click; any other tag does nothing.
  void MenuClickActionExecute(QObject *Sender);

  void LoadPictures();

private:
  std::array<QMenu *, 5> FMenus;
  std::array<TSinImgBtn *, 5> FButtons{};
};

// The window menu's commands on one top-level window, and its Restore and
// Maximize entries kept in step with the window's real state, however that
// state changed (caption, window manager, the menu itself).
class TWindowMenu : public QObject {
  Q_OBJECT
public:
  // Restore and Maximize are the menu's entries to keep in step (either may be
  // null).
  TWindowMenu(QWidget *Window, QAction *Restore, QAction *Maximize);
  ~TWindowMenu() override;

  // A window-menu item chose a command: its tag is the command.
  void SysMenuExExecute(QObject *Sender);
  // Performs a system command on the window; unknown commands do nothing.
  void WMSysCommand(int Command);
  // Enables Restore and Maximize as the window's state says.
  void UpdateEntries();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  QWidget *FWindow;
  QAction *FRestore;
  QAction *FMaximize;
};

// The owner-drawn look of the window's popup menus (the window menu keeps
// the desktop's own).
void StyleMenus(std::initializer_list<QMenu *> Menus);
// A menu is about to drop down: its items, those added since included, take
// the look. Sender is the menu; anything else is left alone.
void XPMenuPopExecute(QObject *Sender);

// The Help commands' pages, on the one web host of the build.
inline constexpr char16_t kHelpContentPath[] = u"/help/how-to-play-flv-files/";
inline constexpr char16_t kSupportPath[] = u"/products/orlan-view/";

// Opens the online help and reports a failure to open it.
void actContentExecute(QWidget *Parent = nullptr);
// Opens the product support page and reports a failure to open it.
void actSupportedForumExecute(QWidget *Parent);

} // namespace app
