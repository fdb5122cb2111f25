#pragma once
// Per-level flags set in the editor; nothing reads them yet.
#include "platform/core/behaviour.h"

namespace prairie {

class LevelEvents : public Behaviour {
 public:
  bool islevel1 = false, islevel2 = false, islevel3 = false, islevel4 = false;
  static void bind(ClassBuilder<LevelEvents>& b);
};

}  // namespace prairie
