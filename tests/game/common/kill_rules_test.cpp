// The kill-rule slots: which mode's rule hears an enemy's death, the fall, the steps an enemy
// runs later for the rule that ruled on it, and a slot that lives only as long as its holder.
#include "game/common/kill_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/creature_fixture.h"
#include "game/combat/enemy_script.h"
#include "game/common/progress_keys.h"
#include "platform/test_support.h"

namespace prairie {
namespace {

// Runs real enemy scripts against two recording rules, one in the Story slot and one in the
// Mission slot, and compares the exact calls they receive. Both append name:event to one shared
// log, so a single vector shows who heard what and in which order. The stored mode picks the rule
// asked about a death, here 1 for story and 0 for mission, and a false answer from the mission
// rule passes the enemy to the story as a stray. A slot is tied to its holder component, so
// clearing it takes the same holder that set it.
struct LoggingRule : KillRule {
  std::string name;
  bool rules = true;  // what enemy_died answers
  std::vector<std::string>* log = nullptr;
  EnemyStep later = EnemyStep::Level1Completed;
  float later_after = -1;  // asks for a step when not negative
  void note(const std::string& what) { log->push_back(name + ":" + what); }
  void enemy_fell(RuledEnemy&) override { note("fell"); }
  bool enemy_died(RuledEnemy& enemy) override {
    note("died");
    // Asked for from inside the ruling itself, so the enemy can tie the step to this rule. The
    // default of -1 asks for nothing, while 0 would still ask.
    if (later_after >= 0) enemy.step_later(later, later_after);
    return rules;
  }
  void stray_enemy_died(RuledEnemy&) override { note("stray"); }
  void enemy_step(RuledEnemy&, EnemyStep step) override {
    note("step" + std::to_string(static_cast<int>(step)));
  }
};

class KillRules : public ::testing::Test {
 protected:
  testing::TempDataDir data;
  Engine e{data.options()};
  std::vector<std::string> log;
  LoggingRule story, mission;
  Behaviour* story_holder = nullptr;
  Behaviour* mission_holder = nullptr;

  void SetUp() override {
    story.name = "story";
    mission.name = "mission";
    // Must be set before any enemy event, because note() uses the pointer without a check.
    story.log = mission.log = &log;
    story_holder = e.create_object("Story")->add_component<testing::Quiet>();
    mission_holder = e.create_object("Mission")->add_component<testing::Quiet>();
    set_kill_rule(KillRuleOwner::Story, *story_holder, story);
    set_kill_rule(KillRuleOwner::Mission, *mission_holder, mission);
  }
  void TearDown() override {
    // Null when a test has destroyed the holder itself. The slots are reached through free
    // functions, not through this fixture, so they are emptied before the rules they point to go
    // away.
    if (story_holder) clear_kill_rule(KillRuleOwner::Story, *story_holder);
    clear_kill_rule(KillRuleOwner::Mission, *mission_holder);
  }
  EnemyScript* bandit() { return e.create_object("Bandit")->add_component<EnemyScript>(); }
  void mode(int m) { e.store().set_int(keys::Mode1, m); }
};

TEST_F(KillRules, TheModeBeingPlayedRulesAndTheMissionLeavesStraysToTheStory) {
  mode(1);
  bandit()->EnemyDied();
  EXPECT_EQ(log, (std::vector<std::string>{"story:died"}));

  log.clear();
  mode(0);
  bandit()->EnemyDied();
  EXPECT_EQ(log, (std::vector<std::string>{"mission:died"}));

  log.clear();
  // The mission rule is still asked first; only its refusal brings in the story, and then as a
  // stray rather than as a death to rule on.
  mission.rules = false;
  bandit()->EnemyDied();
  EXPECT_EQ(log, (std::vector<std::string>{"mission:died", "story:stray"}));

  log.clear();
  clear_kill_rule(KillRuleOwner::Mission, *mission_holder);
  bandit()->EnemyDied();
  EXPECT_EQ(log, (std::vector<std::string>{"story:stray"}));
  EXPECT_EQ(kill_rules::in_force(), nullptr) << "no mission controller in the scene";
}

TEST_F(KillRules, AFallIsHeardByEveryRuleBeforeTheDeath) {
  mode(1);
  GameObject* ground = e.create_object("Ground");
  ground->set_tag("Ground");
  auto* patch = ground->add_component<BoxCollider>();
  EnemyScript* faller = bandit();
  faller->on_trigger_enter(*patch);
  faller->on_trigger_enter(*patch);  // a body already down falls no more
  EXPECT_EQ(log, (std::vector<std::string>{"story:fell", "mission:fell", "story:died"}));
}

TEST_F(KillRules, AnEnemysLaterStepGoesBackToTheRuleThatRuled) {
  mode(0);
  mission.later = EnemyStep::ShowCutScene;
  mission.later_after = 1;
  EnemyScript* dead = bandit();
  dead->EnemyDied();
  mode(1);  // the mode changes before the step is due
  // 60 steps of 1/50 s make 1.2 s, enough to pass the 1 s delay.
  for (int i = 0; i < 60; ++i) e.step(1.0f / 50);
  EXPECT_FALSE(dead->is_call_pending("ShowCutScene"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "mission:died",
                     "mission:step" + std::to_string(static_cast<int>(EnemyStep::ShowCutScene))}));
}

TEST_F(KillRules, ASlotIsKeptByItsFirstLiveHolderAndGoesWithIt) {
  // Has no log, so it must never be sent an event; this test only compares addresses.
  LoggingRule other;
  Behaviour* second = e.create_object("SecondStory")->add_component<testing::Quiet>();
  set_kill_rule(KillRuleOwner::Story, *second, other);
  EXPECT_EQ(kill_rule(KillRuleOwner::Story), &story);
  clear_kill_rule(KillRuleOwner::Story, *second);  // not its slot
  EXPECT_EQ(kill_rule(KillRuleOwner::Story), &story);

  e.destroy(&story_holder->game_object());
  // Keeps TearDown from using the destroyed holder.
  story_holder = nullptr;
  EXPECT_EQ(kill_rule(KillRuleOwner::Story), nullptr) << "the holder is gone";
  // The same call that was refused above succeeds now that the slot is empty.
  set_kill_rule(KillRuleOwner::Story, *second, other);
  EXPECT_EQ(kill_rule(KillRuleOwner::Story), &other);
  clear_kill_rule(KillRuleOwner::Story, *second);
  EXPECT_EQ(kill_rule(KillRuleOwner::Story), nullptr);
}

}  // namespace
}  // namespace prairie
