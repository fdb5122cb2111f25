#pragma once
// On a panel: the large banner shows while the panel is open and hides when it closes.
#include "platform/core/behaviour.h"

namespace prairie {

class MrecBanner : public Behaviour {
 public:
  static void bind(ClassBuilder<MrecBanner>& b);
  void on_enable() override;
  void on_disable() override;
};

}  // namespace prairie
