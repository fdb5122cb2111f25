// The path follower: moves along its points at its speed on game time, turning corners within
// one step, and pauses, loops and finishes.
#include <gtest/gtest.h>

#include "platform/media/animation.h"
#include "platform/packages/waypoint.h"
#include "platform/test_support.h"
#include "platform/world/terrain.h"

namespace prairie::testing {
namespace {

class WaypointTest : public ::testing::Test {
 protected:
  PathFollower* make(bool loop) {
    GameObject* g = e.create_object("Rival");
    g->set_active(false);
    auto* path = g->add_component<WaypointPath>();
    path->positions = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    auto* f = g->add_component<PathFollower>();
    f->speed = 4;
    f->loop = loop;
    return f;
  }
  AnimatorController gaits;  // outlives the engine's objects
  Engine e{bare_options()};
};

TEST_F(WaypointTest, FollowsThePathAtItsSpeedAndStopsAtTheEnd) {
  PathFollower* f = make(false);
  EXPECT_EQ(f->movement(), nullptr) << "no trip before it is enabled";
  int completed = 0;
  f->onComplete.add_listener([&] { ++completed; });
  f->game_object().set_active(true);
  ASSERT_NE(f->movement(), nullptr);
  EXPECT_TRUE(f->is_moving());
  e.step(2.0f);
  EXPECT_NEAR(f->game_object().position().x, 8, 1e-4f);
  e.step(1.0f);  // 12 units: round the corner by 2
  EXPECT_NEAR(f->game_object().position().x, 10, 1e-4f);
  EXPECT_NEAR(f->game_object().position().z, 2, 1e-4f);
  f->pause();
  EXPECT_FALSE(f->movement()->playing);
  EXPECT_TRUE(f->movement()->active);
  e.step(1.0f);
  EXPECT_NEAR(f->game_object().position().z, 2, 1e-4f);
  f->resume();
  e.step(10.0f);
  EXPECT_EQ(f->game_object().position(), glm::vec3(10, 0, 10));
  EXPECT_FALSE(f->movement()->active);
  EXPECT_EQ(completed, 1);
}

TEST_F(WaypointTest, ALoopGoesBackToTheFirstPointAndGameTimeScales) {
  PathFollower* f = make(true);
  f->game_object().set_active(true);
  e.set_time_scale(0);
  e.step(1.0f);
  EXPECT_EQ(f->game_object().position(), glm::vec3(0));
  e.set_time_scale(1);
  e.step(5.0f);   // 20 units: the end of the path
  e.step(1.25f);  // 5 more, back towards the first point along the diagonal
  glm::vec3 p = f->game_object().position();
  EXPECT_NEAR(p.x, 10 - 5 / std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(p.z, 10 - 5 / std::sqrt(2.0f), 1e-3f);
  EXPECT_TRUE(f->is_moving());
}

TEST_F(WaypointTest, OnTheGroundTheHeightsComeFromTheTerrainAndTheGaitFromTheSpeed) {
  GameObject* ground = e.create_object("Ground");
  ground->set_active(false);
  auto* t = ground->add_component<Terrain>();
  t->size = {80, 80};
  t->cell_size = 2;
  t->height_scale = 6;
  t->feature_size = 30;
  ground->set_active(true);

  PathFollower* f = make(false);
  f->follow_ground = true;
  f->speed_parameter = "Speed";
  gaits.parameters.push_back({"Speed", AnimatorParameterType::kFloat, 0});
  gaits.states.resize(1);
  gaits.states[0].name = "Run";
  LoadContext ctx;
  ctx.file = "code";
  gaits.validate(ctx);
  auto* a = f->game_object().add_component<Animator>();
  a->controller = &gaits;
  // The path's points lie at 0; the ground under them does not.
  f->game_object().set_active(true);
  auto on_ground = [&] {
    glm::vec3 p = f->game_object().position();
    EXPECT_NEAR(p.y, t->height(p.x, p.z), 1e-3f) << p.x << " " << p.z;
  };
  on_ground();
  e.step(1.0f);
  on_ground();
  // Distances run in plan: 4 units along x whatever the slope.
  EXPECT_NEAR(f->game_object().position().x, 4, 1e-3f);
  EXPECT_FLOAT_EQ(a->get_float("Speed"), 4);
  e.step(2.0f);  // 12 units: round the corner by 2
  on_ground();
  EXPECT_NEAR(f->game_object().position().z, 2, 1e-3f);
  e.step(10.0f);
  EXPECT_NEAR(f->game_object().position().x, 10, 1e-3f);
  EXPECT_NEAR(f->game_object().position().z, 10, 1e-3f);
  on_ground();
  e.step(0.1f);
  EXPECT_FLOAT_EQ(a->get_float("Speed"), 0) << "standing at the end";
}

}  // namespace
}  // namespace prairie::testing
