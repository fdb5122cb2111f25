#pragma once
// The finish line of the horse race: counts the racers that cross it and lets the story
// controller decide the race once all three are over.
#include <vector>

#include "platform/core/behaviour.h"

namespace prairie {

class Collider;

class FinishTrigger : public Behaviour {
 public:
  static void bind(ClassBuilder<FinishTrigger>& b);
  void on_trigger_enter(Collider& other) override;

 private:
  // Racers already over the line: a horse whose colliders enter one after another, or that
  // turns and crosses again, is one finisher, not several.
  std::vector<Handle<GameObject>> finished_;
};

}  // namespace prairie
