/*
 * Adds one turn per frame to the object's local rotation, taking the angle from the drag or from
 * the steady spin, measured in unscaled time.
 */
#include "platform/packages/turntable.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"

namespace prairie {

void Turntable::bind(ClassBuilder<Turntable>& b) {
  b.field("degreesPerSecond", &Turntable::degreesPerSecond)
      .field("dragDegrees", &Turntable::dragDegrees);
}
PRAIRIE_TYPE(Turntable)

float Turntable::turn(float dt, bool held, float mouse_x) const {
  // No dt here: the axis already measures this frame's pointer movement.
  if (held && mouse_x != 0) return mouse_x * dragDegrees;
  if (held) return 0;  // held still: the hand holds the horse where it is
  return degreesPerSecond * dt;
}

void Turntable::update() {
  const Input& in = engine().input();
  float deg = turn(engine().unscaled_delta_time(), in.pointer_held(), in.get_axis("Mouse X"));
  if (deg == 0) return;
  GameObject& g = game_object();
  // Multiplying on the left turns about the parent's Y axis, so a tilted object keeps its tilt.
  g.set_local_rotation(glm::angleAxis(glm::radians(deg), glm::vec3(0, 1, 0)) * g.local_rotation());
}

}  // namespace prairie
