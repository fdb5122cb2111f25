// Paying won story levels, the level-complete, reward, pause and failure panels, and the ways
// out of the story scene.
#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/outside_links.h"
#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/common/scene_map.h"
#include "game/services/ads_controller.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

namespace {
void show_number(const Handle<Text>& label, int64_t n) {
  if (Text* t = label.get()) t->set_text(Text16::from_utf8(std::to_string(n)));
}
}  // namespace

// The amount comes from the level stored at the moment of the call, so pay_won_level calls this
// before it raises the level: with level 11 stored, 11 * 50 = 550 is handed to pay_level_reward.
// The reward label shows what that call returned, not the product.
void LevelManager::LevelReward() {
  int32_t reward = pay_level_reward(stored_level() * 50);
  // Read after the pay call, so both total labels show the wallet as that call left it.
  int32_t coins = coin_balance();
  show_number(levelrewardText, reward);
  show_number(TotalrewardText, coins);
  show_number(TotalGameCoins, coins);
}

void LevelManager::CompleteLevel() {
  ProgressStore& store = progress();
  int level = stored_level();
  // Replaying an earlier level must not lock later ones again: with 7 unlocked, finishing level 3
  // writes nothing, while finishing 7 stores 8. A missing key counts as 1.
  if (level >= store.get_int(keys::UnlockedLevel, 1)) store.set_int(keys::UnlockedLevel, level + 1);
  store.flush();
}

void LevelManager::LevelCompleteOkBtn() {
  engine().load_scene(progress().get_int(keys::switchscene) == 1 ? scenes::Mission : scenes::Story);
}

void LevelManager::DoubleReward() {
  AdsController* ads = AdsController::Instance();
  // With no controller or no ad ready the button does nothing; no coins are added here.
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::Freecoins);
}

void LevelManager::RewardOnAd() {
  int32_t coins = add_to_coins(100);
  show_number(TotalGameCoins, coins);
}

void LevelManager::RewardCross() {
  engine().set_time_scale(1);
  set_active(RewardPanel, false);
}

void LevelManager::Skiplevel() {
  AdsController* ads = AdsController::Instance();
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::SkipLevel);
}

void LevelManager::Paused() {
  // The freeze is set on the engine, not on the scene, so Resume, Restart, Home and restartlevel
  // each put the scale back to 1.
  engine().set_time_scale(0);
  set_active(pausePanel, true);
  interstitial_if_available();
}

void LevelManager::Resume() {
  set_active(pausePanel, false);
  engine().set_time_scale(1);
}

void LevelManager::GameEnd() {
  set_active(lvlFailPanel, true);
  engine().set_time_scale(0);
  interstitial_if_available();
}

void LevelManager::Restart() {
  // The skip flags and the started flag are cleared before the story scene is loaded again, so no
  // level counts as running meanwhile.
  iskip1 = iskip4 = iskip3 = false;
  isLevelStarted = false;
  for (const Handle<GameObject>* g :
       {&canvas1, &canvas2, &Player, &Camera, &brownhorse, &mobileInputs})
    set_active(*g, true);
  engine().set_time_scale(1);
  RemovePreviousMinimapHighlights();
  interstitial_if_available();
  debug_log("switchscene....." + std::to_string(progress().get_int(keys::switchscene)));
  engine().load_scene(scenes::Story);
}

void LevelManager::Home() {
  engine().set_time_scale(1);
  engine().load_scene(scenes::Menu);
  interstitial_if_available();
}

void LevelManager::restartlevel() {
  // Saved before the scene change, so the level number is in the store when the next scene loads.
  progress().set_int(keys::LevelNumber, stored_level());
  engine().load_scene(scenes::Bottle);
  engine().set_time_scale(1);
  interstitial_if_available();
}

void LevelManager::respawn() {
  engine().load_scene(scenes::Mission);
}

void LevelManager::levle12completedokbtn() {
  engine().load_scene(scenes::Mission);
}

void LevelManager::level8completedokbtn() {
  set_active(RateUsPanel, true);
}

void LevelManager::rateusbtn() {
  engine().device().open_url(engine().settings().get_string(links::kStorePageUrlSetting));
  ProgressStore& store = progress();
  store.set_int(keys::Mode1, 0);
  store.set_int(keys::CompletedLevelIndex, 0);
  store.set_int(keys::Setprofile, 0);
  // Empties the whole store, the three keys above included; the flush comes before Boot is loaded,
  // so the game starts over from the emptied progress.
  store.delete_all();
  store.flush();
  engine().load_scene(scenes::Boot);
}

}  // namespace prairie
