// The selection bits of the list control: one flag per item, kept in step with
// the items as they are inserted, deleted and moved.

#include "SelectList.h"

#include <algorithm>

namespace ov {

void TSelectList::DeselectAll() {
  std::fill(FBits.begin(), FBits.end(), false);
}

int TSelectList::SelectedCount() const {
  return int(std::count(FBits.begin(), FBits.end(), true));
}

void TSelectList::SetRange(int a, int b, bool v) {
  const int n = Size();
  if (n == 0)
    return;
  a = std::clamp(a, 0, n - 1);
  b = std::max(std::min(b, n - 1), 0);
  const int lo = std::min(a, b), hi = std::max(a, b);
  std::fill(FBits.begin() + lo, FBits.begin() + hi + 1, v);
}

void TSelectList::RemoveAt(int i) {
  if (i >= 0 && i < Size())
    FBits.erase(FBits.begin() + i);
}

void TSelectList::InsertAt(int i, bool v) {
  if (i >= 0 && i <= Size())
    FBits.insert(FBits.begin() + i, v);
}

void TSelectList::MoveBit(int From, int To) {
  if (From < 0 || From >= Size() || To < 0 || To >= Size() || From == To)
    return;
  const bool bit = FBits[std::size_t(From)];
  FBits.erase(FBits.begin() + From);
  FBits.insert(FBits.begin() + To, bit);
}

} // namespace ov
