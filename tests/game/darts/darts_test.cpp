// The darts checker and the darts reward, and the darts restart, on small scenes built in code
// and on the darts scene (played whole by tests/scenarios/darts_*.txt).
#include <gtest/gtest.h>

#include "game/common/level_manager_with_fade.h"
#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "game/darts/dart_checker.h"
#include "game/darts/darts_level_manager.h"
#include "game/small_scene.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie::testing {
namespace {

using Fixture = SmallScene;

// No targets are listed, so the first check already wins, and that win pays the reward once: 30 +
// 100 = 130 coins. The two direct LevelReward calls at the end bring it to 330. Both objects stay
// hidden until their fields are set, so the components start with everything in place.
TEST(DartCheckerTest, AnEmptyListWinsAtTheFirstCheckAndTheRewardAddsUp) {
  Fixture f;
  f.e.store().set_int(keys::Coins, 30);
  GameObject* m = f.hidden("Levels");
  auto* manager = m->add_component<DartsLevelManager>();
  manager->levelrewardText = f.e.create_object("Reward")->add_component<Text>();
  manager->LevelNumber = f.e.create_object("Level")->add_component<Text>();
  m->set_active(true);
  GameObject* c = f.hidden("Checker");
  auto* checker = c->add_component<DartChecker>();
  checker->LevelComplete = f.hidden("Complete");
  checker->ShopPanel = f.hidden("Shop");
  // The counter is shared by the whole process, so the test compares against a starting count
  // instead of assuming zero.
  int events = Analytics::get().count("Level_6_completed");
  c->set_active(true);
  f.e.step(0.01f);
  EXPECT_TRUE(checker->LevelComplete->active_self());
  EXPECT_TRUE(checker->ShopPanel->active_self());
  EXPECT_EQ(f.e.store().get_int(keys::Coins), 130);
  EXPECT_EQ(manager->levelrewardText->utf8(), "100");
  EXPECT_EQ(manager->LevelNumber->utf8(), "8");
  EXPECT_EQ(Analytics::get().count("Level_6_completed"), events + 1);
  // Two seconds would hold several half-second checks, so a checker that kept polling would report
  // the level again.
  f.play(2);
  EXPECT_EQ(Analytics::get().count("Level_6_completed"), events + 1) << "the check has ended";
  manager->LevelReward();
  manager->LevelReward();
  EXPECT_EQ(f.e.store().get_int(keys::Coins), 330) << "each reward adds 100";
}

TEST(DartCheckerTest, PollsEveryHalfSecondUntilTheLastTargetIsGone) {
  Fixture f;
  GameObject* a = f.e.create_object("A");
  GameObject* b = f.e.create_object("B");
  GameObject* c = f.hidden("Checker");
  auto* checker = c->add_component<DartChecker>();
  // The unset entry sits between two live ones, so removing it must not skip or drop its
  // neighbours: three entries become two.
  checker->objectsToCheck = {Handle<GameObject>(a), Handle<GameObject>(), Handle<GameObject>(b)};
  checker->LevelComplete = f.hidden("Complete");
  c->set_active(true);
  f.e.step(0.01f);
  EXPECT_EQ(checker->objectsToCheck.size(), 2u) << "an unset entry counts as gone";
  f.e.destroy(a);
  f.e.destroy(b);
  // The first check fell in the 0.01 s step, so 0.4 s later the next is not yet due; the further
  // 0.15 s makes 0.55 s and passes it.
  f.play(0.4f);
  EXPECT_FALSE(checker->LevelComplete->active_self()) << "not checked again before 0.5 s";
  f.play(0.15f);
  EXPECT_TRUE(checker->LevelComplete->active_self());
  EXPECT_TRUE(checker->objectsToCheck.empty());
}

TEST(DartCheckerTest, AKnockedOutTargetIsDownButOneInAHiddenSubLevelStillStands) {
  Fixture f;
  GameObject* knocked = f.e.create_object("Knocked");
  GameObject* sub = f.hidden("SubLevel");
  // Its own active flag is on and only its parent is hidden. The checker must therefore go by the
  // object's own flag, not by whether it is visible in the scene.
  GameObject* hidden = f.e.create_object("Standing", sub);
  GameObject* c = f.hidden("Checker");
  auto* checker = c->add_component<DartChecker>();
  checker->objectsToCheck = {Handle<GameObject>(knocked), Handle<GameObject>(hidden)};
  checker->LevelComplete = f.hidden("Complete");
  knocked->set_active(false);
  c->set_active(true);
  f.e.step(0.01f);
  ASSERT_EQ(checker->objectsToCheck.size(), 1u);
  EXPECT_EQ(checker->objectsToCheck[0].get(), hidden);
  // Now its own flag is off, so it counts as down although the parent was hidden all along.
  hidden->set_active(false);
  f.play(0.55f);
  EXPECT_TRUE(checker->LevelComplete->active_self());
}

TEST(RestartTest, TheDartsRestartReloadsTheDartsSceneNotTheBottleScene) {
  Fixture f(true);
  f.e.load_scene_now(scenes::NewLevel);
  f.e.step(0.01f);
  DartsLevelManager* manager = DartsLevelManager::Instance.get();
  ASSERT_NE(manager, nullptr);
  f.e.destroy(LevelManagerWithFade::Instance->owner());  // no fade controller: a plain reload
  // Lets the destruction finish before the restart is asked for.
  f.e.step(0.01f);
  manager->RestartLevel();
  f.play(0.1f);
  EXPECT_EQ(f.e.active_scene()->name(), "NewLevel");
}

}  // namespace
}  // namespace prairie::testing
