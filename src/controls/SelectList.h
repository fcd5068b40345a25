#pragma once

// The list control's selection: one bit per row, kept with its row as rows
// are inserted, removed and moved.

#include <vector>

namespace ov {

class TSelectList {
public:
  int Size() const { return int(FBits.size()); }
  void SetSize(int Value) { FBits.resize(Value < 0 ? 0 : std::size_t(Value), false); }
  bool Bits(int i) const { return i >= 0 && i < Size() && FBits[std::size_t(i)]; }
  void SetBits(int i, bool v) {
    if (i >= 0 && i < Size())
      FBits[std::size_t(i)] = v;
  }
  void Toggle(int i) { SetBits(i, !Bits(i)); }
  void Select(int i) { SetBits(i, true); }
  void Deselect(int i) { SetBits(i, false); }
  void DeselectAll();
  void SelectRange(int a, int b) { SetRange(a, b, true); }
  void DeselectRange(int a, int b) { SetRange(a, b, false); }
  int SelectedCount() const;

  // Row moves keep each bit with its row.
  void RemoveAt(int i);
  void InsertAt(int i, bool v);
  void MoveBit(int From, int To);

  friend bool operator==(const TSelectList &, const TSelectList &) = default;

private:
  void SetRange(int a, int b, bool v);
  std::vector<bool> FBits;
};

} // namespace ov
