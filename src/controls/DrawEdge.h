#pragma once

// One-pixel bevels: the raised and sunken edges of buttons and frames, and the
// two-colour 3D frame. The top and left lines take the first colour, the right
// and bottom lines the second, which also owns the top-right and bottom-left
// corner pixels.

#include "ControlTypes.h"

#include <QPainter>

namespace ov {

enum TEdgeKind {
  BDR_RAISEDOUTER = 0x0001,
  BDR_SUNKENOUTER = 0x0002,
  BDR_RAISEDINNER = 0x0004,
  BDR_SUNKENINNER = 0x0008,
};

// Colours of one edge kind: top-left and bottom-right.
struct TEdgeColors {
  TColor TopLeft;
  TColor BottomRight;
};
TEdgeColors EdgeColors(TEdgeKind kind);

// A 1-pixel frame on R (right and bottom exclusive) with the two colours.
void Frame3D(QPainter &p, const TRect &r, TColor topLeft, TColor bottomRight);
// Frame3D that shrinks R by the frame, as the list styles use it.
void Frame3D(QPainter &p, TRect &r, TColor topLeft, TColor bottomRight, bool shrink);
// A 1-pixel rectangle outline in one colour.
void FrameRect(QPainter &p, const TRect &r, TColor color);
// The edge of the given kind around all four sides of R.
void DrawEdge(QPainter &p, const TRect &r, TEdgeKind kind);
// Fills R (exclusive edges) with a solid colour.
void FillRect(QPainter &p, const TRect &r, TColor color);
// A pen-and-brush rectangle: outline in pen, inside in brush (the usual
// Rectangle call with a 1-pixel pen).
void Rectangle(QPainter &p, const TRect &r, TColor pen, TColor brush);
// One pixel.
void SetPixel(QPainter &p, int x, int y, TColor color);

} // namespace ov
