// Minimap bookkeeping: the highlighter holds each item once and forgets destroyed ones; the
// route guide follows its points.
#include <gtest/gtest.h>

#include "platform/packages/minimap.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Drives the highlighter and the route guide on a fresh engine in each test. The highlighter
// answers each call by its return value and shows the result at once in its list. The guide takes
// its two points as game objects, and a step runs before the route is read again after one is
// moved or destroyed.
TEST(MinimapTest, HighlighterHoldsEachItemOnceAndDropsDestroyedOnes) {
  Engine e(bare_options());
  auto* hl = e.create_object("Minimap")->add_component<MinimapHighlighter>();
  auto* a = e.create_object("A")->add_component<MinimapItem>();
  auto* b = e.create_object("B")->add_component<MinimapItem>();
  EXPECT_TRUE(hl->add_item(a));
  EXPECT_FALSE(hl->add_item(a));
  EXPECT_FALSE(hl->add_item(nullptr));
  EXPECT_TRUE(hl->add_item(b));
  EXPECT_EQ(hl->items(), (std::vector<MinimapItem*>{a, b}));
  EXPECT_TRUE(a->highlighted());
  EXPECT_TRUE(hl->remove_item(a));
  EXPECT_FALSE(hl->remove_item(a)) << "removing what is not held is harmless";
  EXPECT_FALSE(a->highlighted());
  e.destroy(b->owner());
  // a is already out, so 0 means that destroying b's object dropped b at once, with no step
  // between.
  EXPECT_EQ(hl->count(), 0u);
  EXPECT_TRUE(hl->add_item(a));
  EXPECT_EQ(hl->count(), 1u);
}

TEST(MinimapTest, RouteGuideNeedsBothPointsAndFollowsThemOnceCalculated) {
  Engine e(bare_options());
  auto* guide = e.create_object("Route")->add_component<RouteGuide>();
  GameObject* player = e.create_object("Player");
  GameObject* goal = e.create_object("Goal");
  goal->set_position({3, 0, 4});
  guide->set_start_point(player);
  EXPECT_FALSE(guide->calculate()) << "no destination yet";
  EXPECT_TRUE(guide->route().empty());
  guide->set_destination_point(goal);
  // calculate() is not called again: setting the second point is enough. The player still stands
  // at the origin, so the route to (3, 0, 4) is sqrt(9 + 16) = 5 long.
  EXPECT_FLOAT_EQ(guide->route_length(), 5)
      << "a calculated route is kept up to date when a point changes";
  guide->show();
  EXPECT_TRUE(guide->shown());
  player->set_position({3, 0, 0});
  e.step(0.02f);
  EXPECT_FLOAT_EQ(guide->route_length(), 4);
  e.destroy(goal);
  e.step(0.02f);
  EXPECT_TRUE(guide->route().empty());
  EXPECT_FALSE(guide->has_destination_point());
}

}  // namespace
}  // namespace prairie::testing
