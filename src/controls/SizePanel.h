#pragma once

// A panel that stands at the right edge of its parent and carries a size bar
// on its left edge: dragging the bar changes the panel's width, and a click on
// the bar's hot spot collapses the panel to its bar or opens it again at the
// width it had before. The right edge stays where it is on every width
// change, as a right-aligned panel does, so a resize handler already sees the
// new left edge.

#include "ControlTypes.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace ov {

// What a point on the panel lies on.
enum class TSizePanelHit { Client, SizeBar, HotSpot };

// The bar: the panel's left strip, as high as the panel.
TRect SizeBarRect(QSize Panel, int BarWidth);
// The hot spot: the bar's width, kSizePanelHotSpotLength high (at most the
// panel's height), centred on the bar.
TRect HotSpotRect(QSize Panel, int BarWidth);
TSizePanelHit SizePanelHitTest(QSize Panel, int BarWidth, bool HotSpotVisible, QPoint P);
// The width a drag of the bar gives: the bar moved from StartX to X (screen
// coordinates; to the left widens), never narrower than the bar and, with a
// MaxWidth above 0, never wider than MaxWidth.
int DraggedPanelWidth(int StartWidth, int StartX, int X, int BarWidth, int MaxWidth);

inline constexpr int kSizePanelHotSpotLength = 60;

class TSizePanel : public QWidget {
  Q_OBJECT
public:
  explicit TSizePanel(QWidget *AOwner = nullptr);

  int SizeBarWidth() const { return FSizeBarWidth; }
  void setSizeBarWidth(int Value);
  bool HotSpotVisible() const { return FHotSpotVisible; }
  void setHotSpotVisible(bool Value);
  QColor HotSpotFrameColor() const { return FHotSpotFrameColor; }
  void setHotSpotFrameColor(const QColor &Value);
  QColor Color() const { return FColor; }
  void setColor(const QColor &Value);
  QColor GradientColorStart() const { return FGradientColorStart; }
  void setGradientColorStart(const QColor &Value);
  QColor GradientColorStop() const { return FGradientColorStop; }
  void setGradientColorStop(const QColor &Value);
  QColor BorderColor() const { return FBorderColor; }
  void setBorderColor(const QColor &Value);

  // The panel's width. While collapsed, setting it changes only the width
  // a restore opens to. Never narrower than the bar.
  void SetPanelWidth(int Value);
  // The width it has open: the current width, or while collapsed the width
  // it had before.
  int OpenWidth() const { return FCollapsed ? FRestoreWidth : width(); }

  bool Collapsed() const { return FCollapsed; }
  // Down to the bar; the width before is kept for Restore.
  void Collapse();
  // Back to the width it had before Collapse.
  void Restore();

  // After a click on the hot spot has collapsed or restored the panel.
  TNotifyEvent OnHotSpotClick;
  // A press on the panel itself: its bar, hot spot or uncovered client area.
  TMouseEvent OnMouseDown;
  // Every change of the panel's size.
  TNotifyEvent OnResize;

  // The picture the panel paints now (bar, hot spot, client background).
  QImage RenderImage() const;

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void leaveEvent(QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

private:
  void ApplyWidth(int Value);
  void UpdateCursor(TSizePanelHit Hit);
  void Paint(QPainter &Canvas) const;

  int FSizeBarWidth = 6;
  bool FHotSpotVisible = true;
  QColor FHotSpotFrameColor = QColor(0, 128, 0);
  QColor FColor = QColor(140, 140, 140);
  QColor FGradientColorStart = QColor(140, 140, 140);
  QColor FGradientColorStop = QColor(140, 140, 140);
  QColor FBorderColor = QColor(232, 250, 255);

  bool FCollapsed = false;
  int FRestoreWidth = 0;

  // A press on the bar that may become a drag; screen x and width at the press.
  bool FDragging = false;
  int FDragStartX = 0;
  int FDragStartWidth = 0;
  bool FHotSpotDown = false; // pressed on the hot spot, not yet released
  bool FHotSpotHot = false;  // the mouse is over the hot spot
};

} // namespace ov
