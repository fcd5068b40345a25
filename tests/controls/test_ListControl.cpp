#include "FakeClock.h"
#include "ListBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ov;
using ov::test::FakeClock;

namespace {

QStringList Rows(int n) {
  QStringList l;
  l.reserve(n);
  for (int i = 0; i < n; ++i)
    l << QStringLiteral("row %1").arg(i);
  return l;
}

// A shown list box with rows 20 pixels high in a list area `listHeight` high,
// its timers on a test clock and the frame pauses of each scroll animation
// recorded as it starts.
struct ListFixture {
  FakeClock clock;
  std::vector<int> pauses;
  TIListBox lb;
  int inset;

  explicit ListFixture(int rows, int listHeight = 100, bool multi = false,
                       TListControlGUI style = lcgFlat) {
    lb.SetTimerFactory(clock.Factory());
    lb.OnScrollAnimation = [this](const TScrollAnimation &a) {
      pauses.insert(pauses.end(), size_t(a.Frames), a.Pause);
    };
    lb.SetAutoItemHeight(false);
    lb.SetGUIStyle(style);
    lb.SetItemHeight(20);
    lb.SetMultiSelect(multi);
    inset = style == lcgFlat ? 2 : 1;
    lb.resize(200, listHeight + 2 * inset);
    // Added one by one, as the playlist does, so the list is fresh (anchor 0).
    for (const QString &r : Rows(rows))
      lb.Items().Add(r);
    lb.show();
  }
  QPoint At(int row) const {
    const TRect r = lb.ItemRect(row);
    return QPoint(r.Left + 10, r.Top + r.Height() / 2);
  }
  void Click(int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseMove(&lb, At(row));
    QTest::mousePress(&lb, Qt::LeftButton, mods, At(row));
    QTest::mouseRelease(&lb, Qt::LeftButton, mods, At(row));
  }
  std::set<int> Selected() const {
    std::set<int> s;
    for (int i = 0; i < lb.Count(); ++i)
      if (lb.Selected(i))
        s.insert(i);
    return s;
  }
  std::set<QString> SelectedStrings() const {
    std::set<QString> s;
    for (int i : Selected())
      s.insert(lb.Items()[i]);
    return s;
  }
  void Key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&lb, k, mods); }
  void Wheel(int delta) {
    QWheelEvent e(QPointF(20, 20), lb.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&lb, &e);
  }
};

} // namespace

TEST(ListGeometry, DerivedValuesAndHits) {
  struct C {
    const char *Name;
    int ListHeight, ItemHeight, Full, Visible;
    bool Partial;
  } cases[] = {
      {"100 / 20", 100, 20, 5, 5, false},
      {"110 / 20", 110, 20, 5, 6, true},
      {"shorter than a row", 7, 20, 0, 1, true},
      {"empty", 0, 20, 0, 0, false},
  };
  for (const C &c : cases) {
    const TListGeometry g{{0, 0, 100, c.ListHeight}, c.ItemHeight, 0, 50};
    EXPECT_EQ(g.FullRows(), c.Full) << c.Name;
    EXPECT_EQ(g.VisibleRows(), c.Visible) << c.Name;
    EXPECT_EQ(g.HasPartialRow(), c.Partial) << c.Name;
  }
  // Three rows in a list area starting at (2, 2), 100 high, scrolled to row 1.
  const TListGeometry g{{2, 2, 180, 102}, 20, 1, 3};
  struct H {
    int X, Y, Row;
  } hits[] = {
      {10, 2, 1}, // the list area's top pixel row hits the first visible row
      {10, 21, 1},   {10, 22, 2}, {10, 41, 2},   {10, 42, -1}, // below the last row: no row
      {10, 102, -1},                                           // the bottom edge
      {10, 1, -1},   {1, 10, -1}, {180, 10, -1}, {179, 10, 1},
  };
  for (const H &h : hits)
    EXPECT_EQ(g.ItemAtPos(h.X, h.Y), h.Row) << "(" << h.X << ", " << h.Y << ")";
  EXPECT_EQ(g.ItemRect(2), TRect(2, 22, 180, 42));
  EXPECT_EQ(g.ItemRect(3), TRect(0, 0, 0, 0));
  EXPECT_EQ(g.ItemRect(-1), TRect(0, 0, 0, 0));
  const TListGeometry p{{0, 0, 100, 110}, 20, 4, 50};
  EXPECT_TRUE(p.IsVisible(9)) << "a partly visible last row counts as visible";
  EXPECT_FALSE(p.IsVisible(10));
  EXPECT_FALSE(p.IsVisible(3));
}

TEST(SelectList, RangesClampAndIgnoreBadIndexes) {
  TSelectList s;
  s.SetSize(10);
  s.SelectRange(7, 3);
  EXPECT_EQ(s.SelectedCount(), 5);
  EXPECT_TRUE(s.Bits(3) && s.Bits(7) && !s.Bits(8));
  s.DeselectAll();
  s.SelectRange(-5, 2); // a raised to 0
  EXPECT_EQ(s.SelectedCount(), 3);
  s.SelectRange(20, 8); // a lowered to 9
  EXPECT_TRUE(s.Bits(8) && s.Bits(9));
  s.DeselectRange(100, -100);
  EXPECT_EQ(s.SelectedCount(), 0);
  s.Toggle(10);
  s.Select(-1);
  EXPECT_EQ(s.SelectedCount(), 0);
  s.Toggle(4);
  s.Toggle(4);
  s.Toggle(5);
  EXPECT_FALSE(s.Bits(4));
  EXPECT_TRUE(s.Bits(5));
}

TEST(ListControl, TopIndexRange) {
  ListFixture f(12, 120);
  EXPECT_EQ(f.lb.VisibleRows(), 6);
  f.lb.SetTopIndex(100);
  EXPECT_EQ(f.lb.TopIndex(), 7) << "12 rows, 6 visible: top from 0 to 7";
  EXPECT_EQ(f.lb.ScrollBar()->Position(), 7);
  f.lb.SetTopIndex(-3);
  EXPECT_EQ(f.lb.TopIndex(), 0);
}

TEST(ListControl, FewRowsHideTheBar) {
  ListFixture f(3, 100);
  EXPECT_FALSE(f.lb.ScrollBar()->Enabled());
  EXPECT_FALSE(f.lb.ScrollBar()->Visible());
  EXPECT_EQ(f.lb.ListRect(), TRect(2, 2, 198, 102)) << "the list takes the full width";
  f.lb.SetTopIndex(2);
  EXPECT_EQ(f.lb.TopIndex(), 0);
  f.lb.SetItemIndex(1);
  f.Key(Qt::Key_PageDown);
  EXPECT_EQ(f.lb.ItemIndex(), 1);
  f.Key(Qt::Key_PageUp);
  EXPECT_EQ(f.lb.ItemIndex(), 1);
  // Enough rows enable the bar, and the list makes room for it.
  f.lb.Items().Add(QStringLiteral("4"));
  f.lb.Items().Add(QStringLiteral("5"));
  EXPECT_TRUE(f.lb.ScrollBar()->Visible());
  EXPECT_EQ(f.lb.ListRect(), TRect(2, 2, 182, 102));
  EXPECT_EQ(f.lb.ScrollBar()->BoundsRect(), TRect(182, 2, 198, 102));
}

TEST(ListControl, ItemIndexClamps) {
  ListFixture f(5, 100);
  f.lb.SetItemIndex(7);
  EXPECT_EQ(f.lb.ItemIndex(), 4);
  EXPECT_EQ(f.Selected(), (std::set<int>{4}));
  f.lb.SetItemIndex(-5);
  EXPECT_EQ(f.lb.ItemIndex(), -1);
  EXPECT_TRUE(f.Selected().empty());
}

TEST(ListControl, ClearingTheCurrentRowScrollsTheFirstIntoView) {
  ListFixture f(12, 100);
  f.lb.SetTopIndex(5);
  f.lb.SetItemIndex(7);
  EXPECT_TRUE(f.pauses.empty());
  f.lb.SetItemIndex(-1);
  EXPECT_EQ(f.lb.TopIndex(), 0);
  EXPECT_EQ(f.pauses, std::vector<int>(21, 10)) << "five rows, 100 pixels, animated";
}

TEST(ListControl, ItemHeightBelowOneIsAnError) {
  ListFixture f(3);
  try {
    f.lb.SetItemHeight(0);
    FAIL() << "no error";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Can not Set ItemHeight < 1.");
  }
  EXPECT_EQ(f.lb.ItemHeight(), 20);
}

TEST(ListControl, ShiftClickRangesFromTheAnchor) {
  ListFixture f(10, 200, true);
  EXPECT_EQ(f.lb.Anchor(), 0);
  f.Click(3, Qt::ShiftModifier);
  EXPECT_EQ(f.Selected(), (std::set<int>{0, 1, 2, 3})) << "a fresh list anchors at the first row";
  EXPECT_EQ(f.lb.Anchor(), 0);
  f.Click(5);
  f.Click(2, Qt::ShiftModifier);
  EXPECT_EQ(f.Selected(), (std::set<int>{2, 3, 4, 5}));
  f.lb.Items().Clear();
  EXPECT_EQ(f.lb.Anchor(), -1);
  f.lb.SetItems(Rows(5));
  f.Click(2, Qt::ShiftModifier);
  EXPECT_EQ(f.Selected(), (std::set<int>{2})) << "without an anchor only the clicked row";
}

TEST(ListControl, CtrlDragFromASelectedRowDeselects) {
  ListFixture f(10, 200, true);
  f.Click(1);
  f.Click(6, Qt::ControlModifier);
  f.Click(3, Qt::ControlModifier);
  EXPECT_EQ(f.Selected(), (std::set<int>{1, 3, 6}));
  QTest::mouseMove(&f.lb, f.At(6));
  QTest::mousePress(&f.lb, Qt::LeftButton, Qt::ControlModifier, f.At(6));
  EXPECT_EQ(f.Selected(), (std::set<int>{1, 3})) << "Ctrl+click on a selected row deselects it";
  QTest::mouseMove(&f.lb, f.At(2));
  EXPECT_EQ(f.Selected(), (std::set<int>{1})) << "rows passed over are deselected";
  QTest::mouseMove(&f.lb, f.At(5));
  EXPECT_EQ(f.Selected(), (std::set<int>{1, 3})) << "rows left again get their old bit back";
  QTest::mouseRelease(&f.lb, Qt::LeftButton, Qt::ControlModifier, f.At(5));
  EXPECT_EQ(f.lb.ItemIndex(), 5);
  // A plain drag selects the range.
  QTest::mouseMove(&f.lb, f.At(7));
  QTest::mousePress(&f.lb, Qt::LeftButton, {}, f.At(7));
  QTest::mouseMove(&f.lb, f.At(9));
  QTest::mouseRelease(&f.lb, Qt::LeftButton, {}, f.At(9));
  EXPECT_EQ(f.Selected(), (std::set<int>{7, 8, 9}));
}

TEST(ListControl, DragZonesScrollOnTheirTimers) {
  ListFixture f(30, 100, true);
  const int bottom = f.lb.ListRect().Bottom;
  QTest::mouseMove(&f.lb, f.At(1));
  QTest::mousePress(&f.lb, Qt::LeftButton, {}, f.At(1));
  QTest::mouseMove(&f.lb, QPoint(20, bottom + 20));
  EXPECT_EQ(f.lb.DragZone(), 2);
  EXPECT_EQ(f.lb.TopIndex(), 1) << "one row at once";
  EXPECT_EQ(f.pauses.size(), 21u) << "the first step animates";
  f.clock.Advance(49);
  EXPECT_EQ(f.lb.TopIndex(), 1);
  f.clock.Advance(1);
  EXPECT_EQ(f.lb.TopIndex(), 2) << "then one row every 50 ms";
  EXPECT_EQ(f.lb.ItemIndex(), 6) << "the last visible row follows";
  EXPECT_EQ(f.Selected(), (std::set<int>{1, 2, 3, 4, 5, 6}));
  f.clock.Advance(100);
  EXPECT_EQ(f.lb.TopIndex(), 4);
  QTest::mouseMove(&f.lb, QPoint(20, bottom + 40));
  EXPECT_EQ(f.lb.DragZone(), 3);
  f.clock.Advance(30);
  EXPECT_EQ(f.lb.TopIndex(), 7) << "40 pixels below: every 10 ms";
  f.Wheel(120);
  EXPECT_EQ(f.lb.TopIndex(), 7) << "the wheel is ignored while a zone scrolls";
  QTest::mouseMove(&f.lb, QPoint(20, 50));
  EXPECT_EQ(f.lb.DragZone(), 0);
  f.clock.Advance(500);
  EXPECT_EQ(f.lb.TopIndex(), 7) << "back inside: no more scrolling";
  EXPECT_EQ(f.pauses.size(), 21u) << "timer steps jump";
  // Above the list, near: 100 ms.
  QTest::mouseMove(&f.lb, QPoint(20, f.lb.ListRect().Top - 5));
  EXPECT_EQ(f.lb.DragZone(), 4);
  EXPECT_EQ(f.lb.TopIndex(), 6);
  f.clock.Advance(100);
  EXPECT_EQ(f.lb.TopIndex(), 5);
  QTest::mouseRelease(&f.lb, Qt::LeftButton, {}, QPoint(20, f.lb.ListRect().Top - 5));
  EXPECT_EQ(f.lb.DragZone(), 0);
  f.clock.Advance(1000);
  EXPECT_EQ(f.lb.TopIndex(), 5);
}

TEST(ListControl, DragZoneBoundaries) {
  const TRect r{2, 2, 180, 102};
  const std::pair<int, int> cases[] = {{2, 0},   {102, 0}, {103, 1}, {117, 1}, {118, 2},
                                       {132, 2}, {133, 3}, {1, 4},   {-13, 4}, {-14, 5},
                                       {-28, 5}, {-29, 6}, {-500, 6}};
  for (auto [y, zone] : cases)
    EXPECT_EQ(DragZoneAt(r, y), zone) << "y " << y;
  EXPECT_EQ(DragZoneInterval(1), 100);
  EXPECT_EQ(DragZoneInterval(5), 50);
  EXPECT_EQ(DragZoneInterval(6), 10);
}

TEST(ListControl, WheelAccelerates) {
  ListFixture f(100, 100);
  f.Wheel(-120);
  f.clock.Advance(20);
  f.Wheel(-120);
  f.clock.Advance(20);
  f.Wheel(-120);
  EXPECT_EQ(f.lb.TopIndex(), 18) << "3, then 6, then 9 rows";
  EXPECT_EQ(f.lb.WheelCount(), 3);
  f.clock.Advance(40);
  EXPECT_EQ(f.lb.WheelCount(), 0) << "80 ms after the first notch";
  f.Wheel(-60);
  EXPECT_EQ(f.lb.TopIndex(), 18) << "half a notch waits for the other half";
  f.Wheel(-60);
  EXPECT_EQ(f.lb.TopIndex(), 21);
  f.clock.Advance(100);
  f.Wheel(120);
  EXPECT_EQ(f.lb.TopIndex(), 18) << "a positive delta scrolls up";
}

TEST(ListControl, PageKeysStep) {
  ListFixture f(50, 100);
  f.lb.SetItemIndex(0);
  f.Key(Qt::Key_PageDown);
  EXPECT_EQ(f.lb.ItemIndex(), 5) << "Page Down: VisibleRows";
  f.Key(Qt::Key_PageDown);
  EXPECT_EQ(f.lb.ItemIndex(), 10);
  f.Key(Qt::Key_PageUp);
  EXPECT_EQ(f.lb.ItemIndex(), 6) << "Page Up: VisibleRows - 1";
  EXPECT_TRUE(f.lb.IsVisible(6));
  f.Key(Qt::Key_End);
  EXPECT_EQ(f.lb.ItemIndex(), 49);
  EXPECT_TRUE(f.lb.IsVisible(49));
  f.Key(Qt::Key_Home);
  EXPECT_EQ(f.lb.ItemIndex(), 0);
  EXPECT_EQ(f.lb.TopIndex(), 0);
  f.lb.SetItemIndex(2);
  f.Key(Qt::Key_PageUp);
  EXPECT_EQ(f.lb.ItemIndex(), 0) << "paging up near the top lands on the first row";
  EXPECT_EQ(f.Selected(), (std::set<int>{0}));
}

TEST(ListControl, KeysFireClickWhenTheRowChanges) {
  ListFixture f(10, 100);
  int clicks = 0;
  std::vector<int> keys;
  f.lb.OnClick = [&](QObject *) { ++clicks; };
  f.lb.OnKeyDown = [&](QObject *, int &k, Qt::KeyboardModifiers) { keys.push_back(k); };
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.lb.ItemIndex(), 0);
  f.Key(Qt::Key_Up); // at row 0: nothing
  f.Key(Qt::Key_A);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_A}));
}

TEST(ListControl, HeldKeyJumpsAfterTheFirstAnimatedStep) {
  ListFixture f(50, 100);
  f.lb.SetItemIndex(4);
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.lb.ItemIndex(), 5);
  EXPECT_EQ(f.lb.TopIndex(), 1);
  EXPECT_EQ(f.pauses.size(), 21u) << "a single press animates";
  EXPECT_EQ(f.lb.KeyScroll(), 0) << "cleared on release";
  // Held: the first press animates, the repeats jump.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&f.lb, &press);
  EXPECT_EQ(f.lb.KeyScroll(), 2);
  EXPECT_EQ(f.pauses.size(), 42u);
  for (int i = 0; i < 3; ++i) {
    QKeyEvent rel(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&f.lb, &rel);
    QKeyEvent rep(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&f.lb, &rep);
  }
  EXPECT_EQ(f.lb.ItemIndex(), 9);
  EXPECT_EQ(f.lb.TopIndex(), 5);
  EXPECT_EQ(f.pauses.size(), 42u) << "repeats jump";
  QKeyEvent rel(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&f.lb, &rel);
  EXPECT_EQ(f.lb.KeyScroll(), 0);
}

TEST(ListControl, MultiSelectKeysWithShift) {
  ListFixture f(10, 200, true);
  f.Click(2);
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(f.Selected(), (std::set<int>{2, 3, 4}));
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.Selected(), (std::set<int>{5}));
  EXPECT_EQ(f.lb.Anchor(), 5);
  f.Key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(f.Selected(), (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ListControl, RowChangesKeepSelectionOnTheirStrings) {
  ListFixture f(8, 200, true);
  f.lb.SetItems(QStringList{"a", "b", "c", "d", "e", "f", "g", "h"});
  f.Click(1);
  f.Click(3, Qt::ControlModifier);
  f.Click(5, Qt::ControlModifier);
  EXPECT_EQ(f.lb.ItemIndex(), 5);
  f.lb.Items().Delete(3);
  EXPECT_EQ(f.SelectedStrings(), (std::set<QString>{"b", "f"}));
  EXPECT_EQ(f.lb.Items()[f.lb.ItemIndex()], QStringLiteral("f"));
  f.lb.Items().Delete(0);
  EXPECT_EQ(f.SelectedStrings(), (std::set<QString>{"b", "f"}));
  EXPECT_EQ(f.lb.Items()[f.lb.ItemIndex()], QStringLiteral("f")) << "row 0 like the others";
  f.lb.Items().Insert(0, QStringLiteral("x"));
  EXPECT_EQ(f.SelectedStrings(), (std::set<QString>{"b", "f"}));
  EXPECT_EQ(f.lb.Items()[f.lb.ItemIndex()], QStringLiteral("f"));
  f.lb.Items().Move(1, 5); // "b" to the end
  EXPECT_EQ(f.SelectedStrings(), (std::set<QString>{"b", "f"}));
  EXPECT_EQ(f.lb.Items()[f.lb.ItemIndex()], QStringLiteral("f"));
  // Inserting at the end is appending: the control counts the row.
  f.lb.Items().Insert(f.lb.Items().Count(), QStringLiteral("z"));
  EXPECT_EQ(f.lb.Count(), f.lb.Items().Count());
  EXPECT_EQ(f.lb.Count(), 8);
}

TEST(ListControl, DeletingTheCurrentRow) {
  ListFixture f(5, 100);
  f.lb.SetItemIndex(0);
  f.lb.Items().Delete(0);
  EXPECT_EQ(f.lb.ItemIndex(), -1) << "a deleted current row 0 leaves no current row";
  EXPECT_TRUE(f.Selected().empty());
  f.lb.SetItemIndex(2);
  f.lb.Items().Delete(2);
  EXPECT_EQ(f.lb.ItemIndex(), 1);
  EXPECT_EQ(f.Selected(), (std::set<int>{1})) << "single select: the new current row";
}

TEST(ListControl, MovesRemapTheCurrentRow) {
  const struct {
    int Current, From, To, Want;
  } cases[] = {{2, 2, 5, 5}, {4, 2, 5, 3}, {1, 2, 5, 1}, {6, 2, 5, 6}, {3, 5, 2, 4}, {5, 5, 2, 2}};
  for (const auto &c : cases) {
    ListFixture f(8, 200);
    f.lb.SetItemIndex(c.Current);
    f.lb.Items().Move(c.From, c.To);
    EXPECT_EQ(f.lb.ItemIndex(), c.Want)
        << "current " << c.Current << ", move " << c.From << " to " << c.To;
    EXPECT_EQ(f.Selected(), (std::set<int>{c.Want}));
  }
}

TEST(ListControl, ClearAndAddShowsFromTheTop) {
  ListFixture f(30, 100);
  f.lb.SetTopIndex(5);
  f.lb.Items().Clear();
  for (int i = 0; i < 3; ++i)
    f.lb.Items().Add(QStringLiteral("new"));
  EXPECT_EQ(f.lb.TopIndex(), 0);
  EXPECT_EQ(f.lb.Count(), 3);
  EXPECT_EQ(f.lb.ItemIndex(), -1);
}

TEST(ListControl, ItemClickAndDoubleClick) {
  ListFixture f(10, 200);
  std::vector<std::string> log;
  f.lb.OnItemClick = [&](QObject *s, int i) {
    EXPECT_EQ(s, &f.lb);
    log.push_back("click " + std::to_string(i));
  };
  f.lb.OnItemDlbClick = [&](QObject *, int i) { log.push_back("dbl " + std::to_string(i)); };
  f.Click(2);
  QTest::mouseDClick(&f.lb, Qt::LeftButton, {}, f.At(2));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "click 2");
  EXPECT_EQ(log[1], "dbl 2");
  // Pressed on one row, released on another: no click.
  const size_t n = log.size();
  QTest::mouseMove(&f.lb, f.At(4), 1000);
  QTest::mousePress(&f.lb, Qt::LeftButton, {}, f.At(4), 1000);
  QTest::mouseMove(&f.lb, f.At(6));
  QTest::mouseRelease(&f.lb, Qt::LeftButton, {}, f.At(6));
  EXPECT_EQ(log.size(), n);
}

TEST(ListControl, AnimationPlan) {
  struct C {
    int N;
    bool Down;
    int Pause;
    double Step;
    int Frames, First, Last;
  } cases[] = {
      {20, true, 10, 1.0, 21, 0, 20},    {5, true, 40, 1.0, 6, 0, 5},
      {100, false, 10, 5.0, 21, 100, 0}, {1, true, 200, 1.0, 2, 0, 1},
      {60, true, 10, 3.0, 21, 0, 60},
  };
  for (const C &c : cases) {
    const TScrollAnimation a = PlanScrollAnimation(c.N, c.Down);
    EXPECT_EQ(a.Pause, c.Pause) << c.N;
    EXPECT_DOUBLE_EQ(a.Step, c.Step) << c.N;
    EXPECT_EQ(a.Frames, c.Frames) << c.N;
    ASSERT_EQ(int(a.Shifts.size()), c.Frames) << c.N;
    EXPECT_EQ(a.Shifts.front(), c.First) << c.N;
    EXPECT_EQ(a.Shifts.back(), c.Last) << c.N;
  }
  EXPECT_EQ(PlanScrollAnimation(30, true).Shifts[3], 4) << "trunc(3 x 1.5)";
  EXPECT_TRUE(PlanScrollAnimation(0, true).Shifts.empty());
}

// Each row painted in its own grey, so a pixel tells which row is there.
void GreyRows(TIListBox &lb) {
  lb.OnItemDraw = [](QPainter &c, int i, const TRect &r, TListItemStates) {
    c.fillRect(r.toQRect(), QColor(i * 10, i * 10, i * 10));
  };
  lb.SetOwnerDraw(true);
}

// The row (in tenths, from the grey) at the top of the list area now.
int TopRowShown(TIListBox &lb) {
  return qRed(lb.RenderImage().pixel(50, lb.ListRect().Top)) / 10;
}

TEST(ListControl, AnimationFramesSlideTheRowsOnTheClockWithoutHoldingTheThread) {
  ListFixture f(20, 100);
  GreyRows(f.lb);
  f.Wheel(-120); // three rows down, 60 pixels: shifts 0, 3, ..., 60, 10 ms apart
  // The wheel has returned with the animation at its first frame: nothing
  // waited, and the new top row is already the list's.
  EXPECT_TRUE(f.lb.Animating());
  EXPECT_EQ(f.lb.TopIndex(), 3);
  std::vector<int> shifts;
  std::vector<int> rows;
  for (int k = 0; k < 21; ++k) {
    ASSERT_TRUE(f.lb.Animating()) << "frame " << k;
    shifts.push_back(f.lb.AnimationShift());
    rows.push_back(TopRowShown(f.lb));
    f.clock.Advance(10);
  }
  for (int k = 0; k < 21; ++k) {
    EXPECT_EQ(shifts[size_t(k)], 3 * k) << "frame " << k;
    EXPECT_EQ(rows[size_t(k)], (3 * k) / 20) << "frame " << k;
  }
  EXPECT_FALSE(f.lb.Animating()) << "done after 21 frames of 10 ms";
  EXPECT_EQ(f.clock.Now(), 210);
  EXPECT_EQ(TopRowShown(f.lb), 3) << "the final state";
}

TEST(ListControl, ANotchDuringAnAnimationFoldsIntoItFromWhereItIs) {
  ListFixture f(40, 100);
  GreyRows(f.lb);
  f.Wheel(-120);        // 0 -> 3
  f.clock.Advance(100); // frame 10: 30 pixels, a row and a half down
  ASSERT_EQ(f.lb.AnimationShift(), 30);
  f.clock.Advance(30); // past the acceleration window: the next notch is 3 rows again
  ASSERT_EQ(f.lb.AnimationShift(), 39);
  f.pauses.clear();
  f.Wheel(-120); // 3 -> 6, from the 39 pixels shown: 81 pixels to go
  EXPECT_EQ(f.lb.TopIndex(), 6);
  ASSERT_TRUE(f.lb.Animating());
  EXPECT_EQ(f.lb.AnimationRow() * 20 + f.lb.AnimationShift(), 39) << "no jump back or ahead";
  EXPECT_EQ(f.pauses, std::vector<int>(21, 10)) << "one new animation of the plan's steps";
  // The place shown only ever moves down, and ends on the new top row.
  int last = 39;
  while (f.lb.Animating()) {
    const int at = f.lb.AnimationRow() * 20 + f.lb.AnimationShift();
    EXPECT_GE(at, last);
    last = at;
    f.clock.Advance(10);
  }
  EXPECT_EQ(last, 120);
  EXPECT_EQ(TopRowShown(f.lb), 6);

  // Back up while going down: from the place shown, upward.
  f.Wheel(-120);       // 6 -> 9
  f.clock.Advance(50); // 15 pixels below row 6
  const int shown = f.lb.AnimationRow() * 20 + f.lb.AnimationShift();
  EXPECT_EQ(shown, 135);
  f.clock.Advance(100); // the acceleration window is over
  const int before = f.lb.AnimationRow() * 20 + f.lb.AnimationShift();
  f.Wheel(120); // 9 -> 6
  EXPECT_EQ(f.lb.TopIndex(), 6);
  EXPECT_EQ(f.lb.AnimationRow() * 20 + f.lb.AnimationShift(), before);
  f.clock.Advance(1000);
  EXPECT_FALSE(f.lb.Animating());
  EXPECT_EQ(TopRowShown(f.lb), 6);
}

TEST(ListControl, AJumpOrAPressEndsTheAnimationAtOnce) {
  ListFixture f(40, 100);
  GreyRows(f.lb);
  f.Wheel(-120);
  ASSERT_TRUE(f.lb.Animating());
  f.lb.SetTopIndex(20);
  EXPECT_FALSE(f.lb.Animating());
  EXPECT_EQ(TopRowShown(f.lb), 20);
  f.clock.Advance(300);
  EXPECT_EQ(TopRowShown(f.lb), 20) << "no late frame of the old animation";
  f.Wheel(-120);
  ASSERT_TRUE(f.lb.Animating());
  f.Click(24); // aimed at the rows where they are going
  EXPECT_FALSE(f.lb.Animating());
  EXPECT_EQ(f.lb.ItemIndex(), 24);
}

TEST(ListControl, WithTheRealTimersTheWheelReturnsBeforeTheAnimationEnds) {
  TIListBox lb;
  lb.SetAutoItemHeight(false);
  lb.SetItemHeight(20);
  lb.resize(200, 104);
  lb.SetItems(Rows(50));
  lb.show();
  QWheelEvent e(QPointF(20, 20), lb.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&lb, &e);
  EXPECT_TRUE(lb.Animating()) << "the frames come from the event loop, not from a wait";
  EXPECT_EQ(lb.TopIndex(), 3);
  QDeadlineTimer deadline(10000);
  while (lb.Animating() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(lb.Animating());
}

TEST(ListControl, PaintsOnlyTheVisibleRowsOfAMillion) {
  ListFixture f(0, 100);
  f.lb.SetItems(Rows(1000000));
  ASSERT_EQ(f.lb.Count(), 1000000);
  std::vector<int> drawn;
  f.lb.OnItemDraw = [&](QPainter &, int i, const TRect &, TListItemStates) { drawn.push_back(i); };
  f.lb.SetOwnerDraw(true);
  f.lb.RenderImage();
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  drawn.clear();
  f.lb.SetTopIndex(999999);
  EXPECT_EQ(f.lb.TopIndex(), 999996);
  f.lb.RenderImage();
  EXPECT_EQ(drawn, (std::vector<int>{999996, 999997, 999998, 999999}));
}

TEST(ListControl, RightClickPopsUpItsMenu) {
  ListFixture f(5, 100);
  QMenu menu;
  menu.addAction(QStringLiteral("Delete"));
  QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(10, 10),
                         f.lb.mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(&f.lb, &none);
  EXPECT_FALSE(menu.isVisible());
  f.lb.SetPopupMenu(&menu);
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), f.lb.mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(&f.lb, &e);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.pos(), f.lb.mapToGlobal(QPoint(10, 10)));
  menu.close();
}

TEST(ListControlString, NotifiesItsControl) {
  ListFixture f(0, 100);
  TIListControlString &items = f.lb.Items();
  items.SetTextStr(QStringLiteral("one\r\ntwo\nthree\n"));
  EXPECT_EQ(items.Count(), 3);
  EXPECT_EQ(f.lb.Count(), 3);
  EXPECT_EQ(items.Text(), QStringLiteral("one\ntwo\nthree\n"));
  QObject tag;
  EXPECT_EQ(items.AddObject(QStringLiteral("four"), &tag), 3);
  EXPECT_EQ(items.Objects(3), &tag);
  EXPECT_EQ(f.lb.Count(), 4);
  items.Put(1, QStringLiteral("TWO"));
  EXPECT_EQ(items[1], QStringLiteral("TWO"));
  items.Exchange(0, 3);
  EXPECT_EQ(items[0], QStringLiteral("four"));
  EXPECT_EQ(items.Objects(0), &tag);
  EXPECT_THROW(items.Strings(4), std::out_of_range);
  EXPECT_THROW(items.Delete(-1), std::out_of_range);
  EXPECT_EQ(f.lb.Count(), 4) << "a failed delete changes nothing";
  f.lb.SetItems(f.lb.Items());
  EXPECT_EQ(items.Count(), 4) << "assigning the list to itself keeps it";
}

TEST(ListControl, BaseControlDrawsNoRows) {
  TIListControl lc;
  lc.resize(100, 100);
  lc.show();
  EXPECT_EQ(lc.ListRect(), TRect(0, 0, 100, 100)) << "no frame, no inset";
  const QImage img = lc.RenderImage();
  EXPECT_EQ(img.pixel(50, 50), qRgb(255, 255, 255));
}

TEST(ListControl, DisablingOrLosingFocusEndsADrag) {
  for (bool disable : {false, true}) {
    ListFixture f(30, 100, true);
    QApplication::setActiveWindow(&f.lb);
    f.lb.setFocus();
    QTest::mouseMove(&f.lb, f.At(1));
    QTest::mousePress(&f.lb, Qt::LeftButton, {}, f.At(1));
    QTest::mouseMove(&f.lb, QPoint(20, f.lb.ListRect().Bottom + 20));
    ASSERT_EQ(f.lb.DragZone(), 2);
    if (disable) {
      f.lb.setEnabled(false);
      EXPECT_EQ(f.lb.Anchor(), -1);
      EXPECT_EQ(f.lb.HotIndex(), -1);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
      QApplication::sendEvent(&f.lb, &out);
    }
    EXPECT_FALSE(f.lb.MouseIsDown());
    EXPECT_EQ(f.lb.DragZone(), 0);
    const int top = f.lb.TopIndex();
    f.clock.Advance(1000);
    EXPECT_EQ(f.lb.TopIndex(), top) << (disable ? "disabled" : "focus lost");
  }
}

TEST(ListControl, ThumbDragJumpsWithoutAnimation) {
  ListFixture f(100, 100);
  const TIScrollBar *bar = f.lb.ScrollBar();
  const TRect thumb = bar->Parts().Thumb.Offset(bar->Left(), bar->Top());
  const QPoint grab(thumb.Left + 8, thumb.Top + 3);
  QTest::mouseMove(&f.lb, grab);
  QTest::mousePress(&f.lb, Qt::LeftButton, {}, grab);
  QTest::mouseMove(&f.lb, grab + QPoint(0, 30));
  EXPECT_GT(f.lb.TopIndex(), 0);
  EXPECT_EQ(f.lb.TopIndex(), bar->Position());
  QTest::mouseMove(&f.lb, grab + QPoint(0, 1000));
  EXPECT_EQ(f.lb.TopIndex(), 96) << "100 rows, 5 visible: the last top row";
  QTest::mouseRelease(&f.lb, Qt::LeftButton, {}, grab + QPoint(0, 1000));
  EXPECT_TRUE(f.pauses.empty()) << "dragging the thumb never animates";
  EXPECT_EQ(f.lb.ItemIndex(), -1);
}
