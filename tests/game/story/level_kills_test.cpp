// Enemy deaths over the real story scene, through the kill rules: the all-dead rule of the
// early levels, the counted levels with their payments, events and ads, the ground contact,
// and mission index 3.
#include "game/combat/enemy_script.h"

#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "game/story/story_fixture.h"
#include "platform/packages/minimap.h"
#include "platform/packages/riding.h"

namespace prairie {
namespace {

// A kill is raised by calling the enemy's own entry points, EnemyDied for a death and
// on_trigger_enter for a fall, so these tests cover the whole way from the script to the count,
// the store and the panels.
class EnemyDeaths : public testing::StoryFixture {
 protected:
  // An enemy of the story scene's own kind: a bandit with its collider.
  EnemyScript* bandit(const char* name = "Bandit") {
    GameObject* g = e->create_object(name);
    auto* col = g->add_component<CapsuleCollider>();
    auto* s = g->add_component<EnemyScript>();
    // The script's collider is set by hand because a death disables it through this handle, and
    // the contact test reads it back.
    s->collider = Handle<Collider>(col);
    return s;
  }
  // An object from the manager's list may not carry the script, so it is added when absent; either
  // way the death is reported for the very object the manager spawned.
  static EnemyScript* script_on(GameObject* g) {
    EnemyScript* s = g->get_component<EnemyScript>();
    if (!s) s = g->add_component<EnemyScript>();
    return s;
  }
  // The tag makes the contact a fall: the rock of the contact test has the same collider type
  // without the tag, and an enemy survives touching it.
  Collider* ground() {
    GameObject* g = e->create_object("GroundPatch");
    g->set_tag("Ground");
    return g->add_component<BoxCollider>();
  }
};

TEST_F(EnemyDeaths, LevelZeroIsWonByItsThirdSpawnedEnemyAndPaidSixSecondsLater) {
  LevelManager& lm = start(0, 0);
  // LevelNumber is static and outlives a test, and spawning reads it, so a value left by an
  // earlier test would pick another level's enemies.
  LevelManager::LevelNumber = 0;
  lm.InitiateLevel();
  ASSERT_EQ(lm.currentLevelEnemies.size(), 3u);
  // The pointers are copied before the first kill, so the test keeps its three objects whatever a
  // death does to the manager's list.
  std::vector<GameObject*> three;
  for (auto& h : lm.currentLevelEnemies) three.push_back(h.get());
  MinimapHighlighter& highlights = *lm.LevelEnemyRenderer.get();
  // The highlighter also counts a target that is no enemy, so the checks compare with this
  // starting number and not with three.
  size_t lit = highlights.count();
  int coins = this->coins();

  for (int i = 0; i < 2; ++i) {
    script_on(three[static_cast<size_t>(i)])->EnemyDied();
    EXPECT_EQ(highlights.count(), lit - static_cast<size_t>(i) - 1);
    EXPECT_EQ(stored(keys::LevelNumber), 0);
  }
  EXPECT_TRUE(lm.isLevelStarted);
  script_on(three[2])->EnemyDied();
  EXPECT_EQ(stored(keys::LevelNumber), 1);
  EXPECT_EQ(stored(keys::LevelRestart), 1);
  EXPECT_EQ(events("Level_7_completed"), 1);
  EXPECT_FALSE(lm.isLevelStarted);
  EXPECT_EQ(highlights.count(), lit - 3);

  // The two plays end at 5.9 s and 6.1 s, either side of the 6 s payment. The first also lies past
  // the 5.2 s at which a body is hidden and taken from its parent.
  play(5.9);
  EXPECT_EQ(this->coins(), coins);
  EXPECT_FALSE(three[0]->active_self()) << "hidden 5.2 s after its death";
  EXPECT_EQ(three[0]->parent(), nullptr);
  play(0.2);
  EXPECT_EQ(this->coins(), coins + 50);
  EXPECT_TRUE(lm.LevelCompletePanel.get()->active_self());
}

TEST_F(EnemyDeaths, ADeadEnemyCountsOnceAndCannotRaiseTheLevelTwice) {
  LevelManager& lm = start(0, 0);
  LevelManager::LevelNumber = 0;
  lm.InitiateLevel();
  std::vector<GameObject*> three;
  for (auto& h : lm.currentLevelEnemies) three.push_back(h.get());
  for (GameObject* g : three) script_on(g)->EnemyDied();
  ASSERT_EQ(stored(keys::LevelNumber), 1);
  // All three are still dead here, so a repeated report that got through would meet the all-dead
  // rule again and store level 2 instead of 1.
  script_on(three[2])->EnemyDied();                  // its death event again
  script_on(three[2])->on_trigger_enter(*ground());  // and its fall
  EXPECT_EQ(stored(keys::LevelNumber), 1);
  EXPECT_EQ(stored(keys::LevelRestart), 1);
  EXPECT_EQ(events("Level_7_completed"), 1);

  // On a counted level one enemy's death and fall are one kill.
  LevelManager& again = start(7, 3);
  EnemyScript* a = bandit();
  a->EnemyDied();
  a->EnemyDied();
  a->on_trigger_enter(*ground());
  // Level 7 is won at two kills and then resets its count, so counting this enemy twice would
  // leave 0 here and not 1.
  EXPECT_EQ(again.enemyCount, 1);
}

// The payment is 50 times the level and the number in the event is the level plus 5. On level 14,
// for example, two kills change nothing; the third pays 700, stores 15 and logs
// Level_19_completed.
TEST_F(EnemyDeaths, CountedLevelsPayRaiseAndLogAtTheirKillNumber) {
  struct Case {
    int level, kills, paid;
    const char* event;
    bool ad, shop;
  };
  const Case cases[] = {
      {10, 2, 500, "Level_15_completed", true, true},
      {11, 5, 550, "Level_16_completed", true, false},
      {13, 1, 650, "Level_18_completed", false, false},
      {14, 3, 700, "Level_19_completed", true, false},
      {15, 3, 750, "Level_20_completed", true, false},
      {16, 2, 800, "Level_21_completed", true, false},
  };
  start(10, 3);
  add_ads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelManager& lm = start(c.level, 3);
    play(1.5);  // the ad service loads its next interstitial
    // Coins and ads run on from case to case, so each case measures from its own start. The event
    // names differ between cases, so their count can be compared with 1 directly.
    int coins = this->coins(), ads = interstitials();
    // The loop stops one kill short of the win; for level 13 it does not run at all, as its single
    // kill is the winning one.
    for (int k = 1; k < c.kills; ++k) bandit()->EnemyDied();
    EXPECT_EQ(this->coins(), coins);
    EXPECT_EQ(stored(keys::LevelNumber), c.level);
    bandit()->EnemyDied();
    EXPECT_EQ(this->coins(), coins + c.paid);
    EXPECT_EQ(stored(keys::LevelNumber), c.level + 1);
    EXPECT_EQ(events(c.event), 1);
    EXPECT_EQ(lm.enemyCount, 0);
    EXPECT_TRUE(lm.LevelCompletePanel.get()->active_self());
    EXPECT_EQ(lm.ShopPanel.get()->active_self(), c.shop);
    EXPECT_EQ(interstitials(), ads + (c.ad ? 1 : 0));
    // The ad has to be closed before the next case starts. The call is made for level 13 too,
    // which shows none.
    e->system<AdNetwork>()->finish_overlay(true);
    play(0.1);
  }
}

// Kills do not raise the level here: the fourth resets the count while the static number stays 6,
// so the fifth reads 1 and not 5.
TEST_F(EnemyDeaths, LevelSixStartsItsCutsceneAtTheFourthKillAndCountsAnewAfter) {
  LevelManager& lm = start(6, 3);
  for (int k = 0; k < 3; ++k) bandit()->EnemyDied();
  EXPECT_EQ(lm.enemyCount, 3);
  EXPECT_FALSE(lm.is_call_pending("cutscenedelay"));
  bandit()->EnemyDied();
  EXPECT_EQ(lm.enemyCount, 0);
  EXPECT_EQ(LevelManager::LevelNumber, 6);
  bandit()->EnemyDied();
  EXPECT_EQ(lm.enemyCount, 1) << "the fifth kill starts a fresh count";
}

TEST_F(EnemyDeaths, AGroundContactAloneWinsLevelSevensTwoKills) {
  LevelManager& lm = start(7, 3);
  EnemyScript* faller = bandit();
  faller->on_trigger_enter(*ground());
  EXPECT_TRUE(faller->has_died());
  EXPECT_EQ(lm.enemyCount, 0) << "the rule was met and the count reset";
  EXPECT_FALSE(faller->collider.get()->enabled());

  // One kill short, a fall jumps past the number: the level is still won.
  bandit()->EnemyDied();
  EXPECT_EQ(lm.enemyCount, 1);
  // A fall counts for more than one kill, so from 1 the count passes 2 without ever equalling it.
  // The win rule therefore has to accept a count above its number.
  bandit()->on_trigger_enter(*ground());
  EXPECT_EQ(lm.enemyCount, 0);

  // Anything else touching the enemy is no fall.
  GameObject* rock = e->create_object("Rock");
  EnemyScript* standing = bandit();
  // The rock differs from the ground patch only in its tag, which shows that the tag decides and
  // not the collider.
  standing->on_trigger_enter(*rock->add_component<BoxCollider>());
  EXPECT_FALSE(standing->has_died());
}

// The pattern of the counted levels holds here too: 9 times 50 is 450, and 9 plus 5 gives event
// 14.
TEST_F(EnemyDeaths, LevelNineWinsAtItsSecondKill) {
  LevelManager& lm = start(9, 3);
  int coins = this->coins();
  bandit()->EnemyDied();
  bandit()->EnemyDied();
  EXPECT_EQ(this->coins(), coins + 450);
  EXPECT_EQ(stored(keys::LevelNumber), 10);
  EXPECT_EQ(events("Level_14_completed"), 1);
  EXPECT_TRUE(lm.LevelCompletePanel.get()->active_self());
}

TEST_F(EnemyDeaths, MissionIndexThreeIsWonByItsThirdKill) {
  // The save is written before the scene loads, so the mission scene sets itself up for index 3.
  e->store().set_int(keys::Leveldata, 1);
  e->store().set_int(keys::CompletedLevelIndex, 3);
  e->load_scene_now(2);
  e->step(1.0f / 60);
  ASSERT_EQ(stored(keys::Mode1), 0);
  LevelHandler* handler = LevelHandler::Instance.get();
  LevelManagerMode2* base = LevelManagerMode2::Instance.get();
  ASSERT_TRUE(handler && base);
  GameObject* complete = handler->levelCompletePanel.get();
  GameObject* rate = base->RateusPanel.get();
  ASSERT_TRUE(complete && rate);
  int coins = this->coins();
  bandit()->EnemyDied();
  bandit()->EnemyDied();
  EXPECT_EQ(handler->level4enemiesKilled, 2);
  EXPECT_EQ(stored(keys::CompletedLevelIndex), 3);
  bandit()->EnemyDied();
  EXPECT_EQ(handler->level4enemiesKilled, 0);
  // The 3 in the sum is the mission index, not the number of kills: the win pays 3 * 50 + 50 = 200
  // at once. The first two kills pay nothing, as the unchanged coins after the failed save below
  // confirm.
  EXPECT_EQ(this->coins(), coins + 3 * 50 + 50);
  EXPECT_EQ(stored(keys::CompletedLevelIndex), 4);
  EXPECT_EQ(stored(keys::SavedLevelNumber), 4);
  EXPECT_EQ(base->LevelCounter, 4);
  EXPECT_EQ(events("Level_4_completed"), 1);
  EXPECT_TRUE(complete->active_self());
  EXPECT_TRUE(rate->active_self());
  EXPECT_EQ(base->LevelNumberCounter.get()->utf8(), "7");

  // A save that fails inside the win keeps neither the pay nor the next index.
  e->store().set_int(keys::CompletedLevelIndex, 3);
  coins = this->coins();
  bandit()->EnemyDied();
  bandit()->EnemyDied();
  // The fault is armed after two good kills, so it strikes only the writes of the winning one. It
  // is cleared straight afterwards because the next steps use the same store.
  e->store().inject_fault(1);
  bandit()->EnemyDied();
  e->store().inject_fault(0);
  EXPECT_EQ(this->coins(), coins);
  EXPECT_EQ(stored(keys::CompletedLevelIndex), 3);

  // Other mission levels count nothing.
  e->store().set_int(keys::CompletedLevelIndex, 2);
  bandit()->EnemyDied();
  EXPECT_EQ(handler->level4enemiesKilled, 0);
  EXPECT_EQ(stored(keys::CompletedLevelIndex), 2);
}

TEST_F(EnemyDeaths, TheStoryEnemyTemplatesDieThroughTheirHealth) {
  LevelManager& lm = start(7, 3);
  for (const char* path : {"templates/story_enemy_1.json", "templates/story_enemy_2.json"}) {
    SCOPED_TRACE(path);
    GameObject* g = e->instantiate(*e->content().load<Template>(path));
    EnemyScript* s = g->get_component<EnemyScript>();
    ASSERT_TRUE(s);
    // The template has to point the script at the object's own collider, since that is the one a
    // death switches off.
    ASSERT_EQ(s->collider.get(), g->get_component<Collider>());
    // The kill goes through the health component and never calls EnemyDied directly, so it also
    // proves that the template links the two.
    g->get_component<CharacterHealth>()->Kill();
    EXPECT_TRUE(s->has_died());
    EXPECT_FALSE(s->collider.get()->enabled());
  }
  EXPECT_EQ(lm.enemyCount, 0) << "two kills won level 7 and the count started anew";
}

}  // namespace
}  // namespace prairie
