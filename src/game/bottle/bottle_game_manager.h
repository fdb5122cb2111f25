#pragma once
// The bottle challenge: the count of broken bottles that wins the level (a 2 s pause, 100
// coins, one more completed level, the win panel with an interstitial, the analytics event),
// the win panel's buttons, and a lighter target counter with its targets.
#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class BottleGameManager : public Behaviour {
 public:
  int totalBottles = 4;
  Handle<GameObject> winPanel;
  Handle<Text> levelrewardText;
  Handle<Text> TotalGameCoins;
  Handle<Text> LevelNumber;
  Handle<Text> TotalCurrency;

  static Handle<BottleGameManager> Instance;
  static constexpr float kWinDelay = 2;
  static constexpr int kReward = 100;

  static void bind(ClassBuilder<BottleGameManager>& b);
  void awake() override;
  void start() override;

  void BottleBroken();
  void LevelReward();
  void RestartLevel();
  void NextLevel();
  void OnHome();
  int broken_count() const { return brokenCount; }

 private:
  Task Win();
  int brokenCount = 0;
};

class BottleChallengeManager : public Behaviour {
 public:
  int totalBottles = 5;
  Handle<Text> challengeText;
  Handle<GameObject> challengeCompleteUI;

  static Handle<BottleChallengeManager> Instance;

  static void bind(ClassBuilder<BottleChallengeManager>& b);
  void awake() override;
  void BottleDestroyed();

 private:
  int destroyedBottles = 0;
};

// A target of the counter variant. Touching its collider is the hit that shoots it.
class BottleTarget : public Behaviour {
 public:
  Template* breakEffect = nullptr;

  static void bind(ClassBuilder<BottleTarget>& b);
  void on_pointer_down() override { OnShot(); }
  void OnShot();

 private:
  bool isHit = false;
};

}  // namespace prairie
