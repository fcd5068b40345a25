#pragma once

// The list control's rows as pure values: where each row is, which row a
// point hits, and the auto-scroll zones of a drag outside the list.

#include "ControlTypes.h"

namespace ov {

// Geometry of the rows: a pure value so the rules can be checked directly.
struct TListGeometry {
  TRect ListRect;
  int ItemHeight = 14;
  int TopIndex = 0;
  int Count = 0;

  int ListHeight() const { return ListRect.Bottom - ListRect.Top; }
  int FullRows() const { return ListHeight() / ItemHeight; }
  bool HasPartialRow() const { return ListHeight() % ItemHeight > 0; }
  int VisibleRows() const { return FullRows() + (HasPartialRow() ? 1 : 0); }
  TRect ItemRect(int i) const;
  bool IsVisible(int i) const {
    return i >= TopIndex && (i - TopIndex) * ItemHeight < ListHeight();
  }
  int ItemAtY(int y) const;
  int ItemAtPos(int x, int y) const;
};

// Auto-scroll zone of a drag at y: 0 inside; 1..3 below, 4..6 above the list.
int DragZoneAt(const TRect &ListRect, int y);
// Milliseconds between auto-scroll steps in a zone, 0 for none.
int DragZoneInterval(int Zone);

} // namespace ov
