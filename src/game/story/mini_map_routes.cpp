/*
 * Handles the player's entry by changing the live story controller's route, zones and panel. The
 * two flags are independent: a trigger with both set reroutes first and then completes the
 * stretch. Completion also advances the stored level number.
 */
#include "game/story/mini_map_routes.h"

#include <string>

#include "game/common/progress_keys.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/packages/minimap.h"
#include "platform/world/collider.h"

namespace prairie {

void MiniMapRoutes::bind(ClassBuilder<MiniMapRoutes>& b) {
  b.field("isBuggy", &MiniMapRoutes::isBuggy)
      .field("islevelcomplete", &MiniMapRoutes::islevelcomplete);
}
PRAIRIE_TYPE_NAMED(MiniMapRoutes, "MiniMap_Routes")

namespace {
// An index past the end gives null, so a short zone list is handled by the callers' null tests.
GameObject* zone(LevelManager& story, size_t i) {
  return i < story.LevelZone.size() ? story.LevelZone[i].get() : nullptr;
}
}  // namespace

void MiniMapRoutes::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  LevelManager* story = LevelManager::Instance.get();
  if (!story) return;
  if (isBuggy) {
    warn_log("Buggy trigger...");
    GameObject* buggyZone = zone(*story, 2);
    RouteGuide* route = story->someMinimapRoutes.get();
    // Child 1 is the second child, so the zone needs at least two; otherwise the old destination
    // stays.
    if (route && buggyZone && buggyZone->child_count() > 1)
      route->set_destination_point(buggyZone->child(1));
    else
      warn_log("MiniMap_Routes: level zone 2 has no child 1 to route to");
  }
  if (islevelcomplete) {
    set_active(story->LevelCompletePanel, true);
    if (GameObject* z = zone(*story, 2)) z->set_active(false);
    if (GameObject* z = zone(*story, 4)) z->set_active(true);
    ProgressStore& store = progress();
    // Counts from the stored value: 2 becomes 3.
    int next = store.get_int(keys::LevelNumber) + 1;
    store.set_int(keys::LevelNumber, next);
    warn_log("Buggy islevelcomplete..." + std::to_string(next));
  }
}

}  // namespace prairie
