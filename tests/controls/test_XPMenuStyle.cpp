#include "XPMenuStyle.h"

#include "ControlTypes.h"
#include "SystemColors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ov;

namespace {

QColor Sys(syscolor::Index i) {
  return ColorToQColor(syscolor::SysColorRGB(i));
}

} // namespace

TEST(XPMenuColors, ComeFromTheSystemColourTable) {
  const TXPMenuColors c = XPMenuColors();
  EXPECT_EQ(c.Text, Sys(syscolor::MenuText));
  EXPECT_EQ(c.Back, Sys(syscolor::BtnFace));
  EXPECT_EQ(c.IconBack, Sys(syscolor::BtnFace));
  EXPECT_EQ(c.Separator, Sys(syscolor::BtnFace));
  EXPECT_EQ(c.SelectBorder, Sys(syscolor::Highlight));
  EXPECT_EQ(c.Checked, Sys(syscolor::Highlight));
  EXPECT_EQ(c.SelectText, Sys(syscolor::MenuText));
  EXPECT_EQ(c.Disabled, Sys(syscolor::InactiveCaption));
  // The fill is the highlight dimmed to 30 percent: light enough for the
  // menu text on it.
  EXPECT_EQ(c.Select, XPMenuDim(Sys(syscolor::Highlight), 30));
  EXPECT_EQ(c.Select, QColor(182, 189, 210));
  EXPECT_NE(c.SeparatorLine, c.Separator) << "the separator line must show";
}

TEST(XPMenuColors, DimKeepsItsShareOfTheColour) {
  struct Case {
    QColor In;
    int Level;
    QColor Out;
  } cases[] = {
      {QColor(10, 36, 106), 100, QColor(10, 36, 106)},
      {QColor(10, 36, 106), 0, QColor(255, 255, 255)},
      {QColor(0, 0, 0), 50, QColor(128, 128, 128)},
      {QColor(0, 0, 0), 130, QColor(0, 0, 0)},
      {QColor(0, 0, 0), -5, QColor(255, 255, 255)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(XPMenuDim(c.In, c.Level), c.Out) << c.In.name().toStdString() << " at " << c.Level;
}

TEST(XPMenuColors, ItemLookBySelectionAndState) {
  const TXPMenuColors c = XPMenuColors();
  struct Case {
    bool Selected, Enabled;
    bool Selection;
    QColor Text;
  } cases[] = {
      {false, true, false, c.Text},
      {true, true, true, c.SelectText},
      {false, false, false, c.Disabled},
      {true, false, false, c.Disabled},
  };
  for (const Case &k : cases) {
    const TXPMenuItemLook l = XPMenuItemLook(c, k.Selected, k.Enabled);
    EXPECT_EQ(l.Selection, k.Selection) << "selected " << k.Selected << " enabled " << k.Enabled;
    EXPECT_EQ(l.Text, k.Text) << "selected " << k.Selected << " enabled " << k.Enabled;
    EXPECT_EQ(l.Back, c.Back);
    EXPECT_EQ(l.SelectFill, c.Select);
    EXPECT_EQ(l.SelectBorder, c.SelectBorder);
  }
}

TEST(XPMenuGeometry, ItemLayout) {
  const TXPMenuItemLayout l = XPMenuItemLayout(QRect(1, 5, 200, 22));
  EXPECT_EQ(l.IconColumn, QRect(1, 5, 24, 22));
  EXPECT_EQ(l.CheckBox, QRect(4, 7, 18, 18));
  EXPECT_EQ(l.Text, QRect(33, 5, 151, 22)); // 24 + 8 in, 17 short of the right
  EXPECT_EQ(l.Arrow, QRect(184, 5, 17, 22));
  EXPECT_EQ(l.Selection, QRect(1, 5, 200, 22));
  EXPECT_EQ(l.SeparatorLine, QRect(33, 16, 168, 1));
  // A low item keeps its check box inside.
  const TXPMenuItemLayout low = XPMenuItemLayout(QRect(0, 0, 100, 10));
  EXPECT_EQ(low.CheckBox, QRect(8, 1, 8, 8));
}

TEST(XPMenuGeometry, ItemSizes) {
  struct Case {
    QSize Contents;
    bool Separator, Shortcuts;
    QSize Out;
  } cases[] = {
      {{100, 16}, false, false, {149, 22}}, {{100, 16}, false, true, {173, 22}},
      {{100, 20}, false, false, {149, 26}}, {{100, 16}, true, false, {49, 5}},
      {{0, 0}, false, false, {49, 22}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(XPMenuItemSize(c.Contents, c.Separator, c.Shortcuts), c.Out)
        << c.Contents.width() << "x" << c.Contents.height() << " sep " << c.Separator
        << " shortcuts " << c.Shortcuts;
}

TEST(XPMenuFont, PicksAnInstalledCjkFaceElseTheDesktops) {
  const QString desk = QStringLiteral("DejaVu Sans");
  struct Case {
    QStringList Installed;
    QString Out;
  } cases[] = {
      {{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")},
       QStringLiteral("WenQuanYi Micro Hei")},
      {{QStringLiteral("wenquanyi micro hei")}, QStringLiteral("WenQuanYi Micro Hei")},
      {{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")},
       QStringLiteral("WenQuanYi Zen Hei")},
      {{QStringLiteral("Noto Sans CJK SC")}, QStringLiteral("Noto Sans CJK SC")},
      {{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif")}, desk},
      {{}, desk},
  };
  for (const Case &c : cases)
    EXPECT_EQ(XPMenuFontFamily(c.Installed, desk), c.Out) << c.Installed.join(',').toStdString();
}

TEST(XPMenuFont, NinePointsAndChineseWhereTheFaceIsInstalled) {
  const QFont f = XPMenuFont();
  EXPECT_EQ(f.pointSize(), 9);
  EXPECT_EQ(f.family(), XPMenuFontFamily(QFontDatabase::families(), QApplication::font().family()));
  if (kMenuCjkFamilies.contains(f.family())) {
    EXPECT_TRUE(QFontMetrics(f).inFontUcs4(0x6587)) << "文 must be in the face";
  }
}

namespace {

struct XPMenuRender : ::testing::Test {
  XPMenuRender() {
    Normal = Menu.addAction(QStringLiteral("&Open File"));
    Normal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Selected = Menu.addAction(QStringLiteral("Selected"));
    Checked = Menu.addAction(QStringLiteral("Checked"));
    Checked->setCheckable(true);
    Checked->setChecked(true);
    Unchecked = Menu.addAction(QStringLiteral("Unchecked"));
    Unchecked->setCheckable(true);
    Disabled = Menu.addAction(QStringLiteral("Disabled"));
    Disabled->setEnabled(false);
    Menu.addSeparator();
    ApplyMenuStyle(&Menu);
    // An entry added after the style, as the history adds its own.
    Late = Menu.addAction(QStringLiteral("Added later"));
  }

  QImage Render(QAction *Active) {
    Menu.popup(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Menu));
    // Hard-edged text, so a text pixel has exactly the pen's colour.
    QFont f = Menu.font();
    f.setStyleStrategy(QFont::NoAntialias);
    Menu.setFont(f);
    Menu.setActiveAction(Active);
    return Menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // The darkest pixel of an area: a text's pen where text is drawn.
  static QColor Darkest(const QImage &img, const QRect &r) {
    QColor best(255, 255, 255);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.lightness() < best.lightness())
          best = c;
      }
    return best;
  }

  static int RightmostNot(const QImage &img, const QRect &r, const QColor &bg) {
    int right = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (img.pixelColor(x, y) != bg)
          right = std::max(right, x);
    return right;
  }

  QMenu Menu;
  QAction *Normal, *Selected, *Checked, *Unchecked, *Disabled, *Late;
  const TXPMenuColors C = XPMenuColors();
};

} // namespace

TEST_F(XPMenuRender, TheMenuTakesTheStyleAndFont) {
  EXPECT_EQ(Menu.style(), TXPMenuStyle::Instance());
  EXPECT_EQ(Menu.font().pointSize(), 9);
}

TEST_F(XPMenuRender, SelectionFillAndBorderUnderTheSelectedItemOnly) {
  const QImage img = Render(Selected);
  const QRect s = Menu.actionGeometry(Selected);
  const QRect n = Menu.actionGeometry(Unchecked);
  const QPoint inFill(s.right() - 3, s.center().y());
  EXPECT_EQ(img.pixelColor(inFill), C.Select);
  EXPECT_EQ(img.pixelColor(s.left(), s.center().y()), C.SelectBorder);
  EXPECT_EQ(img.pixelColor(s.center().x(), s.top()), C.SelectBorder);
  EXPECT_EQ(img.pixelColor(n.right() - 3, n.center().y()), C.Back);
  // The icon column of an item that is not selected keeps its colour.
  EXPECT_EQ(img.pixelColor(n.left() + 2, n.center().y()), C.IconBack);
  EXPECT_EQ(Darkest(img, XPMenuItemLayout(s).Text), C.SelectText);
}

TEST_F(XPMenuRender, DisabledTextInTheInactiveCaptionColour) {
  const QImage img = Render(Selected);
  const QRect d = Menu.actionGeometry(Disabled);
  EXPECT_EQ(Darkest(img, XPMenuItemLayout(d).Text), C.Disabled);
  EXPECT_EQ(Darkest(img, XPMenuItemLayout(Menu.actionGeometry(Unchecked)).Text), C.Text);
}

TEST_F(XPMenuRender, CheckedItemIsMarkedInTheIconColumn) {
  const QImage img = Render(Selected);
  auto marks = [&](QAction *a) {
    const QRect box = XPMenuItemLayout(Menu.actionGeometry(a)).CheckBox;
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        n += img.pixelColor(x, y) == C.Checked;
    return n;
  };
  EXPECT_GT(marks(Checked), 20) << "box border and tick";
  EXPECT_EQ(marks(Unchecked), 0);
  const QRect box = XPMenuItemLayout(Menu.actionGeometry(Checked)).CheckBox;
  EXPECT_EQ(img.pixelColor(box.topLeft()), C.Checked);
  // The tick, inside the border.
  int tick = 0;
  const QRect inner = box.adjusted(2, 2, -2, -2);
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x)
      tick += img.pixelColor(x, y) == C.Checked;
  EXPECT_GT(tick, 8);
}

TEST_F(XPMenuRender, ShortcutIsRightAligned) {
  const QImage img = Render(Selected);
  const QRect text = XPMenuItemLayout(Menu.actionGeometry(Normal)).Text;
  const int right = RightmostNot(img, text, C.Back);
  EXPECT_GE(right, text.right() - 2);
  // The label alone ends well before the shortcut column (inside the
  // selection's border).
  const int labelRight = RightmostNot(
      img, XPMenuItemLayout(Menu.actionGeometry(Selected)).Text.adjusted(0, 1, 0, -1), C.Select);
  EXPECT_LT(labelRight, text.right() - 40);
}

TEST_F(XPMenuRender, SeparatorLineIsDrawn) {
  const QImage img = Render(Selected);
  const QList<QAction *> acts = Menu.actions();
  QAction *sep =
      *std::find_if(acts.begin(), acts.end(), [](QAction *a) { return a->isSeparator(); });
  const TXPMenuItemLayout l = XPMenuItemLayout(Menu.actionGeometry(sep));
  EXPECT_EQ(img.pixelColor(l.SeparatorLine.center()), C.SeparatorLine);
  EXPECT_EQ(img.pixelColor(l.SeparatorLine.center() + QPoint(0, -2)), C.Separator);
}

TEST_F(XPMenuRender, ItemsAddedLaterLookTheSame) {
  const QImage img = Render(Late);
  const QRect r = Menu.actionGeometry(Late);
  EXPECT_EQ(img.pixelColor(r.right() - 3, r.center().y()), C.Select);
  EXPECT_EQ(img.pixelColor(r.left(), r.center().y()), C.SelectBorder);
  EXPECT_EQ(r.height(), Menu.actionGeometry(Selected).height());
}

TEST_F(XPMenuRender, SubMenusAddedLaterGetTheStyleBeforeTheyDrop) {
  QMenu sub(QStringLiteral("Folder"));
  sub.addAction(QStringLiteral("Inside"));
  Menu.addMenu(&sub);
  EXPECT_NE(sub.style(), TXPMenuStyle::Instance());
  Render(Selected);
  EXPECT_EQ(sub.style(), TXPMenuStyle::Instance());
  EXPECT_EQ(sub.font().pointSize(), 9);
  Menu.hide();
}
