#pragma once

// The owner-drawn look of the window's popup menus: button-face background
// and icon column, the highlight colour for the selection, its border and the
// check marks, the inactive-caption colour for disabled items, a 24-pixel icon
// column and a 9-point CJK-capable font. One style draws every item of the
// menus it is given, whenever it was added, so nothing needs to re-apply it
// when a menu's entries change.

#include <QColor>
#include <QFont>
#include <QProxyStyle>
#include <QRect>
#include <QSize>
#include <QStringList>

class QMenu;

namespace ov {

// The menu styler's settings that concern the menus.
inline constexpr int kMenuIconWidth = 24;
inline constexpr int kMenuFontPoints = 9;
// How far the selection fill is taken from the highlight colour toward white:
// the highlight keeps this share, in percent.
inline constexpr int kMenuDimLevel = 30;
// Text starts this far right of the icon column.
inline constexpr int kMenuTextGap = 8;
// Between a label and its right-aligned shortcut.
inline constexpr int kMenuShortcutGap = 24;
// Right of the text: the room a sub-menu arrow is drawn in.
inline constexpr int kMenuRightMargin = 17;
// Items are at least as high as the icon column is wide, less a little.
inline constexpr int kMenuMinItemHeight = 22;
inline constexpr int kMenuSeparatorHeight = 5;
// The faces tried for the menus, in order; each covers the Chinese texts.
inline const QStringList kMenuCjkFamilies = {
    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};

// The colours of the styler, from the program's system-colour table.
struct TXPMenuColors {
  QColor Text;          // menu text
  QColor Back;          // button face
  QColor IconBack;      // button face
  QColor Separator;     // button face: the separator row
  QColor SeparatorLine; // the line drawn across it, visible on the face
  QColor Select;        // highlight, dimmed: the fill under a selected item
  QColor SelectBorder;  // highlight
  QColor SelectText;    // menu text
  QColor Checked;       // highlight: the check box and its mark
  QColor Disabled;      // inactive caption
};
TXPMenuColors XPMenuColors();

// C taken toward white so that it keeps Level percent of itself.
QColor XPMenuDim(const QColor &C, int Level);

// How one item is drawn.
struct TXPMenuItemLook {
  QColor Back;    // behind the text part
  QColor Text;    // label and shortcut
  bool Selection; // fill and border the whole item
  QColor SelectFill;
  QColor SelectBorder;
};
// Disabled items are never filled as selected (they cannot be chosen) and
// show their text in the disabled colour.
TXPMenuItemLook XPMenuItemLook(const TXPMenuColors &Colors, bool Selected, bool Enabled);

// Where the parts of an item go inside its rectangle.
struct TXPMenuItemLayout {
  QRect IconColumn;    // the left column, full height
  QRect CheckBox;      // centred in the icon column
  QRect Text;          // label left, shortcut right-aligned
  QRect Arrow;         // a sub-menu's arrow
  QRect Selection;     // the selected item's fill and border
  QRect SeparatorLine; // one pixel high, right of the icon column
};
TXPMenuItemLayout XPMenuItemLayout(const QRect &Item);

// The size of an item whose label (and icon) need Contents; Qt adds the
// shortcut column's width itself. HasShortcuts: the menu shows shortcuts.
QSize XPMenuItemSize(const QSize &Contents, bool Separator, bool HasShortcuts);

// The first CJK face of the list that is installed, else the desktop's.
QString XPMenuFontFamily(const QStringList &Installed, const QString &DesktopFamily);
// The menus' font: 9 points of that family.
QFont XPMenuFont();

class TXPMenuStyle : public QProxyStyle {
  Q_OBJECT
public:
  // Over the application's style; the one instance the menus share lives as
  // long as the application.
  TXPMenuStyle();
  static TXPMenuStyle *Instance();

  void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                   const QWidget *Widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget = nullptr) const override;
  QSize sizeFromContents(ContentsType Type, const QStyleOption *Option, const QSize &Size,
                         const QWidget *Widget) const override;
  int pixelMetric(PixelMetric Metric, const QStyleOption *Option = nullptr,
                  const QWidget *Widget = nullptr) const override;

private:
  void DrawMenuItem(const QStyleOption *Option, QPainter *Painter, const QWidget *Widget) const;
};

// Gives Menu the look and font, and every sub-menu it holds when it drops
// down, those added later included. Calling it again does no harm.
void ApplyMenuStyle(QMenu *Menu);

} // namespace ov
