#include "DrawEdge.h"
#include "SystemColors.h"

namespace ov {

TEdgeColors EdgeColors(TEdgeKind kind) {
  switch (kind) {
  case BDR_RAISEDOUTER:
    return {syscolor::SysColorRGB(syscolor::BtnFace), RGBToColor(0, 0, 0)};
  case BDR_SUNKENOUTER:
    return {syscolor::SysColorRGB(syscolor::BtnShadow),
            syscolor::SysColorRGB(syscolor::BtnHighlight)};
  case BDR_RAISEDINNER:
    return {syscolor::SysColorRGB(syscolor::BtnHighlight),
            syscolor::SysColorRGB(syscolor::BtnShadow)};
  case BDR_SUNKENINNER:
    return {RGBToColor(0, 0, 0), syscolor::SysColorRGB(syscolor::BtnFace)};
  }
  return {syscolor::SysColorRGB(syscolor::BtnShadow),
          syscolor::SysColorRGB(syscolor::BtnHighlight)};
}

void FillRect(QPainter &p, const TRect &r, TColor color) {
  if (r.IsEmpty())
    return;
  p.fillRect(r.toQRect(), ColorToQColor(color));
}

void SetPixel(QPainter &p, int x, int y, TColor color) {
  p.fillRect(QRect(x, y, 1, 1), ColorToQColor(color));
}

void Frame3D(QPainter &p, const TRect &r, TColor topLeft, TColor bottomRight) {
  if (r.IsEmpty())
    return;
  const QColor tl = ColorToQColor(topLeft);
  const QColor br = ColorToQColor(bottomRight);
  p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), tl);
  p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), tl);
  p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), br);
  p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), br);
}

void Frame3D(QPainter &p, TRect &r, TColor topLeft, TColor bottomRight, bool shrink) {
  Frame3D(p, static_cast<const TRect &>(r), topLeft, bottomRight);
  if (shrink)
    r = r.Inflated(-1);
}

void FrameRect(QPainter &p, const TRect &r, TColor color) {
  Frame3D(p, r, color, color);
}

void DrawEdge(QPainter &p, const TRect &r, TEdgeKind kind) {
  const TEdgeColors c = EdgeColors(kind);
  Frame3D(p, r, c.TopLeft, c.BottomRight);
}

void Rectangle(QPainter &p, const TRect &r, TColor pen, TColor brush) {
  if (r.IsEmpty())
    return;
  FillRect(p, r.Inflated(-1), brush);
  FrameRect(p, r, pen);
}

} // namespace ov
