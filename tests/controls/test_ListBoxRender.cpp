#include "FakeClock.h"
#include "ListBox.h"

#include <QApplication>
#include <QFont>

#include <algorithm>

#include <gtest/gtest.h>

using namespace ov;
using ov::test::FakeClock;

namespace {

constexpr QRgb kFrame = qRgb(128, 128, 142);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kSelFill = qRgb(193, 210, 238);
constexpr QRgb kText = qRgb(0, 0, 0);

bool HasColor(const QImage &img, const TRect &area, QRgb c) {
  for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, img.height()); ++y)
    for (int x = std::max(area.Left, 0); x < std::min(area.Right, img.width()); ++x)
      if (img.pixel(x, y) == c)
        return true;
  return false;
}

} // namespace

// The flat list box rendered whole at sizes where the rows fit, where they do
// not (the bar shows), and where the last row is cut: frame, rows, text,
// selection and bar each land where the geometry says.
TEST(ListBoxRender, AtSeveralSizes) {
  struct Case {
    QSize Size;
    int Rows;
  } cases[] = {
      {{200, 102}, 30}, {{120, 61}, 30}, {{300, 250}, 30}, {{160, 400}, 12}, {{90, 47}, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Size.width() << "x" << c.Size.height() << ", " << c.Rows << " rows");
    FakeClock clock;
    TIListBox lb;
    lb.SetTimerFactory(clock.Factory());
    lb.SetAutoItemHeight(false);
    lb.SetItemHeight(20);
    QFont f = lb.font();
    f.setStyleStrategy(QFont::NoAntialias);
    f.setPixelSize(12);
    lb.setFont(f);
    lb.resize(c.Size);
    for (int i = 0; i < c.Rows; ++i)
      lb.Items().Add(QStringLiteral("WWWW %1").arg(i));
    lb.show();
    QApplication::processEvents();
    lb.SetItemIndex(1);

    const QImage img = lb.RenderImage();
    ASSERT_EQ(img.size(), c.Size);
    const int W = c.Size.width(), H = c.Size.height();
    EXPECT_EQ(img.pixel(0, 0), kFrame);
    EXPECT_EQ(img.pixel(W - 1, H - 1), kFrame);
    EXPECT_EQ(img.pixel(W - 1, 0), kFrame);
    EXPECT_EQ(img.pixel(0, H - 1), kFrame);

    const TRect list = lb.ListRect();
    EXPECT_EQ(list.Left, 2);
    EXPECT_EQ(list.Top, 2);
    EXPECT_EQ(list.Bottom, H - 2);
    const bool fits = c.Rows * 20 <= list.Height();
    EXPECT_EQ(lb.ScrollBar()->Visible(), !fits);
    if (fits) {
      EXPECT_EQ(list.Right, W - 2);
    } else {
      EXPECT_LT(list.Right, W - 2);
      // The bar's area is painted by the bar, not left in the list colour.
      const QRect bar = lb.ScrollBar()->BoundsRect().toQRect();
      EXPECT_FALSE(bar.isEmpty());
      EXPECT_TRUE(bar.left() >= list.Right && bar.right() < W);
      bool painted = false;
      for (int y = bar.top(); y <= bar.bottom() && !painted; ++y)
        painted = img.pixel(bar.center().x(), y) != kWhite;
      EXPECT_TRUE(painted);
    }

    const TRect sel = lb.ItemRect(1);
    EXPECT_EQ(img.pixel(sel.Right - 4, sel.Top + 10), kSelFill);
    EXPECT_EQ(img.pixel(lb.ItemRect(0).Right - 4, lb.ItemRect(0).Top + 10), kWhite);
    const int visible = std::min(c.Rows, (list.Height() + 19) / 20);
    for (int i = 0; i < visible; ++i) {
      TRect r = lb.ItemRect(i);
      r.Bottom = std::min(r.Bottom, list.Bottom);
      if (r.Height() >= 14) {
        EXPECT_TRUE(HasColor(img, r.Inflated(-1), kText)) << "row " << i << " has its text";
      }
    }
    if (fits) {
      const int below = list.Top + c.Rows * 20 + 2;
      if (below < list.Bottom) {
        EXPECT_EQ(img.pixel(list.Left + 10, below), kWhite) << "below the last row";
      }
    }
  }
}
