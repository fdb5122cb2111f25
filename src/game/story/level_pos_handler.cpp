/*
 * Runs at the start of its object: the start point's position and rotation are copied to the
 * player, then the minimap route gets its ends. Without a live story controller nothing is moved
 * or routed.
 */
#include "game/story/level_pos_handler.h"

#include "game/story/level_manager.h"
#include "platform/packages/minimap.h"

namespace prairie {

void LevelPosHandler::bind(ClassBuilder<LevelPosHandler>& b) {
  b.field("PlayerPos", &LevelPosHandler::PlayerPos)
      .field("MinimapDestination", &LevelPosHandler::MinimapDestination);
}
PRAIRIE_TYPE_NAMED(LevelPosHandler, "LevelPos_Handler")

void LevelPosHandler::start() {
  LevelManager* story = LevelManager::Instance.get();
  if (!story) return;
  GameObject* player = story->Player.get();
  if (player && PlayerPos) {
    player->set_position(PlayerPos->position());
    player->set_rotation(PlayerPos->rotation());
  }
  if (RouteGuide* route = story->someMinimapRoutes.get()) {
    // An end is replaced only where the route already has one.
    if (route->has_start_point()) route->set_start_point(player);
    if (route->has_destination_point()) route->set_destination_point(MinimapDestination.get());
  }
}

}  // namespace prairie
