/*
 * Casts a ray from the fire point on each update to place the aim pointer, then looks for the
 * Space key. Shoot casts again for itself, spawns the short-lived effects and passes a bottle hit
 * on to its ShotTarget, or destroys the bottle when it has none. The two collision components work
 * without the gun: one switches off a dart together with the bullet, the other plays an effect
 * from a paired list.
 */
#include "game/combat/shoot_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/common/shot_target.h"
#include "platform/base/log.h"
#include "platform/core/destroy_after.h"
#include "platform/core/engine.h"
#include "platform/media/audio_cues.h"

namespace prairie {
namespace {

// A rotation whose forward (+z) axis is `dir`, kept upright.
glm::quat look_along(glm::vec3 dir) {
  if (glm::length(dir) < 1e-6f) return glm::quat(1, 0, 0, 0);
  dir = glm::normalize(dir);
  // An impact on a level floor has the normal (0, 1, 0), parallel to the usual up vector, so z
  // serves as up there.
  glm::vec3 up = std::fabs(dir.y) > 0.9999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  return glm::quatLookAtLH(dir, up);
}

}  // namespace

void ShootController::bind(ClassBuilder<ShootController>& b) {
  b.field("firePoint", &ShootController::firePoint)
      .field("gunfireParticle", &ShootController::gunfireParticle)
      .field("impactParticle", &ShootController::impactParticle)
      .field("aimPointer", &ShootController::aimPointer)
      .field("aim", &ShootController::aim)
      .field("raycastDistance", &ShootController::raycastDistance)
      .at_least(0)
      .field("raycastLayerMask", &ShootController::raycastLayerMask)
      .field("minX", &ShootController::minX)
      .field("maxX", &ShootController::maxX)
      .field("minZ", &ShootController::minZ)
      .field("maxZ", &ShootController::maxZ)
      .field("targetY", &ShootController::targetY);
}
PRAIRIE_TYPE(ShootController)

std::optional<RaycastHit> ShootController::cast() const {
  GameObject* fp = firePoint.get();
  auto* world = engine().system<PhysicsWorld>();
  if (!fp || !world) return std::nullopt;
  return world->raycast(fp->position(), fp->forward(), raycastDistance, raycastLayerMask.bits);
}

void ShootController::update() {
  GameObject* fp = firePoint.get();
  // Without a fire point the key is not read either, so nothing fires.
  if (!fp) return;
  std::optional<RaycastHit> hit = cast();
  GameObject* pointer = aimPointer.get();
  if (hit) {
    if (pointer) {
      pointer->set_position(hit->point);
      pointer->set_rotation(look_along(fp->forward()));
    }
  } else if (!pointer) {
    debug_log("Aim Pointer is not assigned!");
  } else {
    // The ray's end in world coordinates, written as the pointer's local position: the clamp
    // box is laid out in the pointer's parent space.
    glm::vec3 end = fp->position() + fp->forward() * raycastDistance;
    // With the default box, a ray ending at (5, 3, 100) puts the pointer at (2, 0, 6.5).
    // std::clamp needs each minimum to be no greater than its maximum.
    pointer->set_local_position(
        {std::clamp(end.x, minX, maxX), targetY, std::clamp(end.z, minZ, maxZ)});
    pointer->set_local_rotation(look_along(fp->forward()));
  }
  if (engine().input().get_key_down("space")) Shoot();
}

void ShootController::Shoot() {
  GameObject* fp = firePoint.get();
  // The rifle fires whether or not its ray finds something.
  if (fp) play_cue("rifle_shot", fp->position(), 1, 2);
  std::optional<RaycastHit> hit = cast();
  // cast() finds nothing without a fire point, so fp is non-null past this check.
  if (!hit) return;
  if (gunfireParticle)
    DestroyAfter::add(engine().instantiate(*gunfireParticle, fp->position(), glm::quat(1, 0, 0, 0)),
                      kEffectSeconds);
  if (impactParticle)
    DestroyAfter::add(engine().instantiate(*impactParticle, hit->point, look_along(hit->normal)),
                      kEffectSeconds);
  GameObject* target = hit->game_object();
  // The tag must be on the struck object itself, while the ShotTarget may sit on a parent.
  if (!target || !target->compare_tag("Bottle")) return;
  auto* shot = target->get_component_in_parent<ShotTarget>();
  if (!shot) {
    engine().destroy(target);
    return;
  }
  shot->hit_by_shot();
}

void Bullet::bind(ClassBuilder<Bullet>&) {}
PRAIRIE_TYPE(Bullet)

void Bullet::on_collision_enter(const Collision& c) {
  // Other collisions leave the bullet active, so it can still knock out a dart after a bounce.
  if (!c.game_object || !c.game_object->compare_tag("Dart")) return;
  c.game_object->set_active(false);
  owner()->set_active(false);
}

void PlayEffects::bind(ClassBuilder<PlayEffects>& b) {
  b.field("Targets", &PlayEffects::Targets).field("particles", &PlayEffects::particles);
}
PRAIRIE_TYPE(PlayEffects)

void PlayEffects::on_collision_enter(const Collision&) {
  // The shortest of the three bounds both indexes: 6 targets with 3 particles give 3 pairs to
  // examine.
  size_t n = std::min({kExamined, Targets.size(), particles.size()});
  for (size_t i = 0; i < n; ++i) {
    if (!Targets[i]) continue;  // unset or destroyed
    if (ParticleEffect* p = particles[i].get()) {
      // Activated before playing, so an effect kept inactive until the hit can show.
      p->game_object().set_active(true);
      p->play();
    }
    // The first target still set ends the search: with Targets[0] destroyed and Targets[1] set,
    // effect 1 plays and later pairs are not looked at.
    return;
  }
}

}  // namespace prairie
