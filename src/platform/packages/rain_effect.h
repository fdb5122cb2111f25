#pragma once
// The rain image effect on a camera: the window draws rain over the camera's picture while the
// effect is enabled on a live camera object.
#include <glm/vec4.hpp>

#include "platform/core/behaviour.h"

namespace prairie {

class RainEffect : public Behaviour {
 public:
  float intensity = 1;  // 0..1
  glm::vec4 tint{0.7f, 0.75f, 0.8f, 0.5f};
  static void bind(ClassBuilder<RainEffect>& b);
  void on_enable() override;
  void on_disable() override;
  // What the window asks: is rain to be drawn now.
  bool raining() const { return is_active_and_enabled() && intensity > 0; }
  void Enable() { set_enabled(true); }
  void Disable() { set_enabled(false); }
};

}  // namespace prairie
