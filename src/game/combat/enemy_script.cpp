#include "game/combat/enemy_script.h"

#include "platform/core/engine.h"

namespace prairie {

void EnemyScript::bind(ClassBuilder<EnemyScript>& b) {
  b.field("collider", &EnemyScript::collider)
      .op("EnemyDied", &EnemyScript::EnemyDied)
      .op("LevelDialogues", &EnemyScript::LevelDialogues)
      .op("Level1Completed", &EnemyScript::Level1Completed)
      .op("loadingscreen", &EnemyScript::loadingscreen)
      .op("ShowCutScene", &EnemyScript::ShowCutScene)
      .op("showLevel3StartMsg", &EnemyScript::showLevel3StartMsg)
      .op("DissappearEnemies", &EnemyScript::DisappearEnemies)
      .op("delaydestory", &EnemyScript::delaydestroy);
}
PRAIRIE_TYPE(EnemyScript)

void EnemyScript::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Ground")) return;
  if (died_) return;  // a body that is already down counts no more
  kill_rules::enemy_fell(*this);
  EnemyDied();
}

void EnemyScript::EnemyDied() {
  // One death per enemy: a death followed by its fall, or a death event raised twice, would
  // count the same enemy again and could win a level (or raise it twice) with enemies left.
  if (died_) return;
  died_ = true;
  if (Collider* c = collider.get()) c->set_enabled(false);
  engine().device().vibrate();
  call_later(&EnemyScript::DisappearEnemies, kHideAfter);
  ruled_by_ = kill_rules::enemy_died(*this);
}

void EnemyScript::step_later(EnemyStep step, float seconds) {
  switch (step) {
    case EnemyStep::RuleMet:
      call_later(&EnemyScript::LevelDialogues, seconds);
      return;
    case EnemyStep::Level1Completed:
      call_later(&EnemyScript::Level1Completed, seconds);
      return;
    case EnemyStep::LoadingScreenOver:
      call_later(&EnemyScript::loadingscreen, seconds);
      return;
    case EnemyStep::ShowCutScene:
      call_later(&EnemyScript::ShowCutScene, seconds);
      return;
    case EnemyStep::ShowLevel3StartMsg:
      call_later(&EnemyScript::showLevel3StartMsg, seconds);
      return;
  }
}

void EnemyScript::run_step(EnemyStep step) {
  if (KillRule* rule = kill_rule(ruled_by_)) rule->enemy_step(*this, step);
}

void EnemyScript::LevelDialogues() {
  // Called directly (not after a death), it is the step of the mode being played.
  if (!died_) {
    if (KillRule* rule = kill_rules::in_force()) rule->enemy_step(*this, EnemyStep::RuleMet);
    return;
  }
  run_step(EnemyStep::RuleMet);
}

void EnemyScript::Level1Completed() {
  run_step(EnemyStep::Level1Completed);
}

void EnemyScript::loadingscreen() {
  run_step(EnemyStep::LoadingScreenOver);
}

void EnemyScript::ShowCutScene() {
  run_step(EnemyStep::ShowCutScene);
}

void EnemyScript::showLevel3StartMsg() {
  run_step(EnemyStep::ShowLevel3StartMsg);
}

void EnemyScript::DisappearEnemies() {
  GameObject& me = game_object();
  me.set_parent(nullptr);
  me.set_active(false);
}

void EnemyScript::delaydestroy() {
  engine().destroy(&game_object());
}

}  // namespace prairie
