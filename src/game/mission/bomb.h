#pragma once
// Bomb defusing: reaching the bomb (on foot or on the horse) makes it safe two seconds later,
// wins the bomb mission and opens the hostages' trigger beside it. A hold button offers a
// second way to defuse; a scene-wide tracker counts defused bombs; the level-3 controller
// releases the hostages and arms the bomb once the enemies are down.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/media/audio.h"
#include "platform/media/ui.h"

namespace prairie {

class Bomb : public Behaviour {
 public:
  Handle<GameObject> defuseUI, ProgressBar, HostageTrigger, BombTrigger, BombObject;
  Handle<GameObject> Hostage1, Hostage2, Hostage3;
  Template* blastEffectPrefab = nullptr;
  AudioClip* explosionSound = nullptr;

  static void bind(ClassBuilder<Bomb>& b);
  void start() override;
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
  void OnBombDefuse();
  void ReleaseHostage();
  void DefuseSuccess();

  static constexpr float kDefuseDelay = 0.2f;
  static constexpr float kReleaseDelay = 2.0f;

 private:
  bool defused = false;
};

class BombTracker : public Behaviour {
 public:
  static Handle<BombTracker> Instance;
  int totalBombs = 1;
  int defusedCount = 0;

  static void bind(ClassBuilder<BombTracker>& b);
  void awake() override;
  void BombDefused() { defusedCount += 1; }
  bool AllBombsDefused() const { return defusedCount >= totalBombs; }
  void CheckIfLevelComplete();
  void Reset();
};

class HoldDefuseButton : public Behaviour {
 public:
  Handle<GameObject> ProgressBar, BombInfoPanel;
  Handle<Text> progressText;
  float holdTime = 2;
  // Frame times summed in floats fall a hair short of a whole hold (120 frames of 1/60 s make
  // 1.99999 s), so a hold that lasted holdTime to within this counts as complete.
  static constexpr float kHoldSlack = 1e-4f;

  static void bind(ClassBuilder<HoldDefuseButton>& b);
  void on_ui_pointer_down() override;
  void on_ui_pointer_up() override;
  void update() override;
  void SetCurrentBomb(Handle<Bomb> bomb);
  void ResetButton();

 private:
  void Defuse();
  float currentHold = 0;
  bool isHolding = false;
  Handle<Bomb> currentBomb;
};

class Level3Controller : public Behaviour {
 public:
  static Handle<Level3Controller> Instance;
  std::vector<Handle<GameObject>> hostages;
  Handle<GameObject> bombObject;

  static void bind(ClassBuilder<Level3Controller>& b);
  void awake() override;
  void OnAllEnemiesKilled();
};

}  // namespace prairie
