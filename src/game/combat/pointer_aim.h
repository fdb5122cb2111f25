#pragma once
// Aiming by pointer: a press on the world turns the gun's fire point at the spot under the
// pointer (seen from the main camera), and the fire control then shoots there. On the darts
// range this is how the mouse or a finger aims the player's pistol; a press only aims, so a
// target falls to the bullet, never to the touch itself.
#include <optional>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.h"
#include "platform/world/layer_mask.h"

namespace prairie {

class PointerAim : public Behaviour {
 public:
  Handle<GameObject> firePoint;   // turned to face the aimed spot
  Handle<GameObject> aimPointer;  // optional marker left on the aimed spot
  float range = 100;              // metres of the pointer's ray; a miss aims at its far end
  LayerMask layerMask{~(1u << 2)};

  static void bind(ClassBuilder<PointerAim>& b);
  void update() override;

  // Turns the fire point at a world point; false when the point is at the fire point itself.
  bool aim_at(glm::vec3 point);
  // The spot under a screen point (pixels, origin bottom-left); null without a main camera
  // or when the pointer is on the aiming character itself.
  std::optional<glm::vec3> spot_under(glm::vec2 screen_px) const;
};

}  // namespace prairie
