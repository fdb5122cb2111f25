#pragma once
// The window's fixed-step clock: real frame time goes into an accumulator and comes out as
// whole simulation steps of one length, so play is the same at any display rate. After a
// stall (a dragged window, a breakpoint) the backlog is dropped rather than replayed.
namespace prairie {

class FrameClock {
 public:
  explicit FrameClock(double step = 1.0 / 60.0, double max_frame = 0.25, int max_steps = 8)
      : step_(step), max_frame_(max_frame), max_steps_(max_steps) {}

  // Adds a frame's real time and returns how many steps to run now.
  int advance(double real_seconds);
  // Forgets the backlog (after a pause, so resuming does not rush).
  void reset() { accum_ = 0; }

  double step() const { return step_; }
  double backlog() const { return accum_; }
  // How far into the next step the clock is (0..1), for smoothing what is drawn.
  double alpha() const { return accum_ / step_; }

 private:
  double step_, max_frame_;
  int max_steps_;
  double accum_ = 0;
};

}  // namespace prairie
