#pragma once
// What a death in a fight means belongs to the mode being played, not to the one who dies.
// A mode's level controller sets its rule here while its instance lives; the enemies and the
// bear (combat) report their deaths here and know no mode.
//
// Which rule hears a death: while the story is played ("Mode1" 1) the story's rule; otherwise
// the mission's, and a death the mission's rule leaves (or, with no mission controller in the
// scene, every death) goes to the story's rule as a stray, which counts it only when it is one
// of the story's own spawned enemies.
#include "platform/core/behaviour.h"

namespace prairie {

// The steps an enemy runs after its death as its own delayed calls, so that they go on after
// it is hidden; each is bound on the enemy under the name in the comment, and what it does is
// the rule's.
enum class EnemyStep {
  RuleMet,             // LevelDialogues
  Level1Completed,     // Level1Completed
  LoadingScreenOver,   // loadingscreen
  ShowCutScene,        // ShowCutScene
  ShowLevel3StartMsg,  // showLevel3StartMsg
};

// A dead enemy as a rule sees it.
class RuledEnemy {
 public:
  virtual GameObject& body() = 0;
  // Runs `step` on the enemy after `seconds` of scaled game time.
  virtual void step_later(EnemyStep step, float seconds) = 0;

 protected:
  ~RuledEnemy() = default;
};

class KillRule {
 public:
  virtual ~KillRule() = default;
  // The enemy touched the ground just before its death; every rule in the scene hears it.
  virtual void enemy_fell(RuledEnemy&) {}
  // The enemy died while this rule's mode is played. False leaves it to the other rule as a
  // stray.
  virtual bool enemy_died(RuledEnemy& enemy) = 0;
  // An enemy died while another mode is played and that mode's rule left it.
  virtual void stray_enemy_died(RuledEnemy&) {}
  // A step the rule asked for with step_later.
  virtual void enemy_step(RuledEnemy&, EnemyStep) {}
  // A beast's death ends the level through the mode's loading screen, then pays it.
  virtual void show_loading_screen(bool) {}
  virtual void pay_level() {}
};

enum class KillRuleOwner { Story, Mission };

// Sets the rule of a mode while `holder` lives (a destroyed holder's rule is gone with it).
// The first live holder keeps the slot; clear_kill_rule frees it only for its holder.
void set_kill_rule(KillRuleOwner owner, Behaviour& holder, KillRule& rule);
void clear_kill_rule(KillRuleOwner owner, const Behaviour& holder);
KillRule* kill_rule(KillRuleOwner owner);

namespace kill_rules {
// The rule of the mode being played, when its controller is in the scene.
KillRule* in_force();
// Every rule in the scene hears of the fall.
void enemy_fell(RuledEnemy& enemy);
// The death goes to the rule of the mode being played (see above). Returns the owner of the
// rule that ruled on it, for the enemy's later steps.
KillRuleOwner enemy_died(RuledEnemy& enemy);
}  // namespace kill_rules

}  // namespace prairie
