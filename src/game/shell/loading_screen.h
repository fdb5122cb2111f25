#pragma once
// Data for a loading screen's slideshow; the boot and level scenes hold one. It has no logic
// of its own: its start, enable and disable hooks do nothing.
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class LoadingScreen : public Behaviour {
 public:
  Handle<Image> loadingImage;
  std::vector<Sprite*> images;
  float fadeDuration = 1;
  float displayDuration = 2;
  int currentImageIndex = 0;
  glm::vec4 transparentColor{1, 1, 1, 0};
  glm::vec4 opaqueColor{1, 1, 1, 1};
  static void bind(ClassBuilder<LoadingScreen>& b);
};

}  // namespace prairie
