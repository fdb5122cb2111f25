// The story's placement and route triggers, on a small scene built in code.
#include <gtest/gtest.h>

#include "game/common/progress_keys.h"
#include "game/small_scene.h"
#include "game/story/level_manager.h"
#include "game/story/level_pos_handler.h"
#include "game/story/mini_map_routes.h"
#include "platform/core/engine.h"
#include "platform/packages/minimap.h"
#include "platform/world/collider.h"

namespace prairie::testing {
namespace {

using Fixture = SmallScene;

// The story controller with only the fields these behaviours use; it is never stepped, so its
// level set-up does not run.
struct Story : Fixture {
  // A ready-made scene for these tests: one tagged player with a collider, a route guide, and five
  // zones listed in the story in creation order, so zone index n stands for stored level n + 1.
  LevelManager* story = nullptr;
  GameObject* player = nullptr;
  RouteGuide* route = nullptr;
  std::vector<GameObject*> zones;
  // The story's references are filled in first and its object is switched on as the very last
  // step, so the component never becomes active with a half-wired scene.
  Story() {
    player = e.create_object("Player");
    player->set_tag("Player");
    player->add_component<BoxCollider>();
    route = e.create_object("Minimap")->add_component<RouteGuide>();
    GameObject* s = hidden("Story");
    story = s->add_component<LevelManager>();
    for (int i = 0; i < 5; ++i) {
      GameObject* z = e.create_object("Zone" + std::to_string(i));
      // Creation order matters here: "Target" becomes child 0 and "Parking" child 1, and the route
      // test looks up the parking spot as child(1).
      e.create_object("Target", z);
      e.create_object("Parking", z);
      zones.push_back(z);
      story->LevelZone.emplace_back(z);
    }
    story->Player = player;
    story->someMinimapRoutes = route;
    story->LevelCompletePanel = hidden("Complete");
    s->set_active(true);
  }
};

// With level 3 stored, the first entry must use zones[2] (3 - 1): the route points at its
// "Parking" child, the zone is switched off and the stored level becomes 4.
TEST(MiniMapRoutesTest, ACompletingRouteTriggerEnteredTwiceAdvancesTheLevelTwice) {
  Story s;
  s.e.store().set_int(keys::LevelNumber, 3);
  auto* trigger = s.e.create_object("Trigger")->add_component<MiniMapRoutes>();
  trigger->isBuggy = true;
  trigger->islevelcomplete = true;
  Collider& other = *s.player->get_component<Collider>();
  // The horse has a collider but no "Player" tag, so its entry must leave the stored level at 3.
  GameObject* horse = s.e.create_object("Horse");
  trigger->on_trigger_enter(*horse->add_component<BoxCollider>());
  EXPECT_EQ(s.e.store().get_int(keys::LevelNumber), 3) << "only the player sets it off";
  trigger->on_trigger_enter(other);
  EXPECT_EQ(s.route->destination_point.get(), s.zones[2]->child(1));
  EXPECT_TRUE(s.story->LevelCompletePanel->active_self());
  EXPECT_FALSE(s.zones[2]->active_self());
  EXPECT_TRUE(s.zones[4]->active_self());
  EXPECT_EQ(s.e.store().get_int(keys::LevelNumber), 4);
  // Nothing is reset between the two entries, so the second one starts from level 4 and stores 5.
  trigger->on_trigger_enter(other);
  EXPECT_EQ(s.e.store().get_int(keys::LevelNumber), 5) << "the trigger stays armed";
}

TEST(LevelPosHandlerTest, PlacesThePlayerAndReplacesOnlyTheRoutePointsThatAreSet) {
  Story s;
  GameObject* pos = s.e.create_object("PlayerPos");
  pos->set_position({10, 0, -4});
  GameObject* dest = s.e.create_object("Dest");
  // A destination is set beforehand so that the last check proves a replacement, not just a first
  // assignment.
  s.route->set_destination_point(s.zones[0]);
  auto* h = s.hidden("Placer")->add_component<LevelPosHandler>();
  h->PlayerPos = pos;
  h->MinimapDestination = dest;
  // The start is called by hand because no frame is stepped in this test. The start point is left
  // unset on the handler, and the route must then still report none.
  h->start();
  EXPECT_NEAR(glm::distance(s.player->position(), glm::vec3(10, 0, -4)), 0, 1e-4);
  EXPECT_FALSE(s.route->has_start_point()) << "an unset start point stays unset";
  EXPECT_EQ(s.route->destination_point.get(), dest);
}

}  // namespace
}  // namespace prairie::testing
