// What the minimap shows and where: the route guide's points and route, the items with their
// highlight, and the top-down frame that keeps them on the panel.
#include <gtest/gtest.h>

#include "app/minimap_view.h"
#include "platform/packages/minimap.h"
#include "platform/test_support.h"

namespace prairie {
namespace {

TEST(MinimapView, ShowsTheRoutesPointsAndTheItemsWithTheirHighlight) {
  Engine e{testing::bare_options()};
  EXPECT_TRUE(gather_minimap(e).empty()) << "a scene without a minimap draws none";

  GameObject* player = e.create_object("Player");
  GameObject* goal = e.create_object("Goal");
  goal->set_position({0, 0, 200});
  GameObject* map = e.create_object("Minimap");
  auto* guide = map->add_component<RouteGuide>();
  auto* hl = map->add_component<MinimapHighlighter>();
  guide->set_start_point(player);
  guide->set_destination_point(goal);
  GameObject* coin = e.create_object("Coin");
  coin->set_position({-30, 0, 10});
  auto* coin_item = coin->add_component<MinimapItem>();
  GameObject* hostage = e.create_object("Hostage");
  hostage->set_position({300, 0, 0});
  auto* hostage_item = hostage->add_component<MinimapItem>();
  ASSERT_TRUE(hl->add_item(hostage_item));

  MinimapMarks m = gather_minimap(e);
  ASSERT_TRUE(m.start && m.destination);
  EXPECT_EQ(*m.destination, glm::vec3(0, 0, 200));
  EXPECT_TRUE(m.route.empty()) << "no route until it is calculated and shown";
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_FALSE(m.items[0].highlighted);
  EXPECT_TRUE(m.items[1].highlighted);

  guide->CalculateAndShow();
  EXPECT_EQ(gather_minimap(e).route.size(), guide->route().size());
  EXPECT_FALSE(gather_minimap(e).route.empty());

  // Centred on the player, zoomed out to the farthest point that matters (the highlighted
  // item, not the plain one): north is up, east is right.
  MinimapFrame f(m, {1000, 20}, 200);
  EXPECT_EQ(f.to_panel(*m.start), glm::vec2(1100, 120));
  glm::vec2 dest = f.to_panel(*m.destination), far = f.to_panel(hostage->position());
  EXPECT_FLOAT_EQ(dest.x, 1100);
  EXPECT_LT(dest.y, 120);
  EXPECT_GT(far.x, 1100);
  EXPECT_TRUE(f.inside(dest));
  EXPECT_TRUE(f.inside(far)) << far.x;
  EXPECT_NEAR(far.x - 1100, 100 / 1.15f, 0.5f) << "the farthest point sits just inside the rim";

  // Close points do not zoom in past the smallest span.
  coin_item->game_object().set_active(false);
  hl->clear();
  goal->set_position({1, 0, 1});
  MinimapFrame near(gather_minimap(e), {0, 0}, 200);
  EXPECT_FLOAT_EQ(near.metres_per_pixel(), MinimapFrame::kMinSpan / 200);
  EXPECT_EQ(gather_minimap(e).items.size(), 1u) << "inactive items are not on the map";

  map->set_active(false);
  EXPECT_FALSE(gather_minimap(e).start) << "an inactive guide shows no route";
}

}  // namespace
}  // namespace prairie
