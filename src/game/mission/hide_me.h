#pragma once
// Hides its object a few seconds after it starts being shown.
#include "platform/core/behaviour.h"

namespace prairie {

class HideMe : public Behaviour {
 public:
  float hideDelay = 3;

  static void bind(ClassBuilder<HideMe>& b);
  void update() override;
  void HideObject();
};

}  // namespace prairie
