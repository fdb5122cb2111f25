#pragma once
// A button handler that goes back to the first scene.
#include "platform/core/behaviour.h"

namespace prairie {

class Restart : public Behaviour {
 public:
  static void bind(ClassBuilder<Restart>& b);
  void RestartFunc();
};

}  // namespace prairie
