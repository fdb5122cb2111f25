#pragma once
// A test probe for content: what a scene needs to show and count the physics hooks.
#include "platform/media/ui.h"
#include "platform/world/physics.h"

namespace prairie {

// Physics hooks as content: raises a scene event and counts each hook its object hears;
// `label`, when set, shows the counts ("enter 1 exit 0 hit 0 touch 0").
class PhysicsEvents : public Behaviour {
 public:
  SceneEvent on_trigger_enter_event, on_trigger_exit_event, on_collision_enter_event,
      on_pointer_down_event;
  int trigger_enters = 0, trigger_exits = 0, collision_enters = 0, pointer_downs = 0;
  Handle<Text> label;
  static void bind(ClassBuilder<PhysicsEvents>& b);
  void on_trigger_enter(Collider&) override;
  void on_trigger_exit(Collider&) override;
  void on_collision_enter(const Collision&) override;
  void on_pointer_down() override;

 private:
  void show();
};

}  // namespace prairie
