#pragma once
// An enemy character's death: it drops its collider, vibrates the device, hides 5.2 s later,
// and reports the death to the kill rule of the mode being played (game/common/kill_rules.h),
// which decides what the death wins. Story and mission bandits carry it alike.
#include "game/common/kill_rules.h"
#include "platform/core/behaviour.h"
#include "platform/world/collider.h"

namespace prairie {

class EnemyScript : public Behaviour, public RuledEnemy {
 public:
  Handle<Collider> collider;

  static constexpr float kHideAfter = 5.2f;

  static void bind(ClassBuilder<EnemyScript>& b);
  void EnemyDied();
  void LevelDialogues();
  void on_trigger_enter(Collider& other) override;

  bool has_died() const { return died_; }

  GameObject& body() override { return game_object(); }
  void step_later(EnemyStep step, float seconds) override;

 private:
  // The rule's later steps, under the names the enemy's binding keeps.
  void Level1Completed();
  void loadingscreen();
  void ShowCutScene();
  void showLevel3StartMsg();
  void DisappearEnemies();
  void delaydestroy();
  void run_step(EnemyStep step);

  bool died_ = false;
  KillRuleOwner ruled_by_ = KillRuleOwner::Story;
};

}  // namespace prairie
