/*
 * Turns a pointer press into a rotation in two steps: spot_under follows the camera's ray to a
 * world point, and aim_at turns the fire point from its own position toward that point. A press
 * that yields no point leaves both rotation and marker unchanged.
 */
#include "game/combat/pointer_aim.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/world/physics.h"

namespace prairie {

void PointerAim::bind(ClassBuilder<PointerAim>& b) {
  b.field("firePoint", &PointerAim::firePoint)
      .field("aimPointer", &PointerAim::aimPointer)
      .field("range", &PointerAim::range)
      .at_least(0)
      .field("layerMask", &PointerAim::layerMask);
}
PRAIRIE_TYPE(PointerAim)

namespace {
bool in_aimer_tree(const GameObject* g, const GameObject* root) {
  for (; g; g = g->parent())
    if (g == root) return true;
  return false;
}
}  // namespace

std::optional<glm::vec3> PointerAim::spot_under(glm::vec2 screen_px) const {
  std::optional<ViewRay> ray = main_camera_ray(screen_px);
  auto* world = engine().system<PhysicsWorld>();
  if (!ray || !world) return std::nullopt;
  // Trigger volumes (a horse's mounting zone, a route trigger) are not something to aim at.
  auto hit =
      world->raycast(ray->origin, ray->direction, range, layerMask.bits, QueryTriggers::kIgnore);
  // Normalizing makes range a true length: a direction of length 2 with range 100 would otherwise
  // end 200 units away.
  if (!hit) return ray->origin + glm::normalize(ray->direction) * range;
  if (in_aimer_tree(hit->game_object(), owner())) return std::nullopt;
  return hit->point;
}

bool PointerAim::aim_at(glm::vec3 point) {
  GameObject* fp = firePoint.get();
  if (!fp) return false;
  glm::vec3 dir = point - fp->position();
  // A zero vector cannot be normalized, so this must come first.
  if (glm::length(dir) < 1e-4f) return false;
  dir = glm::normalize(dir);
  // An up vector parallel to dir defines no rotation, so a nearly vertical aim uses z instead.
  glm::vec3 up = std::fabs(dir.y) > 0.9999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  fp->set_rotation(glm::quatLookAtLH(dir, up));
  if (GameObject* marker = aimPointer.get()) marker->set_position(point);
  return true;
}

void PointerAim::update() {
  const Input& in = engine().input();
  if (!in.pointer_pressed()) return;
  if (std::optional<glm::vec3> spot = spot_under(in.pointer_position())) aim_at(*spot);
}

}  // namespace prairie
