#pragma once

// The list control in one of three looks (lowered, flat, intaglio): its
// frame, row backgrounds and the embedded scroll bar painted to match.

#include "ListControl.h"

namespace ov {

enum TListControlGUI { lcgLowered = 0, lcgFlat = 1, lcgIintaglio = 2 };

class TIGUIListControl : public TIListControl {
  Q_OBJECT
public:
  explicit TIGUIListControl(QWidget *AOwner = nullptr);
  ~TIGUIListControl() override;

  TColor LowBrightColor() const { return FLowBrightColor; }
  void SetLowBrightColor(TColor v) { FLowBrightColor = v; }
  TColor LowDarkColor() const { return FLowDarkColor; }
  void SetLowDarkColor(TColor v) { FLowDarkColor = v; }
  TColor LowItemColor() const { return FLowItemColor; }
  void SetLowItemColor(TColor v) { FLowItemColor = v; }
  TColor LowSelectedColor() const { return FLowSelectedColor; }
  void SetLowSelectedColor(TColor v) { FLowSelectedColor = v; }
  TListControlGUI GUIStyle() const { return FGUIStyle; }
  virtual void SetGUIStyle(TListControlGUI Value);

  // The style's painter of the embedded bar's parts.
  void DrawScrollBar(QPainter &Cav, TDrawScrollBar Typ, const TRect &R, TButtonState State);

protected:
  void Paint(QPainter &Canvas) override;
  void DrawItem(QPainter &Canvas, int Index, const TRect &Rect, TListItemStates State) override;
  void AdjustListRect(TRect &Rect) override;

  TColor FLowBrightColor = RGBToColor(79, 79, 79);
  TColor FLowDarkColor = RGBToColor(31, 31, 31);
  TColor FLowItemColor = RGBToColor(64, 64, 64);
  TColor FLowSelectedColor = RGBToColor(50, 50, 50);
  TListControlGUI FGUIStyle = lcgFlat;
};

} // namespace ov
