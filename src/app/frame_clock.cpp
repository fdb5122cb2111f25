#include "app/frame_clock.h"

#include <algorithm>

namespace prairie {

int FrameClock::advance(double real_seconds) {
  // A negative or absurd reading (clock change, suspend) counts as one long frame at most.
  if (!(real_seconds > 0)) return 0;
  accum_ += std::min(real_seconds, max_frame_);
  // A small tolerance keeps a 60 Hz display from alternating 0 and 2 steps on jitter.
  int n = static_cast<int>((accum_ + step_ * 1e-3) / step_);
  if (n > max_steps_) {
    n = max_steps_;
    accum_ = 0;
    return n;
  }
  accum_ = std::max(0.0, accum_ - n * step_);
  return n;
}

}  // namespace prairie
