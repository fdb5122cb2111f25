// The game's scenes are written by hand as template instances; what the story's level
// controller relies on in them is checked here, on the scene as loaded: each level zone's
// children in the roles the levels address by index.
#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"

namespace prairie {
namespace {

bool has_component(const GameObject& g, std::string_view type) {
  for (auto& c : g.components())
    if (c->type_name() == type) return true;
  return false;
}

Component* find_component(const GameObject& g, std::string_view type) {
  for (auto& c : g.components())
    if (c->type_name() == type) return c.get();
  for (auto& ch : g.children())
    if (Component* c = find_component(*ch, type)) return c;
  return nullptr;
}

// The objects a list field of a component refers to, in order.
std::vector<GameObject*> listed_objects(Component& c, std::string_view field) {
  const TypeInfo* owner = nullptr;
  const FieldInfo* f = type_of(c)->find_field(field, &owner);
  EXPECT_TRUE(f && f->is_list()) << field;
  std::vector<GameObject*> out;
  if (!f || !f->is_list()) return out;
  void* self = owner->cast(&c);
  for (size_t i = 0; i < f->size(self); ++i)
    out.push_back(dynamic_cast<GameObject*>(HandleTable::lookup(f->at(self, i).as_handle())));
  return out;
}

TEST(ContentLint, StoryZonesKeepTheRolesOfTheirChildren) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e(o);
  auto scene = e.content().load_scene(*e.content().scene_by_name("Story"));
  Component* lm = nullptr;
  for (auto& root : scene->roots())
    if ((lm = find_component(*root, "LevelManager"))) break;
  ASSERT_NE(lm, nullptr);
  std::vector<GameObject*> zones = listed_objects(*lm, "LevelZone");
  ASSERT_EQ(zones.size(), 18u);
  const std::set<size_t> with_poses{10, 11, 12, 13, 14, 15, 16};
  for (size_t i = 0; i < zones.size(); ++i) {
    SCOPED_TRACE("zone " + std::to_string(i));
    GameObject* z = zones[i];
    ASSERT_NE(z, nullptr);
    ASSERT_GE(z->children().size(), 2u);
    if (i == 17) {
      // The race: its two rivals as children 1 and 2, the finish as child 0.
      EXPECT_TRUE(has_component(*z->child(0), "MinimapItem"));
      ASSERT_GE(z->children().size(), 3u);
      EXPECT_EQ(z->child(1)->name(), "RacerOne");
      EXPECT_EQ(z->child(2)->name(), "RacerTwo");
      continue;
    }
    // Child 0 is the route target, shown on the minimap; child 1 the objective object.
    EXPECT_TRUE(has_component(*z->child(0), "MinimapItem")) << z->child(0)->path();
    EXPECT_EQ(z->child(1)->name(), "Objective");
    if (i == 6 || with_poses.count(i)) {
      // The objective holds the route target of the level's second leg.
      ASSERT_FALSE(z->child(1)->children().empty());
      EXPECT_TRUE(has_component(*z->child(1)->child(0), "MinimapItem"));
      EXPECT_EQ(z->child(1)->active_self(), with_poses.count(i) == 1);
    }
    if (with_poses.count(i)) {
      ASSERT_GE(z->children().size(), 4u);
      EXPECT_EQ(z->child(2)->name(), "PlayerPose");
      EXPECT_EQ(z->child(3)->name(), "HorsePose");
    }
    if (i == 1 || i == 7) {
      ASSERT_GE(z->children().size(), 3u);
      EXPECT_TRUE(has_component(*z->child(2), "MinimapItem")) << z->child(2)->path();
    }
  }
}

// A ride's checkpoints lie on the straight line from the story's start to the level's target,
// at 0.3 and 0.6 of the way and facing along it, and its wrong-way volume 22 m behind the
// start (tools/route_checkpoints.py gives the numbers for a moved target).
TEST(ContentLint, StoryRideCheckpointsLieOnTheLineFromTheStartToTheTarget) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e(o);
  auto scene = e.content().load_scene(*e.content().scene_by_name("Story"));
  Component* lm = nullptr;
  for (auto& root : scene->roots())
    if ((lm = find_component(*root, "LevelManager"))) break;
  ASSERT_NE(lm, nullptr);
  const glm::vec2 start(-5, -5);
  int rides = 0;
  for (GameObject* z : listed_objects(*lm, "LevelZone")) {
    GameObject* group = z->find_child("RouteCheckpoints");
    GameObject* wrong = z->find_child("WrongWay");
    glm::vec3 t3 = z->child(0)->position();
    glm::vec2 dir = glm::vec2(t3.x, t3.z) - start;
    if (group) {
      SCOPED_TRACE(group->path());
      ++rides;
      ASSERT_EQ(group->children().size(), 2u);
      const float at[] = {0.3f, 0.6f};
      for (size_t k = 0; k < 2; ++k) {
        glm::vec3 p = group->child(k)->position();
        glm::vec2 want = start + dir * at[k];
        EXPECT_NEAR(p.x, want.x, 0.02f);
        EXPECT_NEAR(p.z, want.y, 0.02f);
        glm::vec3 f = group->child(k)->forward();
        glm::vec2 along = glm::normalize(dir);
        EXPECT_NEAR(f.x, along.x, 1e-3f);
        EXPECT_NEAR(f.z, along.y, 1e-3f);
      }
    }
    if (wrong) {
      SCOPED_TRACE(wrong->path());
      glm::vec2 zone(z->position().x, z->position().z);
      glm::vec2 back = start - glm::normalize(zone - start) * 22.0f;
      EXPECT_NEAR(wrong->position().x, back.x, 0.02f);
      EXPECT_NEAR(wrong->position().z, back.y, 0.02f);
    }
  }
  EXPECT_GT(rides, 0);
}

}  // namespace
}  // namespace prairie
