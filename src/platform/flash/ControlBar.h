#pragma once

// The native control bar: its layout, hit tests and painting as plain
// functions over a state record, so the widget stays thin and every piece can
// be rendered or tested without a window.

#include "UiConstants.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

namespace flash {

// Height of the bar in pixels.
constexpr int kBarHeight = ui::kControlBarHeight;

enum class BarPart { None, PlayPause, Stop, Seek, Time, Mute, Volume };

// Rectangles in the bar's own coordinates (0, 0 is its top left corner). A
// part that does not fit the width is an empty rectangle.
struct BarLayout {
  QRect bar;
  QRect playPause;
  QRect stop;
  QRect seekTrack; // the drawn groove
  QRect seekHit;   // the area that takes clicks, taller than the groove
  QRect time;
  QRect mute;
  QRect volumeTrack;
  QRect volumeHit;
};

// Lays the bar out for `width` pixels; it never gets narrower than minWidth
// (the parts that do not fit are clipped by the control's edge). longTimes
// leaves room for "h:mm:ss" texts.
BarLayout layoutBar(int width, int minWidth, bool longTimes);

BarPart hitTest(const BarLayout &layout, const QPoint &pos);

// Where x falls along a track, 0..1, clamped.
double trackFraction(const QRect &track, int x);

// "m:ss" below an hour, "h:mm:ss" from there; negative times count as zero.
QString formatTime(int64_t ms);

// What the bar shows. The owner fills it from the engine's state; the bar
// never talks to the engine.
struct BarState {
  QColor panelColor = QColor(ui::kPanelFace.red, ui::kPanelFace.green, ui::kPanelFace.blue);
  bool hasMedia = false;
  bool playing = false;
  bool seekable = false;
  int64_t positionMs = 0;
  int64_t durationMs = 0; // 0 when unknown
  bool live = false;      // a live stream: "LIVE" where the duration goes, no seek knob
  int64_t bufferedMs = 0; // how far a stream has been read
  bool showBuffered = false;
  double volume = 1.0; // 0..1
  bool muted = false;
  double speed = 1.0; // the playback rate
  BarPart hover = BarPart::None;
  BarPart pressed = BarPart::None;
};

// The colours every part of the bar is drawn in, all derived from the panel
// colour: a dark body tinted by it, with the colour itself as the accent.
struct BarPalette {
  QColor bodyTop;
  QColor bodyBottom;
  QColor edgeLight;
  QColor edgeDark;
  QColor groove;
  QColor accent;
  QColor accentLight;
  QColor buffered;
  QColor icon;
  QColor iconHover;
  QColor text;
};
BarPalette barPalette(const QColor &panelColor);

// Paints the bar into layout.bar, which the painter's origin maps to; only
// the parts that reach into `dirty` (bar coordinates; empty: the whole bar).
// Playing moves the seek bar and the time text only, and rasterising the
// buttons' round, shaded faces again for them is most of a repaint's cost.
void paintBar(QPainter &painter, const BarLayout &layout, const BarState &state,
              const QRect &dirty = {});

// What the seek track paints, its knob included (bar coordinates).
QRect seekPaintArea(const BarLayout &layout);

// The on-screen display over the picture: what a seek, a volume change or a
// play/pause shows for a moment, from the bar's state.
QString osdSeekText(const BarState &state); // "1:23 / 4:56", or the time alone
// The time text: "1:23 / 4:56", "1:23 / LIVE" for a live stream, or the time alone.
QString timeText(const BarState &state);
QString osdVolumeText(const BarState &state); // "Volume 40%", or "Mute"
QString osdPlayText(const BarState &state);   // "Play" while playing, else "Pause"
QString osdSpeedText(const BarState &state);  // "Speed 1.5x"
QString osdFrameText(const BarState &state);  // "Frame 1:23.040"

// The playback speeds the keys step through, slowest first.
constexpr double kSpeedSteps[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
// The speed one step faster (direction > 0) or slower than current; at either
// end of the steps it stays there. A speed between two steps goes to the next
// one in that direction.
double nextSpeed(double current, int direction);
// Draws text in a rounded panel of the bar's look at the top left of area.
void paintOsd(QPainter &painter, const QRect &area, const QString &text, const QColor &panelColor);

// The seek preview over the bar: a picture of the key frame a click at x (bar
// coordinates) would land on, above the bar and centred on x, kept inside the
// control's width; the time under the pointer below the picture. In control
// coordinates, with barTop the bar's top edge. pictureSize may be empty (no
// picture yet, a stream): the box then holds the time alone.
QRect seekPreviewBox(const BarLayout &layout, int x, const QSize &pictureSize, int barTop,
                     const QFont &font);
void paintSeekPreview(QPainter &painter, const QRect &box, const QImage &picture,
                      const QString &time, const QColor &panelColor, const QFont &font);

} // namespace flash
