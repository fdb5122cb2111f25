#pragma once
// Makes sure the analytics service can run on this device. Nothing waits for the answer:
// events are logged later whatever it was.
#include "platform/core/behaviour.h"

namespace prairie {

class ServicesSetup : public Behaviour {
 public:
  static void bind(ClassBuilder<ServicesSetup>& b);
  void start() override;
};

}  // namespace prairie
