#pragma once
// Story scene: places the story controller's player at a start point and points the minimap
// route from the player to a destination.
#include "platform/core/behaviour.h"

namespace prairie {

class LevelPosHandler : public Behaviour {
 public:
  Handle<GameObject> PlayerPos;
  Handle<GameObject> MinimapDestination;

  static void bind(ClassBuilder<LevelPosHandler>& b);
  void start() override;
};

}  // namespace prairie
