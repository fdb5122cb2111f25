#pragma once
// Destroys its object after `seconds` of game time: effects and debris that clean themselves
// up. Added by code to a copy or a piece that has no behaviour of its own to time it.
#include "platform/core/behaviour.h"

namespace prairie {

class DestroyAfter : public Behaviour {
 public:
  float seconds = 2;
  static void bind(ClassBuilder<DestroyAfter>& b);
  void update() override;
  // Puts a timer on the object (none when it is null) and returns it.
  static DestroyAfter* add(GameObject* g, float seconds);

 private:
  float elapsed_ = 0;
};

}  // namespace prairie
