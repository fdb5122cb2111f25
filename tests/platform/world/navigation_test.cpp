#include "platform/world/navigation.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "platform/world/collider.h"

namespace prairie {
namespace {

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() : e(testing::bare_options()) {}
  Engine e;
  NavigationSystem& nav() { return *e.system<NavigationSystem>(); }

  GameObject* surface(const std::string& name, glm::vec3 pos, glm::vec3 size, bool walkable) {
    GameObject* g = e.create_object(name);
    g->set_position(pos);
    g->add_component<BoxCollider>()->size = size;
    g->add_component<NavSurface>()->walkable = walkable;
    return g;
  }
  // 40 m of flat ground with a wall across the middle (x in [-1, 1], z in [-6, 6]).
  void ground_with_wall() {
    surface("Ground", {0, -0.5f, 0}, {40, 1, 40}, true);
    surface("Wall", {0, 1.5f, 0}, {2, 3, 12}, false);
    ASSERT_TRUE(nav().rebuild());
  }
};

TEST_F(NavigationTest, AgentWalksAroundAnObstacleAndStopsWithinItsStoppingDistance) {
  ground_with_wall();
  GameObject* g = e.create_object("Walker");
  g->set_position({-8, 0, 0});
  auto* a = g->add_component<NavAgent>();
  a->speed = 4;
  a->stopping_distance = 0.5f;
  ASSERT_TRUE(a->is_on_navmesh());
  ASSERT_TRUE(a->set_destination({8, 0, 0}));
  EXPECT_TRUE(a->path_complete());
  EXPECT_GT(a->remaining_distance, 16.0f);
  float widest = 0;
  for (int i = 0; i < 60 * 12; ++i) {
    e.step(1.0f / 60);
    glm::vec3 p = g->position();
    widest = std::max(widest, std::abs(p.z));
    ASSERT_FALSE(std::abs(p.x) < 1.4f && std::abs(p.z) < 6.4f)
        << "walked into the wall at " << p.x << "," << p.z;
  }
  EXPECT_GT(widest, 6.0f);
  glm::vec3 end = g->position();
  float left = glm::distance(glm::vec2(end.x, end.z), glm::vec2(8, 0));
  EXPECT_LE(left, 0.5f + 0.05f);
  EXPECT_GT(left, 0.3f);  // it stopped rather than walking onto the point
  EXPECT_LE(a->remaining_distance, 0.5f + 0.05f);
  glm::vec3 still = g->position();
  for (int i = 0; i < 30; ++i) e.step(1.0f / 60);
  EXPECT_EQ(g->position(), still);
  // It faces the way it walked: from the wall's corner to the goal.
  EXPECT_GT(glm::dot(g->forward(), glm::normalize(glm::vec3(8 - 1.5f, 0, -6.5f))), 0.95f);
}

TEST_F(NavigationTest, DestinationWrittenAsAFieldReplansAndPauseHoldsAgents) {
  ground_with_wall();
  GameObject* g = e.create_object("Walker");
  g->set_position({-8, 0, 10});
  auto* a = g->add_component<NavAgent>();
  a->destination = {-8, 0, 14};
  e.step(0.1f);
  EXPECT_TRUE(a->has_path());
  glm::vec3 p = g->position();
  e.set_time_scale(0);
  for (int i = 0; i < 10; ++i) e.step(0.1f);
  EXPECT_EQ(g->position(), p);
  e.set_time_scale(1);
  for (int i = 0; i < 40; ++i) e.step(0.1f);
  glm::vec3 end = g->position();
  EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(-8, 14)), 0.05f);
  EXPECT_NEAR(end.y, 0.0f, 0.25f);  // on the mesh, which lies within a cell height of the ground
}

TEST_F(NavigationTest, SamplingInsideOutsideAndOnObstacles) {
  ground_with_wall();
  struct Case {
    glm::vec3 p;
    float radius;
    bool found;
  };
  std::vector<Case> cases = {
      {{5, 0.3f, 5}, 1, true},                           // on the ground
      {{5, 3, 5}, 1, false},                             // too high above it for the radius
      {{5, 3, 5}, 4, true},     {{60, 0, 0}, 5, false},  // off the edge
      {{0, 3, 0}, 1.2f, false},                          // the wall's top is no floor
  };
  for (auto& c : cases) {
    auto q = NavMesh::sample_position(c.p, c.radius);
    EXPECT_EQ(q.has_value(), c.found) << c.p.x << "," << c.p.y << "," << c.p.z << " r " << c.radius;
    if (q) {
      EXPECT_LE(glm::distance(*q, c.p), c.radius);
    }
  }
  auto q = NavMesh::sample_position({5, 0.3f, 5}, 1);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->y, 0.0f, 0.25f);
}

TEST_F(NavigationTest, SceneWithoutWalkableGeometryHasNoMeshAndAgentsFailQuietly) {
  surface("Wall", {0, 1.5f, 0}, {2, 3, 12}, false);
  EXPECT_FALSE(nav().rebuild());
  EXPECT_EQ(nav().mesh(), nullptr);
  EXPECT_FALSE(NavMesh::sample_position({0, 0, 0}, 100));
  GameObject* g = e.create_object("Walker");
  auto* a = g->add_component<NavAgent>();
  EXPECT_FALSE(a->is_on_navmesh());
  EXPECT_FALSE(a->set_destination({5, 0, 5}));
  EXPECT_FALSE(a->has_path());
  EXPECT_FALSE(a->warp({1, 0, 1}));
  for (int i = 0; i < 5; ++i) e.step(0.1f);
  EXPECT_EQ(g->position(), glm::vec3(0));
}

// A ramp from the ground up to a 4 m platform: walkable below the slope limit only.
TEST_F(NavigationTest, SlopesSteeperThanTheLimitAreNotWalked) {
  for (float deg : {20.0f, 60.0f}) {
    float run = 4.0f / std::tan(glm::radians(deg));
    std::vector<glm::vec3> v = {{-10, 0, -3},      {0, 0, -3},
                                {0, 0, 3},         {-10, 0, 3},        // ground
                                {run, 4, -3},      {run, 4, 3},        // ramp top
                                {run + 10, 4, -3}, {run + 10, 4, 3}};  // platform
    std::vector<int> t = {0, 3, 2, 0, 2, 1, 1, 2, 5, 1, 5, 4, 4, 5, 7, 4, 7, 6};
    NavMesh m;
    ASSERT_TRUE(m.build(v, t, std::vector<bool>(6, true)));
    auto path = m.find_path({-8, 0, 0}, {run + 8, 4, 0});
    ASSERT_TRUE(path) << deg;
    EXPECT_EQ(path->complete, deg < 45) << deg;
    if (deg < 45) {
      EXPECT_NEAR(path->corners.back().y, 4.0f, 0.3f);
    }
  }
}

}  // namespace
}  // namespace prairie
