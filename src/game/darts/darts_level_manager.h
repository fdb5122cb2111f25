#pragma once
// The darts scene's level manager: shows the sub-level stored under "LevelNumber", places the
// player and horse there, routes and highlights its destination and enemies on the minimap,
// and pays the darts reward. Its buttons go on to the story, home, or restart the scene.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/media/ui.h"
#include "platform/packages/minimap.h"

namespace prairie {

class DartChecker;

// The enemies of one sub-level.
struct DartsLevelEnemies {
  std::vector<Handle<GameObject>> enemies;
  static void bind(ClassBuilder<DartsLevelEnemies>& b);
};

class DartsLevelManager : public Behaviour {
 public:
  static constexpr float kReachDistance = 3.0f;
  static constexpr int kReward = 100;
  static constexpr int kShownLevelNumber = 8;

  static Handle<DartsLevelManager> Instance;
  Handle<GameObject> nextButton, restartButton;
  Handle<GameObject> levelCompletePanel;
  std::vector<Handle<GameObject>> levels;
  Handle<GameObject> player, horse;
  std::vector<Handle<GameObject>> playerSpawnPoints, horseSpawnPoints;
  std::vector<Handle<GameObject>> minimapDestinationPoints;  // entry i serves sub-level i + 1
  std::vector<DartsLevelEnemies> levelEnemies;
  std::vector<Handle<GameObject>> currentlyHighlightedItems;
  Handle<RouteGuide> minimapRoutes;
  Handle<MinimapHighlighter> minimapRenderer;
  Handle<DartChecker> dartChecker;
  int currentLevelIndex = 0;
  Handle<Text> levelrewardText, TotalGameCoins, LevelNumber;
  Handle<Image> fadePanel;  // not used
  float fadeDuration = 1;   // not used

  static void bind(ClassBuilder<DartsLevelManager>& b);
  void awake() override;
  void start() override;

  void ActivateLevel(int index);
  void CompleteLevel();
  void LevelReward();
  void OnNextButtonPressed();
  void CheckIfLevelCompleteByDestinationAndEnemies();
  void RestartLevel();
  void ResetProgress();
  void OnHome();

 private:
  void HandleLevelComplete();
  void RemoveHighlights();
  void set_buttons(bool on);
  void highlight(GameObject& go);
  GameObject* destination_of(int index) const;
};

}  // namespace prairie
