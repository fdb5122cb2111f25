/*
 * Turns the physics and pointer hooks of one object into counts, label text and scene events. Each
 * hook raises its count, refreshes the label and invokes its event last, so listeners already find
 * the new count. The bound fields give content and scripts access to the same members.
 */
#include "platform/automation/physics_events.h"

#include <fmt/format.h>

namespace prairie {

// The strings are the names that content and scripts use, so renaming one breaks whatever refers
// to it.
void PhysicsEvents::bind(ClassBuilder<PhysicsEvents>& b) {
  b.field("onTriggerEnter", &PhysicsEvents::on_trigger_enter_event)
      .field("onTriggerExit", &PhysicsEvents::on_trigger_exit_event)
      .field("onCollisionEnter", &PhysicsEvents::on_collision_enter_event)
      .field("onPointerDown", &PhysicsEvents::on_pointer_down_event)
      .field("triggerEnters", &PhysicsEvents::trigger_enters)
      .field("triggerExits", &PhysicsEvents::trigger_exits)
      .field("collisionEnters", &PhysicsEvents::collision_enters)
      .field("pointerDowns", &PhysicsEvents::pointer_downs)
      .field("label", &PhysicsEvents::label);
}
PRAIRIE_TYPE(PhysicsEvents)

void PhysicsEvents::on_trigger_enter(Collider&) {
  ++trigger_enters;
  show();
  on_trigger_enter_event.invoke();
}
void PhysicsEvents::on_trigger_exit(Collider&) {
  ++trigger_exits;
  show();
  on_trigger_exit_event.invoke();
}
void PhysicsEvents::on_collision_enter(const Collision&) {
  ++collision_enters;
  show();
  on_collision_enter_event.invoke();
}
void PhysicsEvents::on_pointer_down() {
  ++pointer_downs;
  show();
  on_pointer_down_event.invoke();
}
void PhysicsEvents::show() {
  // The label is optional; without one the hooks still count and raise their events.
  if (Text* t = label.get())
    t->set_text(Text16::from_utf8(fmt::format("enter {} exit {} hit {} touch {}", trigger_enters,
                                              trigger_exits, collision_enters, pointer_downs)));
}

}  // namespace prairie
