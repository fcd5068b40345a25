#pragma once

// The plan of the list control's animated scroll: how many frames, how long
// each waits and how far each shifts the picture.

#include <vector>

namespace ov {

// The scroll animation over n pixels: pause per frame, step, frame count, and
// the buffer shift of each frame in the order shown.
struct TScrollAnimation {
  int Pause = 0;
  double Step = 0;
  int Frames = 0;
  std::vector<int> Shifts;
};
TScrollAnimation PlanScrollAnimation(int n, bool Down);

} // namespace ov
