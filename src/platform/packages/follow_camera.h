#pragma once
// The follow camera: third person, behind and above its target (the player, riding or not),
// smoothed, orbited by a pointer drag (mouse or finger) or the "Look X" / "Look Y" axes in
// degrees. A ray back from the target keeps it out of walls and buildings and a ray down out
// of the ground. While a playing cutscene has a track on the camera, the cutscene moves it;
// afterwards the camera glides back behind the target.
#include "platform/core/behaviour.h"

#include <glm/vec3.hpp>

namespace prairie {

class FollowCamera : public Behaviour {
 public:
  Handle<GameObject> target;  // unset: the object tagged "Player"
  float distance = 6;         // metres behind the pivot
  float pivot_height = 1.7f;  // pivot above the target's feet
  float pitch = 14;           // degrees down
  float min_pitch = -5, max_pitch = 70;
  float smoothing = 6;         // 1/s: how fast it catches up
  float drag_degrees = 0.35f;  // per pixel of pointer drag
  float clearance = 0.35f;     // kept from walls and the ground
  float recentre_rate = 60;    // degrees per second back behind a moving target
  static void bind(ClassBuilder<FollowCamera>& b);

  void late_update() override;
  void on_enable() override { snap_ = true; }

  float orbit_yaw() const { return orbit_yaw_; }
  bool yielding() const { return yielding_; }
  // Places the camera where it wants to be at once, without smoothing.
  void Snap() { snap_ = true; }

 private:
  GameObject* find_target() const;
  bool cutscene_holds_camera() const;
  float orbit_yaw_ = 0;  // degrees added to the target's heading
  float idle_ = 0;       // seconds since the last orbit input
  bool snap_ = true, yielding_ = false;
};

}  // namespace prairie
