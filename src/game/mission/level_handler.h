#pragma once
// The mission scene's level handler: builds the mission level stored under
// "CompletedLevelIndex", runs its countdown, decides the generic completion and failure, and
// moves on to the next scene. The mission game base (level_manager_mode2.h) owns the player,
// HUD and reward; the hostage, bomb and enemy paths end a level through this handler's panels.
#include <vector>

#include "game/common/kill_rules.h"
#include "game/mission/level_scriptable_object.h"
#include "platform/core/behaviour.h"
#include "platform/media/cutscene.h"
#include "platform/media/ui.h"
#include "platform/packages/minimap.h"

namespace prairie {

class LevelHandler : public Behaviour {
 public:
  static Handle<LevelHandler> Instance;
  std::vector<LevelScriptableObject> levels;
  std::vector<Handle<GameObject>> Destinations;
  std::vector<Handle<GameObject>> LevelObjects;
  int currentLevelIndex = 0;
  Handle<GameObject> enemyParent;
  Handle<GameObject> levelFailedPanel;
  Handle<GameObject> levelCompletePanel;
  LevelScriptableObject* currentLevel = nullptr;  // an entry of `levels`, or none
  bool levelCompleted = false;
  int totalEnemies = 0;
  int level4enemies = 0;
  int level4enemiesKilled = 0;
  Handle<GameObject> buggyPrefab;
  Handle<GameObject> buggySpawnPoint;
  Handle<Text> levelTimerText;
  Handle<GameObject> Timer;
  std::vector<Handle<GameObject>> CurrentLevelZones;
  Handle<CutscenePlayer> level2Cutscene;
  Handle<RouteGuide> someMinimapRoutes;
  Handle<GameObject> gpsStartPoint;
  Handle<GameObject> ObjectivePanel;
  std::vector<Text16> Objectives;
  Handle<Text> ObjectiveText;
  bool iscomplete = false;

  static void bind(ClassBuilder<LevelHandler>& b);
  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;

  void LoadLevel(int index);
  void SpawnEnemies();
  void SetupObjectives();
  void CompleteObjective(std::string type);
  void CheckLevelComplete();
  void CompleteLevel();
  void FailLevel();
  void LoadNextLevel();
  void OnSkipCurrentLevel();
  void ClearCurrentLevel();
  void ResetLevelState();
  void SetRoute() {}

  float timer_left() const { return timer; }
  bool timer_running() const { return timerRunning; }

 private:
  void UpdateTimerDisplay();
  void PlayLevel2Cutscene();
  void set_rain(bool on);

  float timer = 0;
  bool timerRunning = false;
  int enemiesKilled = 0;
  Handle<GameObject> spawnedBuggy;
  bool duplicate_ = false;

  // The mission's kill rule: mission index 3 is won by its third kill.
  class Kills : public KillRule {
   public:
    explicit Kills(LevelHandler& handler) : handler_(handler) {}
    bool enemy_died(RuledEnemy& enemy) override;

   private:
    LevelHandler& handler_;
  };
  Kills kills_{*this};
};

// A route zone: the zones of a level appear one at a time in list order; entering one shows
// the next, and entering the last runs the level handler's completion test.
class ZoneController : public Behaviour {
 public:
  int zoneIndex = 0;
  static void bind(ClassBuilder<ZoneController>& b);
  void on_trigger_enter(Collider& other) override;

 private:
  bool triggered = false;
};

}  // namespace prairie
