#include "FrameTiming.h"

#include <algorithm>

namespace media {

FrameDecision decideFrame(double framePts, double nextPts, double clock, bool mustShow) {
  const double ahead = framePts - clock;
  if (ahead > kNoSyncThreshold)
    return {FrameAction::Show, 0.0};
  if (ahead > kFrameEarlyTolerance)
    return {FrameAction::Wait, ahead};
  if (!mustShow && !std::isnan(nextPts) && nextPts - clock <= kFrameEarlyTolerance)
    return {FrameAction::Drop, 0.0};
  return {FrameAction::Show, 0.0};
}

int bufferPercent(double bufferedSec, double goalSec) {
  if (goalSec <= 0.0)
    return 100;
  if (!(bufferedSec > 0.0))
    return 0;
  return static_cast<int>(std::clamp(bufferedSec / goalSec * 100.0, 0.0, 100.0));
}

} // namespace media
