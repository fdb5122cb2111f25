#include "game/story/level_pos_handler.h"

#include "game/story/level_manager.h"
#include "platform/packages/minimap.h"

namespace prairie {

void LevelPos_Handler::bind(ClassBuilder<LevelPos_Handler>& b) {
  b.field("PlayerPos", &LevelPos_Handler::PlayerPos)
      .field("MinimapDestination", &LevelPos_Handler::MinimapDestination);
}
PRAIRIE_TYPE(LevelPos_Handler)

void LevelPos_Handler::start() {
  LevelManager* story = LevelManager::Instance.get();
  if (!story) return;
  GameObject* player = story->Player.get();
  if (player && PlayerPos) {
    player->set_position(PlayerPos->position());
    player->set_rotation(PlayerPos->rotation());
  }
  if (RouteGuide* route = story->someMinimapRoutes.get()) {
    if (route->has_start_point()) route->set_start_point(player);
    if (route->has_destination_point()) route->set_destination_point(MinimapDestination.get());
  }
}

}  // namespace prairie
