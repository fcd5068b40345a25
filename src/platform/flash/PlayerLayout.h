#pragma once

// Geometry and timing decisions of the player control, kept pure.

#include <QRect>
#include <QSize>

#include <cstdint>

namespace flash {

// The part of the control the picture may fill: all of it when the bar lies
// over the movie, else everything above the bar.
QRect pictureArea(const QSize &control, bool barOverMovie);

// The rectangle the picture is shown in: fitted into `area` keeping the
// shape of `picture` and centred ("show all"), or the whole area when the
// shape need not be kept or is not known yet.
QRect fitPicture(const QRect &area, const QSize &picture, bool keepAspect);

// When the bar and the cursor hide in full screen: after delayMs without
// mouse movement, while auto-hiding is on. Times are milliseconds on any
// monotonic scale the caller chooses.
class AutoHide {
public:
  void configure(bool enabled, int delayMs, int64_t nowMs);
  void activity(int64_t nowMs);
  // Keeps the bar shown regardless of time (the pointer rests on it, or a
  // drag is under way).
  void setHeld(bool held, int64_t nowMs);
  bool hidden(int64_t nowMs) const;
  // When hidden() next changes on its own; -1 when it never will.
  int64_t deadline() const;

private:
  bool m_enabled = false;
  bool m_held = false;
  int m_delayMs = 3000;
  int64_t m_lastActivity = 0;
};

} // namespace flash
