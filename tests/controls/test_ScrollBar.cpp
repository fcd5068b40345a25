#include "FakeClock.h"
#include "ScrollBar.h"
#include "SystemColors.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ov;
using ov::test::FakeClock;

namespace {

const TRect kNone{-1, -1, -1, -1};

struct GeoCase {
  const char *Name;
  int W, H;
  bool Vertical;
  int Min, Max, PageSize, Position;
  bool Enabled;
  TRect First, Second, Thumb, Before, After;
  int ThumbSize;
};

// One recorded OnScroll.
struct Scroll {
  long At;
  bool Start;
  TIScrollCode Code;
  TScrollMode Mode;
  int Value;
  bool operator==(const Scroll &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Scroll &s) {
  return os << "{t=" << s.At << " start=" << s.Start << " code=" << s.Code << " mode=" << s.Mode
            << " by=" << s.Value << "}";
}

struct BarFixture {
  FakeClock clock;
  TIScrollBar bar;
  std::vector<Scroll> log;
  explicit BarFixture(int max = 100, int page = 10) {
    bar.SetTimerFactory(clock.Factory());
    bar.SetScrollBarKind(sbVertical);
    bar.SetBounds(0, 0, 16, 100);
    bar.SetMax(max);
    bar.SetPageSize(page);
    bar.OnScroll = [this](TIScrollBar *s, bool start, TIScrollCode code, TScrollMode mode, int v) {
      EXPECT_EQ(s, &bar);
      log.push_back({clock.Now(), start, code, mode, v});
    };
  }
  std::vector<long> Times() const {
    std::vector<long> t;
    for (const Scroll &s : log)
      t.push_back(s.At);
    return t;
  }
};

} // namespace

TEST(ScrollBarGeometry, Table) {
  const GeoCase cases[] = {
      {"16x100 page 5 at 8",
       16,
       100,
       true,
       0,
       20,
       5,
       8,
       true,
       {0, 0, 16, 16},
       {0, 84, 16, 100},
       {0, 42, 16, 58},
       {0, 16, 16, 42},
       {0, 58, 16, 84},
       16},
      {"page 0 at start",
       16,
       100,
       true,
       0,
       20,
       0,
       0,
       true,
       {0, 0, 16, 16},
       {0, 84, 16, 100},
       {0, 16, 16, 32},
       {0, 16, 16, 16},
       {0, 32, 16, 84},
       16},
      {"page 0 at end",
       16,
       100,
       true,
       0,
       20,
       0,
       20,
       true,
       {0, 0, 16, 16},
       {0, 84, 16, 100},
       {0, 68, 16, 84},
       {0, 16, 16, 68},
       {0, 84, 16, 84},
       16},
      {"tiny page gets the minimum thumb",
       16,
       100,
       true,
       0,
       1000,
       1,
       500,
       true,
       {0, 0, 16, 16},
       {0, 84, 16, 100},
       {0, 46, 16, 55},
       {0, 16, 16, 46},
       {0, 55, 16, 84},
       9},
      {"half goes to even",
       16,
       100,
       true,
       0,
       99,
       16,
       42,
       true,
       {0, 0, 16, 16},
       {0, 84, 16, 100},
       {0, 44, 16, 55},
       {0, 16, 16, 44},
       {0, 55, 16, 84},
       11},
      {"30 px: two 15 px buttons, no track",
       16,
       30,
       true,
       0,
       20,
       5,
       0,
       true,
       {0, 0, 16, 15},
       {0, 15, 16, 30},
       kNone,
       kNone,
       kNone,
       9},
      {"40 px: no room for the thumb, the track is one space",
       16,
       40,
       true,
       0,
       20,
       0,
       0,
       true,
       {0, 0, 16, 16},
       {0, 24, 16, 40},
       kNone,
       kNone,
       {0, 16, 16, 24},
       16},
      {"disabled: no thumb size",
       16,
       100,
       true,
       0,
       3,
       5,
       0,
       false,
       {0, 0, 16, 16},
       {0, 84, 16, 100},
       {0, 16, 16, 16},
       {0, 16, 16, 16},
       {0, 16, 16, 84},
       0},
      {"horizontal is the transpose",
       100,
       16,
       false,
       0,
       20,
       5,
       8,
       true,
       {0, 0, 16, 16},
       {84, 0, 100, 16},
       {42, 0, 58, 16},
       {16, 0, 42, 16},
       {58, 0, 84, 16},
       16},
  };
  for (const GeoCase &c : cases) {
    const TScrollBarParts p =
        LayoutScrollBarParts(c.W, c.H, c.Vertical, c.Min, c.Max, c.PageSize, c.Position, c.Enabled);
    EXPECT_EQ(p.FirstBtn, c.First) << c.Name;
    EXPECT_EQ(p.SecondBtn, c.Second) << c.Name;
    EXPECT_EQ(p.Thumb, c.Thumb) << c.Name;
    EXPECT_EQ(p.SpaceBefore, c.Before) << c.Name;
    EXPECT_EQ(p.SpaceAfter, c.After) << c.Name;
    EXPECT_EQ(p.ThumbSize, c.ThumbSize) << c.Name;
  }
  const TScrollBarParts p = LayoutScrollBarParts(16, 100, true, 0, 20, 5, 8, true);
  EXPECT_EQ(p.TrackLength, 68);
  EXPECT_EQ(p.ScrollRange, 16);
}

TEST(ScrollBarGeometry, RoundHalfEven) {
  const std::pair<double, int> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},  {28.5, 28},
                                          {29.5, 30}, {16.19, 16}, {-0.5, 0}, {2.51, 3}};
  for (auto [v, want] : cases)
    EXPECT_EQ(RoundHalfEven(v), want) << v;
}

TEST(ScrollBarArrow, SizeClasses) {
  struct C {
    int Dir, W, H, Class;
  } cases[] = {
      {0, 11, 8, 0}, {0, 10, 8, 1}, {0, 10, 7, 1},  {0, 9, 7, 1},  {0, 8, 7, 2},
      {0, 7, 6, 2},  {0, 6, 6, -1}, {0, 11, 5, -1}, {2, 11, 8, 0}, {1, 8, 11, 0},
      {1, 8, 10, 1}, {3, 7, 9, 1},  {3, 6, 7, 2},   {1, 11, 8, 2}, {1, 5, 20, -1},
  };
  for (const C &c : cases)
    EXPECT_EQ(ArrowSizeClass(c.Dir, c.W, c.H), c.Class)
        << "direction " << c.Dir << " " << c.W << "x" << c.H;
}

TEST(ScrollBarArrow, GlyphPixels) {
  auto set = [](std::vector<QPoint> v) {
    std::sort(v.begin(), v.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    return v;
  };
  // Class 0 pointing up in a 16 x 16 rectangle at (0, 0): centre (7, 7).
  std::vector<QPoint> up;
  up.emplace_back(7, 5);
  for (int x = 6; x <= 8; ++x)
    up.emplace_back(x, 6);
  for (int x = 5; x <= 9; ++x)
    up.emplace_back(x, 7);
  for (int x = 4; x <= 10; ++x)
    up.emplace_back(x, 8);
  EXPECT_EQ(set(ArrowPixels(1, {0, 0, 16, 16})), set(up));
  // Class 1 pointing left in 10 x 7 at (20, 30): centre (24, 33), tip column 23.
  std::vector<QPoint> left = {{23, 33}, {24, 32}, {24, 33}, {24, 34}, {25, 31},
                              {25, 32}, {25, 33}, {25, 34}, {25, 35}};
  EXPECT_EQ(set(ArrowPixels(0, {20, 30, 30, 37})), set(left));
  // Class 2 pointing down in 6 x 7: centre (2, 3), tip row 4, base row 3.
  std::vector<QPoint> down = {{2, 4}, {1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(set(ArrowPixels(3, {0, 0, 6, 7})), set(down));
  // Class 0 pointing right: tip column cx + 2.
  const auto right = ArrowPixels(2, {0, 0, 16, 16});
  EXPECT_EQ(right.front(), QPoint(9, 7));
  EXPECT_TRUE(ArrowPixels(0, {0, 0, 6, 6}).empty());
}

TEST(ScrollBar, ValueRulesAndAutoHide) {
  TIScrollBar bar;
  EXPECT_EQ(bar.Width(), 121);
  EXPECT_EQ(bar.Height(), 16);
  bar.SetScrollBarKind(sbVertical);
  EXPECT_EQ(bar.Width(), 16);
  EXPECT_EQ(bar.Height(), 121);
  int enabledChanges = 0, changes = 0;
  bar.OnEnabledChange = [&](QObject *) { ++enabledChanges; };
  bar.OnChange = [&](QObject *) { ++changes; };
  bar.SetAutoHide(true);
  bar.SetMax(20);
  bar.SetPosition(50);
  EXPECT_EQ(bar.Position(), 20) << "clamped into Min .. Max";
  EXPECT_EQ(changes, 1);
  bar.SetPageSize(5);
  bar.SetMax(10);
  EXPECT_EQ(bar.Position(), 6) << "lowered to Max - PageSize + 1";
  bar.SetPageSize(11);
  EXPECT_FALSE(bar.Enabled());
  EXPECT_FALSE(bar.Visible()) << "auto-hidden while disabled";
  EXPECT_EQ(enabledChanges, 1);
  for (int part = 1; part <= 5; ++part)
    EXPECT_EQ(bar.PartState(part), bsDisabled) << part;
  bar.SetPageSize(10);
  EXPECT_TRUE(bar.Enabled());
  EXPECT_TRUE(bar.Visible());
  EXPECT_EQ(enabledChanges, 2);
  bar.SetPageSize(-3);
  EXPECT_EQ(bar.PageSize(), 10);
  bar.SetMin(30);
  EXPECT_EQ(bar.Min(), 10) << "Min is lowered to Max";
  EXPECT_EQ(bar.Position(), 10);
  bar.SetAutoHide(false);
  bar.SetPageSize(50);
  EXPECT_FALSE(bar.Enabled());
  EXPECT_TRUE(bar.Visible()) << "without auto-hide a disabled bar stays";
}

TEST(ScrollBar, ScrollByClamps) {
  struct C {
    const char *Name;
    int From;
    TScrollMode Mode;
    int Amount;
    int To;
    int Reported; // 0: nothing reported
  } cases[] = {
      {"forward", 3, smAdd, 4, 7, 4},
      {"beyond the end stops at Max - PageSize + 1", 10, smAdd, 100, 16, 6},
      {"at the end nothing moves", 16, smAdd, 1, 16, 0},
      {"back", 10, smDec, 3, 7, 3},
      {"before the start stops at Min", 2, smDec, 5, 0, 2},
      {"at the start nothing moves", 0, smDec, 1, 0, 0},
  };
  for (const C &c : cases) {
    BarFixture f(20, 5);
    f.bar.SetPosition(c.From);
    f.bar.ScrollBy(c.Mode, true, c.Amount);
    EXPECT_EQ(f.bar.Position(), c.To) << c.Name;
    if (c.Reported == 0) {
      EXPECT_TRUE(f.log.empty()) << c.Name;
    } else {
      ASSERT_EQ(f.log.size(), 1u) << c.Name;
      EXPECT_EQ(f.log[0], (Scroll{0, true, scCustom, c.Mode, c.Reported})) << c.Name;
    }
  }
}

TEST(ScrollBar, HeldButtonRepeatsAfterTheFirstDelay) {
  for (int delay : {500, 150}) {
    BarFixture f;
    f.bar.SetFirstDelay(delay);
    f.bar.MouseMove(8, 90);
    f.bar.MouseDown(Qt::LeftButton, 8, 90);
    EXPECT_EQ(f.bar.PressedPart(), 2);
    f.clock.Advance(delay + 160);
    f.bar.MouseUp(Qt::LeftButton, 8, 90);
    f.clock.Advance(1000);
    const std::vector<long> want = {0, delay, delay + 50, delay + 100, delay + 150};
    EXPECT_EQ(f.Times(), want) << "first delay " << delay;
    ASSERT_EQ(f.log.size(), 5u);
    EXPECT_EQ(f.log[0], (Scroll{0, true, scSmall, smAdd, 1})) << "the first step starts a change";
    EXPECT_EQ(f.log[1].Start, false);
    EXPECT_EQ(f.bar.Position(), 5);
  }
}

TEST(ScrollBar, LeavingThePressedButtonPausesTheRepeat) {
  BarFixture f;
  f.bar.SetFirstDelay(150);
  f.bar.MouseMove(8, 5);
  f.bar.SetPosition(50);
  f.log.clear();
  f.bar.MouseDown(Qt::LeftButton, 8, 5);
  EXPECT_EQ(f.bar.PartState(1), bsDown);
  f.clock.Advance(160);   // steps at 0 and 150
  f.bar.MouseMove(8, 50); // off the button: stops
  EXPECT_EQ(f.bar.PartState(1), bsExclusive);
  f.clock.Advance(500);
  f.bar.MouseMove(8, 5); // back at 660: restarts at 50 ms, no step at once
  f.clock.Advance(120);  // steps at 710 and 760
  f.bar.MouseUp(Qt::LeftButton, 8, 5);
  EXPECT_EQ(f.Times(), (std::vector<long>{0, 150, 710, 760}));
  for (const Scroll &s : f.log)
    EXPECT_EQ(s.Mode, smDec);
  EXPECT_EQ(f.bar.Position(), 46);
}

TEST(ScrollBar, HeldTrackSpaceStopsWhenTheThumbReachesThePointer) {
  BarFixture f(100, 10);
  f.bar.SetLargeChange(10);
  f.bar.MouseMove(8, 80);
  f.bar.MouseDown(Qt::LeftButton, 8, 80);
  EXPECT_EQ(f.bar.PressedPart(), 5);
  f.clock.Advance(3000);
  f.bar.MouseUp(Qt::LeftButton, 8, 80);
  ASSERT_FALSE(f.log.empty());
  EXPECT_EQ(f.log[0].Code, scLarge);
  EXPECT_EQ(f.log[0].Value, 10);
  // The thumb now covers the pointer, and stepping stopped there.
  const TScrollBarParts &p = f.bar.Parts();
  EXPECT_TRUE(p.Thumb.Contains(8, 80)) << p.Thumb;
  EXPECT_LT(f.bar.Position(), 91);
  const size_t n = f.log.size();
  f.clock.Advance(1000);
  EXPECT_EQ(f.log.size(), n);
}

TEST(ScrollBar, ThumbDragFollowsThePointer) {
  BarFixture f(20, 5);
  f.bar.SetPosition(8); // thumb 42 .. 58
  f.bar.MouseMove(8, 50);
  f.bar.MouseDown(Qt::LeftButton, 8, 50);
  EXPECT_EQ(f.bar.PressedPart(), 3);
  EXPECT_EQ(f.bar.PartState(3), bsDown);
  f.bar.MouseMove(8, 63); // thumb top 55: 16 x 39 / 52 = 12
  EXPECT_EQ(f.bar.Position(), 12);
  EXPECT_EQ(f.bar.Parts().Thumb, TRect(0, 55, 16, 71));
  EXPECT_EQ(f.bar.Parts().SpaceBefore, TRect(0, 16, 16, 55));
  f.bar.MouseMove(8, 500); // clamped at the second button
  EXPECT_EQ(f.bar.Position(), 16);
  EXPECT_EQ(f.bar.Parts().Thumb, TRect(0, 68, 16, 84));
  f.bar.MouseMove(8, -500);
  EXPECT_EQ(f.bar.Position(), 0);
  f.bar.MouseUp(Qt::LeftButton, 8, 0);
  EXPECT_EQ(f.log, (std::vector<Scroll>{{0, true, scTrackMove, smAdd, 4},
                                        {0, false, scTrackMove, smAdd, 4},
                                        {0, false, scTrackMove, smDec, 16}}));
  EXPECT_FALSE(f.bar.TimerActive()) << "the thumb does not repeat";
}

TEST(ScrollBar, PartStatesFollowHotAndPressed) {
  BarFixture f(20, 5);
  f.bar.SetPosition(8);
  EXPECT_EQ(f.bar.PartState(1), bsExclusive);
  f.bar.MouseMove(8, 5);
  EXPECT_EQ(f.bar.PartState(1), bsUp);
  f.bar.MouseMove(8, 50);
  EXPECT_EQ(f.bar.PartState(3), bsUp);
  EXPECT_EQ(f.bar.PartState(1), bsExclusive);
  f.bar.MouseMove(8, 30);
  EXPECT_EQ(f.bar.PartState(4), bsExclusive) << "a space has no hot look";
  f.bar.MouseDown(Qt::LeftButton, 8, 30);
  EXPECT_EQ(f.bar.PartState(4), bsDown);
  EXPECT_EQ(f.bar.PartState(3), bsExclusive);
  f.bar.MouseUp(Qt::LeftButton, 8, 30);
  f.bar.MouseLeave();
  EXPECT_EQ(f.bar.HotPart(), 0);
}

TEST(ScrollBar, DefaultPainterPixels) {
  BarFixture f(20, 5);
  f.bar.SetPosition(8); // thumb 42 .. 58
  const QRgb face = ColorToQColor(syscolor::SysColorRGB(syscolor::BtnFace)).rgb();
  const QRgb light = ColorToQColor(syscolor::SysColorRGB(syscolor::BtnHighlight)).rgb();
  const QRgb shadow = ColorToQColor(syscolor::SysColorRGB(syscolor::BtnShadow)).rgb();
  const QRgb black = qRgb(0, 0, 0);
  QImage img = f.bar.RenderImage();
  // First button: raised edge, glyph up at centre (7, 7).
  EXPECT_EQ(img.pixel(0, 0), light);
  EXPECT_EQ(img.pixel(15, 15), shadow);
  EXPECT_EQ(img.pixel(7, 5), black) << "arrow tip";
  EXPECT_EQ(img.pixel(4, 8), black) << "arrow base";
  EXPECT_EQ(img.pixel(7, 4), face);
  // Second button's arrow points down: tip at (7, 84 + 9).
  EXPECT_EQ(img.pixel(7, 93), black);
  EXPECT_EQ(img.pixel(4, 90), black);
  // Thumb edge and face, track spaces in the face colour.
  EXPECT_EQ(img.pixel(0, 42), light);
  EXPECT_EQ(img.pixel(8, 50), face);
  EXPECT_EQ(img.pixel(8, 30), face);
  // Pressing the space before paints it black; pressing a button sinks it.
  f.bar.SetLargeChange(2);
  f.bar.MouseDown(Qt::LeftButton, 8, 30);
  img = f.bar.RenderImage();
  EXPECT_EQ(img.pixel(8, 20), black);
  f.bar.MouseUp(Qt::LeftButton, 8, 30);
  f.bar.MouseMove(8, 90);
  f.bar.MouseDown(Qt::LeftButton, 8, 90);
  img = f.bar.RenderImage();
  EXPECT_EQ(img.pixel(0, 84), shadow) << "sunken edge";
  EXPECT_EQ(img.pixel(15, 99), light);
  // The glyph rectangle shrinks by 3: 10 x 10 at (3, 87), down class 1 at centre (7, 91).
  EXPECT_EQ(img.pixel(7, 92), black);
  EXPECT_EQ(img.pixel(7, 93), face);
  f.bar.MouseUp(Qt::LeftButton, 8, 90);
}

TEST(ScrollBar, OwnerDrawGetsEveryPartInOrder) {
  BarFixture f(20, 5);
  f.bar.SetPosition(8);
  std::vector<std::pair<TDrawScrollBar, TRect>> calls;
  f.bar.OnDrawControl = [&](QPainter &, TDrawScrollBar t, const TRect &r, TButtonState) {
    calls.emplace_back(t, r);
  };
  f.bar.RenderImage();
  EXPECT_TRUE(calls.empty()) << "OwnerDraw is off";
  f.bar.SetOwnerDraw(true);
  f.bar.RenderImage();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], std::make_pair(dsTrack, TRect(0, 42, 16, 58)));
  EXPECT_EQ(calls[1].first, dsLeftBtn);
  EXPECT_EQ(calls[2].first, dsRightBtn);
  EXPECT_EQ(calls[3], std::make_pair(dsSpaceLeft, TRect(0, 16, 16, 42)));
  EXPECT_EQ(calls[4], std::make_pair(dsSpaceRight, TRect(0, 58, 16, 84)));
}

TEST(ScrollBar, HorizontalBarDragsAlongX) {
  FakeClock clock;
  TIScrollBar bar;
  bar.SetTimerFactory(clock.Factory());
  bar.SetBounds(0, 0, 100, 16);
  bar.SetMax(20);
  bar.SetPageSize(5);
  bar.SetPosition(8);
  EXPECT_EQ(bar.Parts().Thumb, TRect(42, 0, 58, 16));
  EXPECT_EQ(bar.HitTest(90, 8), 2);
  bar.MouseDown(Qt::LeftButton, 50, 8);
  bar.MouseMove(63, 40); // y does not matter
  EXPECT_EQ(bar.Position(), 12);
  bar.MouseUp(Qt::LeftButton, 63, 40);
  bar.MouseDown(Qt::LeftButton, 5, 8);
  EXPECT_EQ(bar.Position(), 11) << "the left button steps toward Min";
  bar.MouseUp(Qt::LeftButton, 5, 8);
}
