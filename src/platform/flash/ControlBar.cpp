#include "ControlBar.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace flash {

namespace {

// Below these widths (pixels) the least needed parts give way to the seek bar.
constexpr int kDropVolumeBelow = 300;
constexpr int kDropTimeBelow = 220;

QColor mix(const QColor &a, const QColor &b, double t) {
  const auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                lerp(a.alpha(), b.alpha()));
}

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

} // namespace

BarLayout layoutBar(int width, int minWidth, bool longTimes) {
  const int w = std::max(width, minWidth);
  BarLayout l;
  l.bar = QRect(0, 0, w, kBarHeight);
  l.playPause = QRect(4, 3, 31, 31);
  l.stop = QRect(l.playPause.right() + 3, 6, 25, 25);
  int right = w - 10;
  if (w >= kDropVolumeBelow) {
    l.volumeTrack = QRect(right - 52, 16, 52, 5);
    l.volumeHit = QRect(l.volumeTrack.left() - 3, 8, l.volumeTrack.width() + 6, 21);
    right = l.volumeTrack.left() - 6;
  }
  l.mute = QRect(right - 22, 7, 22, 23);
  right = l.mute.left() - 8;
  if (w >= kDropTimeBelow) {
    const int tw = longTimes ? 118 : 82;
    l.time = QRect(right - tw, 7, tw, 23);
    right = l.time.left() - 8;
  }
  const int seekLeft = l.stop.right() + 11;
  if (right - seekLeft >= 8) {
    l.seekTrack = QRect(seekLeft, 15, right - seekLeft, 7);
    l.seekHit = QRect(seekLeft - 5, 5, l.seekTrack.width() + 10, 27);
  }
  return l;
}

BarPart hitTest(const BarLayout &l, const QPoint &p) {
  if (!l.bar.contains(p))
    return BarPart::None;
  if (l.playPause.contains(p))
    return BarPart::PlayPause;
  if (l.stop.contains(p))
    return BarPart::Stop;
  if (l.seekHit.contains(p))
    return BarPart::Seek;
  if (l.mute.contains(p))
    return BarPart::Mute;
  if (l.volumeHit.contains(p))
    return BarPart::Volume;
  if (l.time.contains(p))
    return BarPart::Time;
  return BarPart::None;
}

double trackFraction(const QRect &track, int x) {
  if (track.width() <= 1)
    return 0.0;
  const double f = double(x - track.left()) / double(track.width() - 1);
  return std::clamp(f, 0.0, 1.0);
}

QString formatTime(int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  const int64_t h = s / 3600, m = (s / 60) % 60, sec = s % 60;
  if (h > 0)
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(sec, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(m).arg(sec, 2, 10, QLatin1Char('0'));
}

BarPalette barPalette(const QColor &panelColor) {
  const QColor panel = panelColor.toRgb();
  const QColor black(0, 0, 0), white(255, 255, 255);
  BarPalette p;
  p.bodyTop = mix(panel, black, 0.70);
  p.bodyBottom = mix(panel, black, 0.86);
  p.edgeLight = withAlpha(mix(panel, white, 0.2), 70);
  p.edgeDark = QColor(0, 0, 0, 200);
  p.groove = mix(panel, black, 0.93);
  p.accent = panel;
  p.accentLight = mix(panel, white, 0.55);
  p.buffered = withAlpha(mix(panel, black, 0.35), 200);
  p.icon = mix(panel, white, 0.35);
  p.iconHover = white;
  p.text = mix(panel, white, 0.45);
  return p;
}

namespace {

QPainterPath playIcon(const QRectF &r) {
  const double s = r.height() * 0.42;
  const QPointF c = r.center() + QPointF(s * 0.12, 0);
  QPainterPath path;
  path.moveTo(c + QPointF(-s * 0.45, -s * 0.55));
  path.lineTo(c + QPointF(s * 0.6, 0));
  path.lineTo(c + QPointF(-s * 0.45, s * 0.55));
  path.closeSubpath();
  return path;
}

QPainterPath pauseIcon(const QRectF &r) {
  const double h = r.height() * 0.40, w = h * 0.30, gap = h * 0.24;
  const QPointF c = r.center();
  QPainterPath path;
  path.addRoundedRect(QRectF(c.x() - gap / 2 - w, c.y() - h / 2, w, h), 1, 1);
  path.addRoundedRect(QRectF(c.x() + gap / 2, c.y() - h / 2, w, h), 1, 1);
  return path;
}

QPainterPath stopIcon(const QRectF &r) {
  const double s = r.height() * 0.36;
  QPainterPath path;
  path.addRoundedRect(QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), 1.5, 1.5);
  return path;
}

QPainterPath speakerIcon(const QRectF &r) {
  const QPointF c = r.center();
  QPainterPath path;
  path.moveTo(c.x() - 8, c.y() - 3);
  path.lineTo(c.x() - 4.5, c.y() - 3);
  path.lineTo(c.x() + 0.5, c.y() - 7.5);
  path.lineTo(c.x() + 0.5, c.y() + 7.5);
  path.lineTo(c.x() - 4.5, c.y() + 3);
  path.lineTo(c.x() - 8, c.y() + 3);
  path.closeSubpath();
  return path;
}

// A round, slightly domed button face; brighter while hovered or pressed.
void paintRoundButton(QPainter &p, const QRectF &r, const BarPalette &pal, bool hover, bool down) {
  const QRectF face = r.adjusted(1.5, 1.5, -1.5, -1.5);
  QLinearGradient rim(face.topLeft(), face.bottomLeft());
  rim.setColorAt(0, withAlpha(pal.accentLight, hover ? 150 : 90));
  rim.setColorAt(1, QColor(0, 0, 0, 160));
  p.setPen(QPen(QBrush(rim), 1.2));
  QRadialGradient dome(face.center().x(), face.top() + face.height() * 0.25, face.width() * 0.8);
  const QColor base = down ? mix(pal.bodyBottom, QColor(0, 0, 0), 0.3)
                           : (hover ? mix(pal.bodyTop, pal.accent, 0.25) : pal.bodyTop);
  dome.setColorAt(0, mix(base, QColor(255, 255, 255), down ? 0.05 : 0.18));
  dome.setColorAt(1, mix(base, QColor(0, 0, 0), 0.35));
  p.setBrush(dome);
  p.drawEllipse(face);
}

void paintIcon(QPainter &p, const QPainterPath &path, const BarPalette &pal, bool hover,
               bool down) {
  p.setPen(Qt::NoPen);
  // A dark offset copy gives the icon a crisp embossed edge on the dark body.
  p.setBrush(QColor(0, 0, 0, 150));
  p.drawPath(path.translated(0, 1));
  QLinearGradient g(path.boundingRect().topLeft(), path.boundingRect().bottomLeft());
  const QColor c = hover ? pal.iconHover : pal.icon;
  g.setColorAt(0, down ? pal.accent : c);
  g.setColorAt(1, mix(down ? pal.accent : c, pal.accent, 0.45));
  p.setBrush(g);
  p.drawPath(path);
}

void paintTrack(QPainter &p, const QRectF &track, const BarPalette &pal, double playedFrac,
                double bufferedFrac, bool showBuffered, bool knob, bool hot) {
  const double radius = track.height() / 2;
  // The groove is sunk into the body: a dark fill with a light lower lip.
  p.setPen(Qt::NoPen);
  p.setBrush(pal.edgeLight);
  p.drawRoundedRect(track.translated(0, 1), radius, radius);
  QLinearGradient groove(track.topLeft(), track.bottomLeft());
  groove.setColorAt(0, QColor(0, 0, 0, 230));
  groove.setColorAt(1, pal.groove);
  p.setBrush(groove);
  p.drawRoundedRect(track, radius, radius);
  const QRectF inner = track.adjusted(1, 1, -1, -1);
  const double ir = inner.height() / 2;
  if (showBuffered && bufferedFrac > 0) {
    QRectF b = inner;
    b.setWidth(std::max(inner.height(), inner.width() * std::min(bufferedFrac, 1.0)));
    p.setBrush(pal.buffered);
    p.drawRoundedRect(b, ir, ir);
  }
  if (playedFrac > 0) {
    QRectF f = inner;
    f.setWidth(std::max(inner.height(), inner.width() * std::min(playedFrac, 1.0)));
    QLinearGradient fill(f.topLeft(), f.bottomLeft());
    fill.setColorAt(0, pal.accentLight);
    fill.setColorAt(0.5, pal.accent);
    fill.setColorAt(1, mix(pal.accent, QColor(0, 0, 0), 0.3));
    p.setBrush(fill);
    p.drawRoundedRect(f, ir, ir);
  }
  if (knob) {
    const double x = inner.left() + inner.width() * std::clamp(playedFrac, 0.0, 1.0);
    const double kr = track.height() / 2 + (hot ? 3.5 : 2.5);
    const QPointF c(x, track.center().y());
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(c + QPointF(0, 1), kr + 0.5, kr + 0.5);
    QRadialGradient g(c - QPointF(kr * 0.3, kr * 0.4), kr * 1.6);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, pal.accent);
    p.setBrush(g);
    p.setPen(QPen(mix(pal.accent, QColor(0, 0, 0), 0.5), 1));
    p.drawEllipse(c, kr, kr);
    p.setPen(Qt::NoPen);
  }
}

} // namespace

QRect seekPaintArea(const BarLayout &l) {
  if (l.seekTrack.isEmpty())
    return {};
  // The knob's radius reaches half the groove's height plus 4.5 pixels past
  // its centre line, and past both of the groove's ends; its shadow one more.
  const int reach = l.seekTrack.height() / 2 + 6;
  return l.seekTrack.adjusted(-reach, -reach, reach, reach);
}

void paintBar(QPainter &p, const BarLayout &l, const BarState &s, const QRect &dirty) {
  auto wanted = [&](const QRectF &r) { return dirty.isEmpty() || r.intersects(dirty); };
  const BarPalette pal = barPalette(s.panelColor);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect bar = l.bar;
  QLinearGradient body(bar.topLeft(), bar.bottomLeft());
  body.setColorAt(0, mix(pal.bodyTop, QColor(255, 255, 255), 0.06));
  body.setColorAt(0.45, pal.bodyTop);
  body.setColorAt(1, pal.bodyBottom);
  p.fillRect(bar, body);
  p.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), pal.edgeDark);
  p.fillRect(QRect(bar.left(), bar.top() + 1, bar.width(), 1), pal.edgeLight);

  p.setRenderHint(QPainter::Antialiasing, true);
  const bool enabled = s.hasMedia;
  auto hot = [&](BarPart part) { return enabled && (s.hover == part || s.pressed == part); };
  auto down = [&](BarPart part) { return enabled && s.pressed == part && s.hover == part; };

  if (wanted(l.playPause)) {
    paintRoundButton(p, l.playPause, pal, hot(BarPart::PlayPause), down(BarPart::PlayPause));
    paintIcon(p, s.playing ? pauseIcon(l.playPause) : playIcon(l.playPause), pal,
              hot(BarPart::PlayPause), down(BarPart::PlayPause));
  }
  if (wanted(l.stop)) {
    paintRoundButton(p, l.stop, pal, hot(BarPart::Stop), down(BarPart::Stop));
    paintIcon(p, stopIcon(l.stop), pal, hot(BarPart::Stop), down(BarPart::Stop));
  }

  if (!l.seekTrack.isEmpty() && wanted(seekPaintArea(l))) {
    const double dur = double(s.durationMs);
    const double played = dur > 0 ? double(s.positionMs) / dur : 0.0;
    const double buffered = dur > 0 ? double(s.bufferedMs) / dur : 0.0;
    paintTrack(p, l.seekTrack, pal, played, buffered, s.showBuffered,
               enabled && s.seekable && !s.live, hot(BarPart::Seek));
  }

  if (!l.time.isEmpty() && wanted(l.time)) {
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    const QString text = timeText(s);
    p.setPen(QColor(0, 0, 0, 170));
    p.drawText(l.time.translated(0, 1), Qt::AlignCenter, text);
    p.setPen(enabled ? pal.text : withAlpha(pal.text, 120));
    p.drawText(l.time, Qt::AlignCenter, text);
  }

  if (wanted(l.mute)) {
    const QRectF r = l.mute;
    const bool h = hot(BarPart::Mute);
    paintIcon(p, speakerIcon(r), pal, h, down(BarPart::Mute));
    const QPointF c = r.center();
    p.setBrush(Qt::NoBrush);
    if (s.muted || s.volume <= 0.0) {
      p.setPen(QPen(h ? pal.iconHover : pal.icon, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(9.5, 3.5));
      p.drawLine(c + QPointF(3.5, 3.5), c + QPointF(9.5, -3.5));
    } else {
      const int waves = s.volume > 0.66 ? 3 : (s.volume > 0.33 ? 2 : 1);
      for (int i = 0; i < waves; ++i) {
        const double rad = 3.5 + i * 3.2;
        p.setPen(QPen(h ? pal.iconHover : pal.icon, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(c.x() + 0.5 - rad, c.y() - rad, rad * 2, rad * 2), -50 * 16, 100 * 16);
      }
    }
  }

  if (!l.volumeTrack.isEmpty() && wanted(l.volumeTrack.adjusted(-6, -6, 6, 6)))
    paintTrack(p, l.volumeTrack, pal, s.muted ? 0.0 : s.volume, 0, false, hot(BarPart::Volume),
               hot(BarPart::Volume));
  p.restore();
}

QString timeText(const BarState &state) {
  QString text = formatTime(state.positionMs);
  if (state.live)
    text += QStringLiteral(" / LIVE");
  else if (state.durationMs > 0)
    text += QStringLiteral(" / ") + formatTime(state.durationMs);
  return text;
}

QString osdSeekText(const BarState &state) {
  return timeText(state);
}

QString osdVolumeText(const BarState &state) {
  if (state.muted)
    return QStringLiteral("Mute");
  return QStringLiteral("Volume %1%")
      .arg(int(std::lround(std::clamp(state.volume, 0.0, 1.0) * 100)));
}

QString osdPlayText(const BarState &state) {
  return state.playing ? QStringLiteral("Play") : QStringLiteral("Pause");
}

QString osdSpeedText(const BarState &state) {
  return QStringLiteral("Speed %1x").arg(QString::number(state.speed, 'g', 3));
}

QString osdFrameText(const BarState &state) {
  const int64_t ms = std::max<int64_t>(state.positionMs, 0);
  return QStringLiteral("Frame %1.%2")
      .arg(formatTime(ms))
      .arg(int(ms % 1000), 3, 10, QLatin1Char('0'));
}

double nextSpeed(double current, int direction) {
  constexpr double eps = 1e-6;
  if (direction > 0) {
    for (double s : kSpeedSteps)
      if (s > current + eps)
        return s;
    return std::max(current, std::end(kSpeedSteps)[-1]);
  }
  if (direction < 0) {
    for (auto it = std::rbegin(kSpeedSteps); it != std::rend(kSpeedSteps); ++it)
      if (*it < current - eps)
        return *it;
    return std::min(current, kSpeedSteps[0]);
  }
  return current;
}

namespace {
// The rounded, see-through panel of the bar's look that the on-screen texts
// and the seek preview stand on. Leaves antialiasing on.
void paintPanelBox(QPainter &p, const QRect &box, const BarPalette &pal, int alpha, qreal radius) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(box.topLeft(), box.bottomLeft());
  QColor top = pal.bodyTop, bottom = pal.bodyBottom;
  top.setAlpha(alpha);
  bottom.setAlpha(alpha);
  body.setColorAt(0, top);
  body.setColorAt(1, bottom);
  p.setPen(QPen(pal.edgeLight, 1));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
} // namespace

void paintOsd(QPainter &p, const QRect &area, const QString &text, const QColor &panelColor) {
  if (text.isEmpty() || area.isEmpty())
    return;
  const BarPalette pal = barPalette(panelColor);
  QFont f = p.font();
  f.setPixelSize(15);
  f.setBold(true);
  const QFontMetrics fm(f);
  const QRect box(area.left() + 12, area.top() + 12, fm.horizontalAdvance(text) + 24,
                  fm.height() + 12);
  p.save();
  paintPanelBox(p, box, pal, 215, 5);
  p.setFont(f);
  p.setPen(QColor(0, 0, 0, 170));
  p.drawText(box.translated(0, 1), Qt::AlignCenter, text);
  p.setPen(pal.text);
  p.drawText(box, Qt::AlignCenter, text);
  p.restore();
}

namespace {
// Room around the preview's picture and under it for the time.
constexpr int kPreviewPad = 3;
constexpr int kPreviewGap = 6; // between the box and the bar
QFont previewFont(const QFont &base) {
  QFont f = base;
  f.setPixelSize(12);
  f.setBold(true);
  return f;
}
} // namespace

QRect seekPreviewBox(const BarLayout &layout, int x, const QSize &pictureSize, int barTop,
                     const QFont &font) {
  const QFontMetrics fm(previewFont(font));
  const int textH = fm.height() + 2;
  const int w =
      std::max(pictureSize.width(), fm.horizontalAdvance(QStringLiteral("00:00:00")) + 8) +
      2 * kPreviewPad;
  const int h = pictureSize.height() + textH + 2 * kPreviewPad;
  const int centre = std::clamp(x, layout.seekTrack.left(), layout.seekTrack.right());
  const int left = std::clamp(centre - w / 2, 0, std::max(0, layout.bar.width() - w));
  return QRect(left, barTop - kPreviewGap - h, w, h);
}

void paintSeekPreview(QPainter &p, const QRect &box, const QImage &picture, const QString &time,
                      const QColor &panelColor, const QFont &font) {
  const BarPalette pal = barPalette(panelColor);
  p.save();
  paintPanelBox(p, box, pal, 230, 4);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect inner = box.adjusted(kPreviewPad, kPreviewPad, -kPreviewPad, -kPreviewPad);
  int textTop = inner.top();
  if (!picture.isNull()) {
    const QRect pic(inner.left() + (inner.width() - picture.width()) / 2, inner.top(),
                    picture.width(), picture.height());
    p.drawImage(pic.topLeft(), picture);
    p.setPen(pal.edgeDark);
    p.setBrush(Qt::NoBrush);
    p.drawRect(pic.adjusted(0, 0, -1, -1));
    textTop = pic.bottom() + 1;
  }
  p.setFont(previewFont(font));
  const QRect text(inner.left(), textTop, inner.width(), inner.bottom() - textTop + 1);
  p.setPen(QColor(0, 0, 0, 170));
  p.drawText(text.translated(0, 1), Qt::AlignCenter, time);
  p.setPen(pal.text);
  p.drawText(text, Qt::AlignCenter, time);
  p.restore();
}

} // namespace flash
