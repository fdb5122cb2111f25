#pragma once
// The cutscene-led level starter of the level-selection scene: for the stored "LevelNumber" it
// shows that level's zone, plays its intro cutscene with the player, camera and HUD hidden,
// then opens the level's enemy zone. Completing shows the loading screen, the level's complete
// panel and moves "LevelNumber" on.
#include <vector>

#include "platform/core/behaviour.h"

namespace prairie {

// One level of the flow, written in the scene that holds the manager.
struct LevelFlowConfig {
  int levelNumber = 0;
  Handle<GameObject> cutsceneObject;  // a cutscene player sits on it or below it
  float cutsceneDelay = 2;
  bool hasCustomEndLogic = false;
  Handle<GameObject> levelZone;
  Handle<GameObject> enemyZone;

  static void bind(ClassBuilder<LevelFlowConfig>& b);
};

class GameFlowManager : public Behaviour {
 public:
  static constexpr float kLoadingSeconds = 3;

  std::vector<LevelFlowConfig> levelConfigs;
  Handle<GameObject> player, mainCamera, canvas2, loadingScreen;
  std::vector<Handle<GameObject>> levelCompletePanels;  // by level number
  std::vector<Handle<GameObject>> allLevelZones;

  static void bind(ClassBuilder<GameFlowManager>& b);
  void start() override;

  void InitializeLevel();
  void CompleteCurrentLevel();
  Task IntroSequence();
  Task CompleteSequence();

  // The entry of levelConfigs being played, or none when no entry serves the stored level.
  const LevelFlowConfig* current_level() const;

 private:
  void RunCustomStartLogic(int levelNumber);
  void show_play(bool on);

  int currentLevel = -1;  // index into levelConfigs
};

}  // namespace prairie
