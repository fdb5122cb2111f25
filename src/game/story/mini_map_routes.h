#pragma once
// Story scene: a route trigger on the buggy stretch. Entering it turns the story route to the
// parking spot, or completes the stretch; it stays armed, so each entry repeats its steps.
#include "platform/core/behaviour.h"

namespace prairie {

class MiniMapRoutes : public Behaviour {
 public:
  bool isBuggy = false;
  bool islevelcomplete = false;

  static void bind(ClassBuilder<MiniMapRoutes>& b);
  void on_trigger_enter(Collider& other) override;
};

}  // namespace prairie
