#include "XPMenuStyle.h"

#include "ControlTypes.h"
#include "SystemColors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace ov {

namespace {

QColor Sys(syscolor::Index Index) {
  return ColorToQColor(syscolor::SysColorRGB(Index));
}

// Marks a menu whose drop-down already hands the look on to its sub-menus.
constexpr const char *kStyledProperty = "ovXPMenuStyled";

} // namespace

TXPMenuColors XPMenuColors() {
  TXPMenuColors c;
  c.Text = Sys(syscolor::MenuText);
  c.Back = Sys(syscolor::BtnFace);
  c.IconBack = Sys(syscolor::BtnFace);
  c.Separator = Sys(syscolor::BtnFace);
  // A line in the face colour on the face would not show.
  c.SeparatorLine = Sys(syscolor::BtnShadow);
  c.Select = XPMenuDim(Sys(syscolor::Highlight), kMenuDimLevel);
  c.SelectBorder = Sys(syscolor::Highlight);
  c.SelectText = Sys(syscolor::MenuText);
  c.Checked = Sys(syscolor::Highlight);
  c.Disabled = Sys(syscolor::InactiveCaption);
  return c;
}

QColor XPMenuDim(const QColor &C, int Level) {
  const int keep = std::clamp(Level, 0, 100);
  auto mix = [keep](int v) { return (v * keep + 255 * (100 - keep) + 50) / 100; };
  return QColor(mix(C.red()), mix(C.green()), mix(C.blue()));
}

TXPMenuItemLook XPMenuItemLook(const TXPMenuColors &Colors, bool Selected, bool Enabled) {
  TXPMenuItemLook l;
  l.Back = Colors.Back;
  l.Selection = Selected && Enabled;
  l.SelectFill = Colors.Select;
  l.SelectBorder = Colors.SelectBorder;
  l.Text = !Enabled ? Colors.Disabled : (l.Selection ? Colors.SelectText : Colors.Text);
  return l;
}

TXPMenuItemLayout XPMenuItemLayout(const QRect &Item) {
  TXPMenuItemLayout l;
  const int x = Item.x(), y = Item.y(), w = Item.width(), h = Item.height();
  l.IconColumn = QRect(x, y, kMenuIconWidth, h);
  const int box = std::max(0, std::min(kMenuIconWidth - 6, h - 2));
  l.CheckBox = QRect(x + (kMenuIconWidth - box) / 2, y + (h - box) / 2, box, box);
  const int textLeft = x + kMenuIconWidth + kMenuTextGap;
  l.Text = QRect(textLeft, y, std::max(0, x + w - kMenuRightMargin - textLeft), h);
  l.Arrow = QRect(x + w - kMenuRightMargin, y, kMenuRightMargin, h);
  l.Selection = Item;
  l.SeparatorLine = QRect(textLeft, y + h / 2, std::max(0, x + w - textLeft), 1);
  return l;
}

QSize XPMenuItemSize(const QSize &Contents, bool Separator, bool HasShortcuts) {
  const int frame = kMenuIconWidth + kMenuTextGap + kMenuRightMargin;
  if (Separator)
    return {frame, kMenuSeparatorHeight};
  return {frame + Contents.width() + (HasShortcuts ? kMenuShortcutGap : 0),
          std::max(Contents.height() + 6, kMenuMinItemHeight)};
}

QString XPMenuFontFamily(const QStringList &Installed, const QString &DesktopFamily) {
  for (const QString &f : kMenuCjkFamilies)
    if (Installed.contains(f, Qt::CaseInsensitive))
      return f;
  return DesktopFamily;
}

QFont XPMenuFont() {
  QFont f(XPMenuFontFamily(QFontDatabase::families(), QApplication::font().family()));
  f.setPointSize(kMenuFontPoints);
  return f;
}

TXPMenuStyle::TXPMenuStyle() = default;

TXPMenuStyle *TXPMenuStyle::Instance() {
  static QPointer<TXPMenuStyle> s;
  if (!s) {
    s = new TXPMenuStyle;
    // Freed with the application, after the last menu.
    s->setParent(qApp);
  }
  return s;
}

void TXPMenuStyle::drawControl(ControlElement Element, const QStyleOption *Option,
                               QPainter *Painter, const QWidget *Widget) const {
  switch (Element) {
  case CE_MenuItem:
    DrawMenuItem(Option, Painter, Widget);
    return;
  case CE_MenuEmptyArea:
    Painter->fillRect(Option->rect, XPMenuColors().Back);
    return;
  default:
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
  }
}

void TXPMenuStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption *Option,
                                 QPainter *Painter, const QWidget *Widget) const {
  switch (Element) {
  case PE_PanelMenu:
    Painter->fillRect(Option->rect, XPMenuColors().Back);
    return;
  case PE_FrameMenu: {
    Painter->save();
    Painter->setPen(Sys(syscolor::BtnShadow));
    Painter->setBrush(Qt::NoBrush);
    Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
    Painter->restore();
    return;
  }
  default:
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
  }
}

QSize TXPMenuStyle::sizeFromContents(ContentsType Type, const QStyleOption *Option,
                                     const QSize &Size, const QWidget *Widget) const {
  if (Type == CT_MenuItem)
    if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(Option)) {
      if (mi->menuItemType == QStyleOptionMenuItem::Separator)
        return XPMenuItemSize(Size, true, false);
      if (mi->menuItemType == QStyleOptionMenuItem::Normal ||
          mi->menuItemType == QStyleOptionMenuItem::DefaultItem ||
          mi->menuItemType == QStyleOptionMenuItem::SubMenu)
        return XPMenuItemSize(Size, false, mi->text.contains(QLatin1Char('\t')));
    }
  return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
}

int TXPMenuStyle::pixelMetric(PixelMetric Metric, const QStyleOption *Option,
                              const QWidget *Widget) const {
  switch (Metric) {
  case PM_MenuPanelWidth:
  case PM_MenuHMargin:
  case PM_MenuVMargin:
    return 1;
  case PM_SmallIconSize:
    return 16;
  default:
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
  }
}

void TXPMenuStyle::DrawMenuItem(const QStyleOption *Option, QPainter *p,
                                const QWidget *Widget) const {
  const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(Option);
  if (!mi || mi->menuItemType == QStyleOptionMenuItem::Scroller ||
      mi->menuItemType == QStyleOptionMenuItem::TearOff) {
    QProxyStyle::drawControl(CE_MenuItem, Option, p, Widget);
    return;
  }
  const TXPMenuColors c = XPMenuColors();
  const TXPMenuItemLayout L = XPMenuItemLayout(mi->rect);
  p->save();
  p->fillRect(mi->rect, c.Back);
  if (mi->menuItemType == QStyleOptionMenuItem::EmptyArea ||
      mi->menuItemType == QStyleOptionMenuItem::Margin) {
    p->restore();
    return;
  }
  p->fillRect(L.IconColumn, c.IconBack);
  if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
    p->fillRect(mi->rect.adjusted(L.IconColumn.width(), 0, 0, 0), c.Separator);
    p->fillRect(L.SeparatorLine, c.SeparatorLine);
    p->restore();
    return;
  }

  const bool enabled = mi->state & State_Enabled;
  const bool selected = mi->state & State_Selected;
  const TXPMenuItemLook look = XPMenuItemLook(c, selected, enabled);
  if (look.Selection) {
    p->fillRect(L.Selection, look.SelectFill);
    p->setPen(look.SelectBorder);
    p->setBrush(Qt::NoBrush);
    p->drawRect(L.Selection.adjusted(0, 0, -1, -1));
  }

  const bool checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
  const QColor mark = enabled ? c.Checked : c.Disabled;
  if (checked && !L.CheckBox.isEmpty()) {
    const QRect b = L.CheckBox;
    p->fillRect(b, look.Selection ? look.SelectFill : XPMenuDim(c.Checked, kMenuDimLevel));
    p->setPen(mark);
    p->setBrush(Qt::NoBrush);
    p->drawRect(b.adjusted(0, 0, -1, -1));
    if (mi->icon.isNull()) {
      p->setRenderHint(QPainter::Antialiasing, true);
      if (mi->checkType == QStyleOptionMenuItem::Exclusive) {
        p->setPen(Qt::NoPen);
        p->setBrush(mark);
        p->drawEllipse(QRectF(b).center(), 3.0, 3.0);
      } else {
        const QPointF o = QRectF(b).center();
        QPainterPath tick;
        tick.moveTo(o + QPointF(-4, 0));
        tick.lineTo(o + QPointF(-1, 3));
        tick.lineTo(o + QPointF(4, -3));
        p->setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p->drawPath(tick);
      }
      p->setRenderHint(QPainter::Antialiasing, false);
    }
  }

  if (!mi->icon.isNull()) {
    const int s = pixelMetric(PM_SmallIconSize, Option, Widget);
    const QPixmap pm = mi->icon.pixmap(QSize(s, s), p->device()->devicePixelRatio(),
                                       enabled ? QIcon::Normal : QIcon::Disabled,
                                       checked ? QIcon::On : QIcon::Off);
    const QRect at(L.IconColumn.x() + (L.IconColumn.width() - s) / 2,
                   L.IconColumn.y() + (L.IconColumn.height() - s) / 2, s, s);
    p->drawPixmap(at, pm);
  }

  QString label = mi->text;
  QString shortcut;
  if (const qsizetype tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
    shortcut = label.mid(tab + 1);
    label.truncate(tab);
  }
  int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
  if (!proxy()->styleHint(SH_UnderlineShortcut, mi, Widget))
    flags |= Qt::TextHideMnemonic;
  p->setFont(mi->font);
  p->setPen(look.Text);
  p->drawText(L.Text, flags | Qt::AlignLeft, label);
  if (!shortcut.isEmpty())
    p->drawText(L.Text, Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignRight, shortcut);

  if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
    const QPointF o = QRectF(L.Arrow).center();
    const QPointF tri[] = {o + QPointF(-2, -4), o + QPointF(2, 0), o + QPointF(-2, 4)};
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(look.Text);
    p->drawPolygon(tri, 3);
  }
  p->restore();
}

void ApplyMenuStyle(QMenu *Menu) {
  if (!Menu)
    return;
  TXPMenuStyle *style = TXPMenuStyle::Instance();
  if (Menu->style() != style)
    Menu->setStyle(style);
  if (const QFont f = XPMenuFont(); Menu->font() != f)
    Menu->setFont(f);
  for (QAction *a : Menu->actions())
    if (QMenu *sub = a->menu(); sub && sub != Menu)
      ApplyMenuStyle(sub);
  if (!Menu->property(kStyledProperty).toBool()) {
    Menu->setProperty(kStyledProperty, true);
    // Sub-menus added after this call get the look before they can drop.
    // The menu's own font is left alone here: its owner may have set one.
    QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Menu] {
      for (QAction *a : Menu->actions())
        if (QMenu *sub = a->menu(); sub && sub != Menu && sub->style() != TXPMenuStyle::Instance())
          ApplyMenuStyle(sub);
    });
  }
}

} // namespace ov
