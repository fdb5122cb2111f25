#pragma once
// A story enemy: its death applies the kill rule of the current story level (all spawned
// enemies down, or a fixed number of kills), and in mission mode counts the kills of the
// fourth mission.
#include "platform/core/behaviour.h"
#include "platform/world/collider.h"

namespace prairie {

class LevelManager;

class EnemyScript : public Behaviour {
 public:
  Handle<Collider> collider;

  static constexpr float kHideAfter = 5.2f;

  static void bind(ClassBuilder<EnemyScript>& b);
  void EnemyDied();
  void LevelDialogues();
  void on_trigger_enter(Collider& other) override;

  bool has_died() const { return died_; }

 private:
  void Level1Completed();
  void loadingscreen();
  void ShowCutScene();
  void showLevel3StartMsg();
  void DissappearEnemies();
  void delaydestory();

  void story_rule(LevelManager& lm);
  void all_dead_rule(LevelManager& lm);
  void mission_rule();
  // Raises the kill count; true when it has just reached `needed` (the count starts anew).
  static bool counted_kill(LevelManager& lm, int needed);

  bool died_ = false;
};

}  // namespace prairie
