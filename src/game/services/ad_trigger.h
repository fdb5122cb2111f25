#pragma once
// On a trigger volume: the first time the player enters, an interstitial if one is ready;
// the trigger then switches itself off either way.
#include "platform/core/behaviour.h"

namespace prairie {

class AdTrigger : public Behaviour {
 public:
  static void bind(ClassBuilder<AdTrigger>& b);
  void on_trigger_enter(Collider& other) override;
};

}  // namespace prairie
