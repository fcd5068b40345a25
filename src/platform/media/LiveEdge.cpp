#include "LiveEdge.h"

#include <cmath>

namespace media {

LiveDecision decideLive(double aheadSec, bool catchingUp) {
  LiveDecision d;
  if (!std::isfinite(aheadSec))
    return d;
  if (aheadSec > kLiveJumpFromSec) {
    d.jump = true;
    return d;
  }
  if (aheadSec > kLiveCatchUpFromSec || (catchingUp && aheadSec > kLiveCatchUpUntilSec))
    d.speed = kLiveCatchUpSpeed;
  return d;
}

double reconnectDelaySec(int attempt) {
  if (attempt < 1 || attempt > kLiveReconnectTries)
    return -1.0;
  // 1, 2, 4, 8 seconds.
  return std::ldexp(1.0, attempt - 1);
}

} // namespace media
