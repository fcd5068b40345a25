#include "FakeClock.h"
#include "ListBox.h"
#include "SystemColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace ov;
using ov::test::FakeClock;

namespace {

QRgb Rgb(TColor c) {
  return ColorToQColor(c).rgb();
}

bool HasColor(const QImage &img, const TRect &area, QRgb c) {
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      if (img.pixel(x, y) == c)
        return true;
  return false;
}

// Row 0 plain, row 1 current (selected, focused), row 2 active; text without
// antialiasing so its pixels carry the exact colour.
struct StyleFixture {
  FakeClock clock;
  TIListBox lb;
  explicit StyleFixture(TListControlGUI style, int rows = 4) {
    lb.SetTimerFactory(clock.Factory());
    lb.SetAutoItemHeight(false);
    lb.SetGUIStyle(style);
    lb.SetItemHeight(20);
    QFont f = lb.font();
    f.setStyleStrategy(QFont::NoAntialias);
    f.setPixelSize(12);
    lb.setFont(f);
    const int inset = style == lcgFlat ? 2 : 1;
    lb.resize(200, 100 + 2 * inset);
    for (int i = 0; i < rows; ++i)
      lb.Items().Add(QStringLiteral("WWWW %1").arg(i));
    lb.show();
    QApplication::setActiveWindow(&lb);
    lb.setFocus();
    QApplication::processEvents();
    lb.SetItemIndex(1);
    lb.SetActiveItem(2);
  }
  // The inside of row i, away from its text and frame.
  QPoint Blank(int i) const {
    const TRect r = lb.ItemRect(i);
    return QPoint(r.Right - 4, r.Top + r.Height() / 2);
  }
  TRect Text(int i) const { return lb.ItemRect(i).Inflated(-1); }
};

} // namespace

TEST(ListBoxStyle, CreatedInCode) {
  TIListBox lb;
  EXPECT_EQ(lb.Color(), RGBToColor(255, 255, 255));
  EXPECT_EQ(lb.GUIStyle(), lcgFlat);
  EXPECT_TRUE(lb.AutoItemHeight());
  EXPECT_EQ(lb.ListRect(), TRect(2, 2, 178, 178)) << "inset by 2, the bar hidden";
  EXPECT_EQ(lb.ItemHeight(), 14) << "measured only once shown";
  lb.show();
  const int h = QFontMetrics(lb.font()).height();
  EXPECT_EQ(lb.ItemHeight(), h + 4);
  lb.SetGUIStyle(lcgLowered);
  EXPECT_EQ(lb.ListRect(), TRect(1, 1, 179, 179)) << "one pixel wider on each side";
  EXPECT_EQ(lb.ItemHeight(), h + 4);
  lb.SetGUIStyle(lcgIintaglio);
  EXPECT_EQ(lb.ItemHeight(), h);
  QFont big = lb.font();
  big.setPixelSize(30);
  lb.setFont(big);
  EXPECT_EQ(lb.ItemHeight(), QFontMetrics(big).height()) << "a font change measures again";
  lb.SetAutoItemHeight(false);
  lb.SetItemHeight(20);
  lb.setFont(QFont());
  EXPECT_EQ(lb.ItemHeight(), 20);
}

TEST(ListBoxStyle, FlatPixels) {
  StyleFixture f(lcgFlat);
  ASSERT_TRUE(f.lb.hasFocus());
  const QImage img = f.lb.RenderImage();
  EXPECT_EQ(img.pixel(0, 0), qRgb(128, 128, 142)) << "outer frame";
  EXPECT_EQ(img.pixel(199, 101), qRgb(128, 128, 142));
  EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255)) << "inner frame in the control's colour";
  EXPECT_EQ(img.pixel(f.Blank(0)), qRgb(255, 255, 255));
  const TRect sel = f.lb.ItemRect(1);
  EXPECT_EQ(img.pixel(sel.Left, sel.Top), qRgb(49, 106, 197)) << "selected row's pen";
  EXPECT_EQ(img.pixel(sel.Right - 1, sel.Bottom - 1), qRgb(49, 106, 197));
  EXPECT_EQ(img.pixel(f.Blank(1)), qRgb(193, 210, 238));
  const TRect act = f.lb.ItemRect(2);
  EXPECT_EQ(img.pixel(act.Left, act.Top), qRgb(160, 150, 131)) << "active row's pen";
  EXPECT_EQ(img.pixel(f.Blank(2)), qRgb(247, 222, 156));
  EXPECT_EQ(img.pixel(f.Blank(3)), qRgb(255, 255, 255));
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(HasColor(img, f.Text(i), qRgb(0, 0, 0)))
        << "row " << i << " text in the font colour";
  EXPECT_EQ(img.pixel(f.Blank(0).x(), 90), qRgb(255, 255, 255)) << "below the rows";
}

TEST(ListBoxStyle, LoweredPixels) {
  StyleFixture f(lcgLowered);
  ASSERT_TRUE(f.lb.hasFocus());
  f.lb.SetColor(RGBToColor(64, 64, 64));
  QImage img = f.lb.RenderImage();
  EXPECT_EQ(img.pixel(0, 0), qRgb(31, 31, 31)) << "frame in LowDarkColor";
  const TRect r0 = f.lb.ItemRect(0);
  EXPECT_EQ(img.pixel(r0.Left, r0.Top), qRgb(79, 79, 79)) << "3D frame top-left";
  EXPECT_EQ(img.pixel(r0.Right - 1, r0.Bottom - 1), qRgb(31, 31, 31)) << "bottom-right";
  EXPECT_EQ(img.pixel(f.Blank(0)), qRgb(64, 64, 64));
  const TRect r1 = f.lb.ItemRect(1);
  EXPECT_EQ(img.pixel(r1.Left, r1.Top), qRgb(79, 79, 79));
  EXPECT_EQ(img.pixel(f.Blank(1)), qRgb(50, 50, 50)) << "selected fill";
  const TRect r2 = f.lb.ItemRect(2);
  EXPECT_EQ(img.pixel(r2.Left, r2.Top), qRgb(50, 50, 50)) << "active: top-left LowSelectedColor";
  EXPECT_EQ(img.pixel(r2.Right - 1, r2.Bottom - 1), qRgb(31, 31, 31));
  EXPECT_EQ(img.pixel(f.Blank(2)), qRgb(50, 50, 50));
  EXPECT_TRUE(HasColor(img, f.Text(0), qRgb(196, 187, 181))) << "ordinary grey";
  EXPECT_TRUE(HasColor(img, f.Text(1), qRgb(255, 200, 0))) << "focused row";
  EXPECT_TRUE(HasColor(img, f.Text(2), qRgb(255, 157, 60))) << "active row";
  EXPECT_FALSE(HasColor(img, f.Text(0), qRgb(255, 200, 0)));
  // Without the focus the current row is written in the ordinary grey.
  f.lb.clearFocus();
  img = f.lb.RenderImage();
  EXPECT_TRUE(HasColor(img, f.Text(1), qRgb(196, 187, 181)));
  EXPECT_FALSE(HasColor(img, f.Text(1), qRgb(255, 200, 0)));
  // Disabled rows.
  f.lb.setEnabled(false);
  img = f.lb.RenderImage();
  EXPECT_TRUE(
      HasColor(img, f.Text(0), Rgb(syscolor::SysColorRGB(syscolor::GradientInactiveCaption))));
}

TEST(ListBoxStyle, IntaglioPixels) {
  StyleFixture f(lcgIintaglio);
  const QImage img = f.lb.RenderImage();
  EXPECT_EQ(img.pixel(0, 0), Rgb(syscolor::SysColorRGB(syscolor::BtnShadow))) << "sunken edge";
  EXPECT_EQ(img.pixel(199, 101), Rgb(syscolor::SysColorRGB(syscolor::BtnHighlight)));
  EXPECT_EQ(img.pixel(f.Blank(1)), Rgb(syscolor::SysColorRGB(syscolor::ActiveCaption)))
      << "selected row";
  EXPECT_TRUE(HasColor(img, f.lb.ItemRect(1), qRgb(255, 255, 255)))
      << "white on the caption colour";
  EXPECT_FALSE(HasColor(img, f.lb.ItemRect(1).Inflated(-1), qRgb(0, 0, 0)));
  EXPECT_EQ(img.pixel(f.Blank(0)), qRgb(255, 255, 255));
  EXPECT_TRUE(HasColor(img, f.lb.ItemRect(0), qRgb(0, 0, 0))) << "others in black";
  EXPECT_EQ(img.pixel(f.Blank(2)), qRgb(255, 255, 255)) << "active rows look plain";
}

TEST(ListBoxStyle, LongTextEndsInAnEllipsis) {
  StyleFixture f(lcgFlat, 30);
  f.lb.Items().Put(0, QString(200, QLatin1Char('W')));
  const QImage img = f.lb.RenderImage();
  const TRect row = f.lb.ItemRect(0);
  const TRect text = row.Inflated(-1);
  // The text stops inside its rectangle, before the scroll bar.
  EXPECT_TRUE(HasColor(img, {text.Right - 30, text.Top, text.Right, text.Bottom}, qRgb(0, 0, 0)));
  EXPECT_FALSE(HasColor(img, f.lb.ScrollBar()->BoundsRect(), qRgb(0, 0, 0)));
  const QString shown =
      QFontMetrics(f.lb.font()).elidedText(f.lb.Items()[0], Qt::ElideRight, text.Width());
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

TEST(ListBoxStyle, LoweredBarPainter) {
  StyleFixture f(lcgLowered, 30);
  const TIScrollBar *bar = f.lb.ScrollBar();
  ASSERT_TRUE(bar->Visible());
  const QImage img = f.lb.RenderImage();
  const int bx = bar->Left(), by = bar->Top();
  const TScrollBarParts &p = bar->Parts();
  auto at = [&](int x, int y) { return img.pixel(bx + x, by + y); };
  // Buttons: LowItemColor face, 3D frame, the arrow in the grey pen.
  EXPECT_EQ(at(0, 0), qRgb(79, 79, 79));
  EXPECT_EQ(at(15, 15), qRgb(31, 31, 31));
  EXPECT_EQ(at(7, 5), qRgb(196, 187, 181)) << "up arrow tip in (1, 1, 15, 15)";
  EXPECT_EQ(at(7, 4), qRgb(64, 64, 64));
  // Thumb grip: three pixels at x = 16 div 2 - 3, 8, 11 on its middle row.
  const int gy = p.Thumb.Top + p.Thumb.Height() / 2;
  for (int x : {5, 8, 11})
    EXPECT_EQ(at(x, gy), qRgb(196, 187, 181)) << "grip at " << x;
  EXPECT_EQ(at(6, gy), qRgb(64, 64, 64));
  // Track space after the thumb.
  EXPECT_EQ(at(8, p.SpaceAfter.Top + 2), qRgb(196, 187, 181));
}

TEST(ListBoxStyle, FlatBarPainterAndOwnerDrawSwitch) {
  StyleFixture f(lcgFlat, 30);
  TIScrollBar *bar = f.lb.ScrollBar();
  QImage img = f.lb.RenderImage();
  const int bx = bar->Left(), by = bar->Top();
  auto at = [&](int x, int y) { return img.pixel(bx + x, by + y); };
  const TScrollBarParts &p = bar->Parts();
  EXPECT_EQ(at(0, 0), qRgb(128, 128, 142)) << "button outline";
  EXPECT_EQ(at(3, 3), Rgb(syscolor::SysColorRGB(syscolor::BtnFace)));
  EXPECT_EQ(at(7, 5), qRgb(128, 128, 142)) << "arrow in the outline pen while normal";
  EXPECT_EQ(at(0, p.SpaceAfter.Top + 2), qRgb(194, 194, 201)) << "track line";
  EXPECT_EQ(at(15, p.SpaceAfter.Top + 2), qRgb(194, 194, 201));
  EXPECT_EQ(at(8, p.SpaceAfter.Top + 2), Rgb(syscolor::SysColorRGB(syscolor::BtnFace)));
  // Hot button: blue fill and the tooltip colour for the glyph.
  QTest::mouseMove(&f.lb, QPoint(bx + 8, by + 8));
  img = f.lb.RenderImage();
  EXPECT_EQ(at(0, 0), qRgb(192, 220, 192));
  EXPECT_EQ(at(3, 3), qRgb(78, 146, 214));
  EXPECT_EQ(at(7, 5), Rgb(syscolor::SysColorRGB(syscolor::InfoBk)));
  // OwnerDraw on and off again: the bar paints itself with its default look.
  f.lb.SetOwnerDraw(true);
  f.lb.SetOwnerDraw(false);
  EXPECT_FALSE(bar->OwnerDraw());
  QTest::mouseMove(&f.lb, QPoint(20, 20));
  img = f.lb.RenderImage();
  EXPECT_EQ(at(0, 0), Rgb(syscolor::SysColorRGB(syscolor::BtnHighlight)))
      << "raised edge of the default painter";
  EXPECT_EQ(at(7, 5), qRgb(0, 0, 0));
}

TEST(ListBoxStyle, BarPressedThroughTheListsMouse) {
  StyleFixture f(lcgFlat, 30);
  TIScrollBar *bar = f.lb.ScrollBar();
  const QPoint down(bar->Left() + 8, bar->Top() + bar->Height() - 8);
  QTest::mouseMove(&f.lb, down);
  QTest::mousePress(&f.lb, Qt::LeftButton, {}, down);
  EXPECT_EQ(f.lb.TopIndex(), 1) << "the first step at once";
  EXPECT_EQ(bar->PartState(2), bsDown);
  QImage img = f.lb.RenderImage();
  EXPECT_EQ(img.pixel(bar->Left(), bar->Top() + bar->Height() - 16), qRgb(49, 106, 197));
  f.clock.Advance(150);
  EXPECT_EQ(f.lb.TopIndex(), 2) << "the list's bar waits 150 ms";
  f.clock.Advance(100);
  EXPECT_EQ(f.lb.TopIndex(), 4) << "then every 50 ms";
  QTest::mouseRelease(&f.lb, Qt::LeftButton, {}, down);
  f.clock.Advance(500);
  EXPECT_EQ(f.lb.TopIndex(), 4);
  EXPECT_EQ(f.lb.ItemIndex(), 1) << "the bar does not move the current row";
}
