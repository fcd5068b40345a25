#include "PlayerLayout.h"

#include "ControlBar.h"

#include <algorithm>
#include <cmath>

namespace flash {

QRect pictureArea(const QSize &control, bool barOverMovie) {
  const int h = barOverMovie ? control.height() : control.height() - kBarHeight;
  return QRect(0, 0, std::max(control.width(), 0), std::max(h, 0));
}

QRect fitPicture(const QRect &area, const QSize &picture, bool keepAspect) {
  if (!keepAspect || picture.width() <= 0 || picture.height() <= 0 || area.isEmpty())
    return area;
  const int64_t aw = area.width(), ah = area.height();
  const int64_t pw = picture.width(), ph = picture.height();
  int w = area.width(), h = area.height();
  if (ah * pw > aw * ph) // taller than the picture's shape
    h = int(std::max<int64_t>(1, (aw * ph * 2 + pw) / (pw * 2)));
  else if (ah * pw < aw * ph)
    w = int(std::max<int64_t>(1, (ah * pw * 2 + ph) / (ph * 2)));
  return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

void AutoHide::configure(bool enabled, int delayMs, int64_t nowMs) {
  m_enabled = enabled;
  m_delayMs = std::max(delayMs, 0);
  m_lastActivity = nowMs;
}

void AutoHide::activity(int64_t nowMs) {
  m_lastActivity = nowMs;
}

void AutoHide::setHeld(bool held, int64_t nowMs) {
  if (m_held && !held)
    m_lastActivity = nowMs;
  m_held = held;
}

bool AutoHide::hidden(int64_t nowMs) const {
  return m_enabled && !m_held && nowMs - m_lastActivity >= m_delayMs;
}

int64_t AutoHide::deadline() const {
  if (!m_enabled || m_held)
    return -1;
  return m_lastActivity + m_delayMs;
}

} // namespace flash
