#pragma once
// Turns its object slowly about the upright axis, as a shop turntable shows a horse or a
// model from every side; dragging the pointer sideways turns it by hand, and it carries on
// turning by itself once let go.
#include "platform/core/behaviour.h"

namespace prairie {

class Turntable : public Behaviour {
 public:
  float degreesPerSecond = 20;
  float dragDegrees = 5;  // per unit of the "Mouse X" axis (ten pixels)
  static void bind(ClassBuilder<Turntable>& b);
  void update() override;

  // The turn about the upright axis this frame, in degrees: its own turning, or the drag's
  // while the pointer is held and moved.
  float turn(float dt, bool held, float mouse_x) const;
};

}  // namespace prairie
