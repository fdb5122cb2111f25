// The story controller over the real story scene, where a script cannot reach: level data
// edited in place, stored values no menu writes, and content mistakes.
#include "game/story/level_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "game/common/progress_keys.h"
#include "game/story/story_fixture.h"
#include "platform/core/engine.h"
#include "platform/media/renderer.h"

namespace prairie {
namespace {

// The story fixture's engine, started from whatever the store holds.
class StoryScene : public testing::StoryFixture {
 protected:
  // One step after the load gives the scene's scripts their first frame. A missing manager throws
  // because the method returns a reference, and the ASSERT macros work only in functions returning
  // void.
  LevelManager& start() {
    e->load_scene_now(scenes_story);
    e->step(1.0f / 60);
    LevelManager* lm = LevelManager::Instance.get();
    if (!lm) throw std::runtime_error("no LevelManager");
    return *lm;
  }
  static constexpr int scenes_story = 4;
};

// The template is chosen by the parity of the position's index: positions 0, 2 and 4 take the
// first, 1 and 3 the second.
TEST_F(StoryScene, SpawningAlternatesTheFirstTwoTemplatesOverFivePositions) {
  LevelManager& lm = start();
  ASSERT_FALSE(lm.levels.empty());
  // The reference reaches the data object the manager itself holds, so the positions must be
  // replaced before InitiateLevel reads them.
  LevelScriptable& data = *lm.levels[0];
  data.enemypositions = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}};
  LevelManager::LevelNumber = 0;
  lm.InitiateLevel();
  ASSERT_EQ(lm.currentLevelEnemies.size(), 5u);
  const char* want[] = {"StoryEnemy1", "StoryEnemy2", "StoryEnemy1", "StoryEnemy2", "StoryEnemy1"};
  for (size_t i = 0; i < 5; ++i) {
    GameObject* g = lm.currentLevelEnemies[i].get();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name(), want[i]) << i;
    EXPECT_EQ(g->parent(), lm.LevelEnemyParent.get());
    // The positions lie 2 apart, so x also proves the order: the enemy at index 3 must stand at 6.
    EXPECT_FLOAT_EQ(g->position().x, 2.0f * static_cast<float>(i));
  }
  EXPECT_TRUE(lm.isLevelStarted);
  EXPECT_EQ(lm.LevelEnemyRenderer.get()->count(), 1u + 5u) << "the zone target and the five";
}

TEST_F(StoryScene, TheStaticLevelIsStaleAfterARelaunchUntilAFreshSetUp) {
  // A stage set-up does not refresh the static level: after a relaunch it keeps whatever the
  // program started with, so spawning reads the first level's data.
  LevelManager::LevelNumber = 0;
  // A stored 14 beside a static 0 plays the relaunch. If loading copied the stored number over,
  // the spawn below would read level 14's data.
  e->store().set_int(keys::LevelRestart, 3);
  e->store().set_int(keys::LevelNumber, 14);
  LevelManager& lm = start();
  EXPECT_EQ(LevelManager::LevelNumber, 0);
  lm.InitiateLevel();
  EXPECT_EQ(lm.currentLevelEnemies.size(), lm.levels[0]->enemypositions.size());
}

TEST_F(StoryScene, HorseLookByTheChosenHorseAndAStoredHorseOutsideTheArrays) {
  struct Case {
    int horse;
    const char* body;
  };
  // Horses 9 and -1 lie beyond either end of the look arrays and must fall back to the bay instead
  // of indexing with the stored value.
  for (const Case& c :
       {Case{2, "materials/horse_palomino.json"}, Case{3, "materials/horse_white.json"},
        Case{9, "materials/horse_bay.json"}, Case{-1, "materials/horse_bay.json"}}) {
    SCOPED_TRACE(c.horse);
    e->store().set_int(keys::CurrentHorse, c.horse);
    // The look is applied during set-up, so the scene is loaded again after each change of the
    // stored horse.
    LevelManager& lm = start();
    for (GameObject* part : {lm.horsebodylow.get(), lm.horseManeLow.get(), lm.horseTail.get()}) {
      ASSERT_TRUE(part);
      const Material* m = part->get_component<MeshRenderer>()->shared_material();
      ASSERT_TRUE(m);
      EXPECT_EQ(m->path(), c.body) << part->name();
    }
  }
}

TEST_F(StoryScene, ACutsceneObjectWithoutItsPlayerGoesStraightOn) {
  LevelManager& lm = start();
  GameObject* cut = lm.NewLevelCutscene[0].get();
  ASSERT_TRUE(cut);
  // The player has to be gone before startcutscene looks for it, so the removal cannot wait for
  // the end of a frame.
  e->destroy_immediate(cut->child(0)->get_component<CutscenePlayer>());
  lm.startcutscene();
  // This runs 132 frames, which is 2.2 s.
  for (int i = 0; i < 2.2 * 60; ++i) e->step(1.0f / 60);
  EXPECT_EQ(lm.currentLevelEnemies.size(), 3u) << "the end step ran at once";
  EXPECT_TRUE(lm.Player.get()->active_in_hierarchy());
}

// Spawning picks a template by the parity of the index, so from two positions on both entries must
// exist. With one template, position 1 would read past the end of the list.
TEST(LevelScriptableContent, PositionsNeedATemplateForEachParity) {
  LevelScriptable data;
  data.enemypositions = {{0, 0, 0}, {1, 0, 0}};
  Template t;
  data.enemies = {&t};
  LoadContext ctx;
  ctx.file = "data/story/level_04.json";
  // The error is caught by hand because its text matters: it has to name the content file and the
  // field, so that whoever edits the level can find the mistake.
  try {
    data.after_load(ctx);
    FAIL() << "two positions with one template were accepted";
  } catch (const ContentError& err) {
    EXPECT_NE(std::string(err.what()).find("data/story/level_04.json: /enemies: 2 positions"),
              std::string::npos)
        << err.what();
  }
  // The same template twice is accepted: the rule counts entries and does not ask for different
  // ones.
  data.enemies = {&t, &t};
  EXPECT_NO_THROW(data.after_load(ctx));
  data.enemies.clear();
  data.enemypositions.clear();
  EXPECT_NO_THROW(data.after_load(ctx)) << "a level without enemies";
}

}  // namespace
}  // namespace prairie
