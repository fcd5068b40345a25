#pragma once

// The list box: a styled list control that owns its strings and writes them,
// with a play mark on the row that plays.

#include "ListStrings.h"
#include "StyledListControl.h"
#include "SystemColors.h"

namespace ov {

class TIListBox : public TIGUIListControl {
  Q_OBJECT
public:
  explicit TIListBox(QWidget *AOwner = nullptr);
  ~TIListBox() override;

  TIListControlString &Items() { return FItems; }
  const TIListControlString &Items() const { return FItems; }
  // Copies the strings in and goes back to the first row.
  void SetItems(const QStringList &Value);
  void SetItems(const TIListControlString &Value);

  bool AutoItemHeight() const { return FAutoItemHeight; }
  void SetAutoItemHeight(bool Value);
  void SetGUIStyle(TListControlGUI Value) override;
  void SetOwnerDraw(bool Value) override;
  TScrollDrawEvent OnDrawScrollBar() const { return ScrollBar()->OnDrawControl; }
  void SetOnDrawScrollBar(TScrollDrawEvent Value) { ScrollBar()->OnDrawControl = std::move(Value); }
  // The font's colour (the text of rows).
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);

  // Row height from the font: the height of "H", plus 4 in the lowered and flat
  // styles. Only while AutoItemHeight is on and the control is showing.
  void MeasureItemHeight();

  // The row that plays, -1 for none: drawn with a play mark, in the style's
  // highlight colour.
  int PlayingItem() const { return FPlayingItem; }
  void SetPlayingItem(int Index);
  // Whether row Index is too long for its row and shows cut.
  bool ItemTextCut(int Index) const;

protected:
  void DrawItem(QPainter &Canvas, int Index, const TRect &Rect, TListItemStates State) override;
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;

private:
  // Where row Index's text goes and how wide the play mark before it is.
  TRect ItemTextRect(int Index, int *MarkWidth = nullptr) const;

  bool FAutoItemHeight = true;
  TColor FFontColor = syscolor::SysColorRGB(syscolor::WindowText);
  int FPlayingItem = -1;
  TIListControlString FItems;
};

} // namespace ov
