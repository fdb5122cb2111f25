// The timed hide and the spawned-object reset of the mission scene, on small scenes built in
// code.
#include <gtest/gtest.h>

#include "game/mission/handle_prefabs.h"
#include "game/mission/hide_me.h"
#include "game/small_scene.h"
#include "platform/core/engine.h"

namespace prairie::testing {
namespace {

using Fixture = SmallScene;

// The test sets no delay, so it checks the default, which ends between 2.9 and 3.05 s. The count
// starts afresh with each showing.
TEST(HideMeTest, HidesAfterTheDelayAndAgainAfterAFullDelayWhenShownAgain) {
  Fixture f;
  GameObject* g = f.e.create_object("Hint");
  g->add_component<HideMe>();
  f.play(2.9f);
  EXPECT_TRUE(g->active_self());
  f.play(0.15f);
  EXPECT_FALSE(g->active_self());
  f.play(0.5f);
  g->set_active(true);
  f.play(2.9f);
  EXPECT_TRUE(g->active_self()) << "no call left over from the last showing hides it early";
  f.play(0.15f);
  EXPECT_FALSE(g->active_self());
}

TEST(HandlePrefabsTest, RestartDestroysWhatWasSpawnedAndShowsTheInitialSet) {
  Fixture f(true);
  auto* h = f.e.create_object("Section")->add_component<HandlePrefabs>();
  GameObject* initial = f.hidden("Initial");
  // The empty handle stands for an object that no longer exists; the restart must skip it and
  // still show the other one.
  h->initialPrefabs = {Handle<GameObject>(initial), Handle<GameObject>()};
  const Template& t = *f.e.content().load<Template>("templates/mission_barrel_safe.json");
  Handle<GameObject> one(h->SpawnPrefab(t, {1, 0, 0}, glm::quat(1, 0, 0, 0)));
  Handle<GameObject> two(h->SpawnPrefab(t, {4, 0, 0}, glm::quat(1, 0, 0, 0)));
  EXPECT_NEAR(two->position().x, 4, 1e-4);
  f.e.destroy(one.get());  // already gone by the time of the restart
  // The list still holds a handle to the object destroyed above, so the restart has to pass over
  // it, destroy the living one and then empty the list.
  h->RestartLevel();
  f.e.step(0.01f);
  EXPECT_FALSE(two);
  EXPECT_TRUE(h->spawnedPrefabs.empty());
  EXPECT_TRUE(initial->active_self());
}

}  // namespace
}  // namespace prairie::testing
