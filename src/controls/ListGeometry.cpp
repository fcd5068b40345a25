// The list control's pure geometry and timing: rows and hit tests, the drag
// zones outside the list and their repeat intervals, and the scroll animation
// plan. Nothing here needs a window.

#include "ListGeometry.h"
#include "ScrollAnimation.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {
// The scroll animation lasts about this long.
constexpr int kAnimationMs = 200;
constexpr int kAnimationMaxFrames = 20;
constexpr int kAnimationMinPauseMs = 10;
} // namespace

TRect TListGeometry::ItemRect(int i) const {
  if (i < 0 || i >= Count)
    return {0, 0, 0, 0};
  const int top = ListRect.Top + (i - TopIndex) * ItemHeight;
  return {ListRect.Left, top, ListRect.Right, top + ItemHeight};
}

int TListGeometry::ItemAtY(int y) const {
  if (y < ListRect.Top || y >= ListRect.Bottom)
    return -1;
  const int r = (y - ListRect.Top) / ItemHeight + TopIndex;
  return r >= Count ? -1 : r;
}

int TListGeometry::ItemAtPos(int x, int y) const {
  if (x < ListRect.Left || x >= ListRect.Right)
    return -1;
  return ItemAtY(y);
}

int DragZoneAt(const TRect &ListRect, int y) {
  const int t = y - ListRect.Top;
  if (t < 0)
    return t >= -15 ? 4 : (t >= -30 ? 5 : 6);
  const int b = y - ListRect.Bottom;
  if (b > 0)
    return b <= 15 ? 1 : (b <= 30 ? 2 : 3);
  return 0;
}

int DragZoneInterval(int Zone) {
  switch (Zone) {
  case 1:
  case 4:
    return 100;
  case 2:
  case 5:
    return 50;
  case 3:
  case 6:
    return 10;
  default:
    return 0;
  }
}

TScrollAnimation PlanScrollAnimation(int n, bool Down) {
  TScrollAnimation a;
  if (n <= 0)
    return a;
  a.Pause = std::max(kAnimationMs / n, kAnimationMinPauseMs);
  a.Step = std::max(double(n) / kAnimationMaxFrames, 1.0);
  a.Frames = std::min(n, kAnimationMaxFrames) + 1;
  for (int i = 0; i < a.Frames; ++i) {
    const int k = Down ? i : a.Frames - 1 - i;
    a.Shifts.push_back(int(std::trunc(k * a.Step)));
  }
  return a;
}

} // namespace ov
