#pragma once
// The mission scene's game base: the player, camera, horse, HUD canvases and touch buttons, the
// coin totals and level number, the level reward, and the pause, restart, home, rate-us, reward
// and skip buttons. Also the coin pickup that opens the reward panel.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/scene_event.h"
#include "platform/media/ui.h"
#include "platform/packages/minimap.h"

namespace prairie {

class LevelManagerMode2 : public Behaviour {
 public:
  static Handle<LevelManagerMode2> Instance;
  Handle<GameObject> Player, Camera, brownhorse, mobilemount, mobileInputs, mobiledismount,
      firebutton, kickpunchbtn, horsecalled, HorseSprintBtn;
  Handle<Text> levelrewardText, TotalrewardText, TotalGameCoins, TotalGameCoinsFailed;
  Handle<GameObject> playerjump, playersprint, Horsejump, Horsesprint, MountPoint;
  Handle<GameObject> canvas1, canvas2, pausePanel, RateusPanel, RewardPanel, ShopPanel;
  std::vector<Handle<GameObject>> RewardPanels1, RewardPanels2, RewardPanels3;
  Handle<MinimapHighlighter> LevelEnemyRenderer;
  Handle<RouteGuide> someMinimapRoutes;
  Handle<GameObject> LevelEnemyParent;
  int LevelCounter = 0;
  Handle<Text> LevelNumberCounter, LevelNumberText;
  SceneEvent weaponaimevent, weaponHolster, Dismount;

  static void bind(ClassBuilder<LevelManagerMode2>& b);
  void awake() override;
  void start() override;

  void playerOnoff(bool value);
  void LevelReward();
  void RewardOnAd();
  void DismountPlayer();
  void UnequipWeapons();
  void ToggleRacingLevelButtons(bool enableHorseControls);
  void ActivateHorseSprintButton();
  void GameEnd();
  void Resume();
  void Restart();
  void Home();
  void SetRoute();
  void HighlightMinimapTarget(Handle<MinimapItem> item);
  void OpenPausePanel();
  void OnRateUs();
  void RateLater();
  void DoubleReward();
  void RewardCross();
  void OnSkipLevel();
  void OnEnableRewardPanel() {}

  // Writes the level number on the level-complete panel.
  void show_counter(int number);

 private:
  void RemoveHighlights();
  std::vector<Handle<MinimapItem>> currentlyHighlightedItems;
};

// A coin pickup: the player riding through it opens the reward panel, whose button offers
// coins for a rewarded ad.
class CoinsReward : public Behaviour {
 public:
  static void bind(ClassBuilder<CoinsReward>& b);
  void on_trigger_enter(Collider& other) override;
};

}  // namespace prairie
