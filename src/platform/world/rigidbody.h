#pragma once
// Rigid bodies: what makes the solid colliders of an object move under physics. A kinematic
// body follows its transform and pushes dynamic bodies; a dynamic one is moved by the world
// and writes its pose back to the object after every physics step.
//
// The fields are the truth between steps: writing velocity (in code or from the script)
// takes effect at the next step; after each step they hold what the world computed.
#include <glm/vec3.hpp>

#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace prairie {

class Rigidbody : public Component {
 public:
  float mass = 1;
  bool is_kinematic = false;
  bool use_gravity = true;
  float drag = 0;
  float angular_drag = 0.05f;
  glm::vec3 velocity{0};
  glm::vec3 angular_velocity{0};  // radians per second, world axes
  static void bind(ClassBuilder<Rigidbody>& b);
  ~Rigidbody() override;

  void on_enable() override;
  void on_disable() override;

  // Instant changes of momentum at the centre of mass: velocity += impulse / mass.
  void add_impulse(glm::vec3 impulse);
  // Angular: angular velocity += inverse inertia * impulse.
  void add_angular_impulse(glm::vec3 impulse);
  void set_velocity(glm::vec3 v) { velocity = v; }
  bool is_sleeping() const;

 private:
  friend class PhysicsWorld;
  bool in_world_ = false;
  glm::vec3 pushed_velocity_{0}, pushed_angular_{0};  // what the world last agreed on
};

}  // namespace prairie
