/*
 * Adds the body to the physics world when it is enabled, takes it out when it is disabled or
 * destroyed, and hands impulses to that world while the body is in it. Without a current engine
 * these calls do nothing, except that a linear impulse on a non-kinematic body goes straight into
 * velocity.
 */
#include "platform/world/rigidbody.h"

#include "platform/core/engine.h"
#include "platform/world/physics.h"

namespace prairie {

namespace {
PhysicsWorld* body_world() {
  return Engine::has_current() ? engine().system<PhysicsWorld>() : nullptr;
}
}  // namespace

void Rigidbody::bind(ClassBuilder<Rigidbody>& b) {
  b.field("mass", &Rigidbody::mass)
      .field("isKinematic", &Rigidbody::is_kinematic)
      .field("useGravity", &Rigidbody::use_gravity)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angular_drag)
      .field("velocity", &Rigidbody::velocity)
      .field("angularVelocity", &Rigidbody::angular_velocity);
}
PRAIRIE_TYPE(Rigidbody)

void Rigidbody::on_enable() {
  if (auto* w = body_world()) w->add(*this);
}

void Rigidbody::on_disable() {
  if (auto* w = body_world()) w->remove(*this);
}

Rigidbody::~Rigidbody() {
  if (in_world_)
    if (auto* w = body_world()) w->remove(*this, false);
}

// Outside the world the mass is floored at 1e-4, so a zero or negative mass neither divides by
// zero nor reverses the push.
void Rigidbody::add_impulse(glm::vec3 impulse) {
  if (auto* w = body_world(); w && in_world_)
    w->apply_impulse(*this, impulse, false);
  else if (!is_kinematic)
    velocity += impulse / (mass > 1e-4f ? mass : 1e-4f);
}

void Rigidbody::add_angular_impulse(glm::vec3 impulse) {
  if (auto* w = body_world(); w && in_world_) w->apply_impulse(*this, impulse, true);
}

bool Rigidbody::is_sleeping() const {
  auto* w = body_world();
  return w && in_world_ && w->sleeping(*this);
}

}  // namespace prairie
