#pragma once
// The barrel puzzle of the mission levels: safe barrels count hits towards opening a gate and
// showing the buggy's parking zone (at mission index 4, towards winning the level); an
// explosive barrel blows up, takes the player out and fails the level.
#include <string>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/audio.h"

namespace prairie {

class BarrelPuzzleController : public Behaviour {
 public:
  static constexpr int kWinningMissionIndex = 4;
  static constexpr float kCompleteDelay = 0.75f;

  static Handle<BarrelPuzzleController> Instance;
  int totalSafeBarrels = 2;
  Handle<GameObject> gateToOpen;
  Handle<GameObject> buggyDestinationZone;
  std::string parkObjectiveText = "🚗 Park the buggy to the destination.";  // not read

  static void bind(ClassBuilder<BarrelPuzzleController>& b);
  void awake() override;

  void RegisterSafeHit();
  void ResetPuzzle();
  void LevelCompleteBarrels();

  int safe_hits() const { return safeBarrelsHit; }

 private:
  int safeBarrelsHit = 0;
};

class BarrelTarget : public Behaviour {
 public:
  static constexpr float kFailDelay = 2;

  bool isExplosive = false;
  Template* blastEffectPrefab = nullptr;
  AudioClip* explosionSound = nullptr;

  static void bind(ClassBuilder<BarrelTarget>& b);
  void on_collision_enter(const Collision& hit) override;
  Task Explode();

  bool fired() const { return alreadyTriggered; }

 private:
  bool alreadyTriggered = false;
};

// The buggy's parking zone: the parked buggy entering it runs the mission's completion test.
class BuggyDestinationZone : public Behaviour {
 public:
  static void bind(ClassBuilder<BuggyDestinationZone>& b);
  void on_trigger_enter(Collider& other) override;

 private:
  bool triggered = false;
};

// The buggy mission's finish line; it fires once, for any collider.
class CompleteTrigger : public Behaviour {
 public:
  static void bind(ClassBuilder<CompleteTrigger>& b);
  void on_trigger_enter(Collider& other) override;
};

}  // namespace prairie
