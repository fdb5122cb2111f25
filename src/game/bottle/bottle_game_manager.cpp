/*
 * Two separate counters of broken bottles. BottleBreakerScript reports to BottleGameManager, which
 * at the full count starts Win: a pause, then the reward and progress saved in one transaction,
 * then the panel, the interstitial and the analytics event. BottleTarget reports to
 * BottleChallengeManager, which only updates a label and switches on a finish screen, with no
 * coins or progress. Both managers publish themselves through Instance in awake, and callers skip
 * the report when that handle is empty.
 */
#include "game/bottle/bottle_game_manager.h"

#include <string>

#include <fmt/format.h>

#include "game/common/analytics_events.h"
#include "game/common/coin_wallet.h"
#include "game/common/level_manager_with_fade.h"
#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "game/services/interstitial.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"

namespace prairie {

Handle<BottleGameManager> BottleGameManager::Instance;
Handle<BottleChallengeManager> BottleChallengeManager::Instance;

void BottleGameManager::bind(ClassBuilder<BottleGameManager>& b) {
  b.field("totalBottles", &BottleGameManager::totalBottles)
      .at_least(0)
      .field("brokenCount", &BottleGameManager::brokenCount)
      .field("winPanel", &BottleGameManager::winPanel)
      .field("levelrewardText", &BottleGameManager::levelrewardText)
      .field("TotalGameCoins", &BottleGameManager::TotalGameCoins)
      .field("LevelNumber", &BottleGameManager::LevelNumber)
      .field("TotalCurrency", &BottleGameManager::TotalCurrency)
      .static_field("Instance", &BottleGameManager::Instance)
      .op("BottleBroken", &BottleGameManager::BottleBroken)
      .op("LevelReward", &BottleGameManager::LevelReward)
      .op("RestartLevel", &BottleGameManager::RestartLevel)
      .op("NextLevel", &BottleGameManager::NextLevel)
      .op("OnHome", &BottleGameManager::OnHome)
      .sequence("Win", &BottleGameManager::Win);
}
PRAIRIE_TYPE(BottleGameManager)

void BottleGameManager::awake() {
  // If a second manager wakes, it takes over the handle and receives the reports from then on.
  Instance = Handle<BottleGameManager>(this);
  set_active(winPanel, false);
}

void BottleGameManager::start() {
  // Shows the balance held before this level's reward. LevelReward does not refresh this label; it
  // writes the new amount to TotalGameCoins.
  if (Text* t = TotalCurrency.get())
    t->set_text_utf8(std::to_string(progress().get_int(keys::Coins)));
}

void BottleGameManager::BottleBroken() {
  ++brokenCount;
  // With totalBottles at 4, the fourth report starts Win. Each bottle has to report just once,
  // which the broken flag in BottleBreakerScript takes care of. Without a winPanel no win is
  // started, so no reward is paid either.
  if (brokenCount >= totalBottles && winPanel) start_sequence(&BottleGameManager::Win);
}

Task BottleGameManager::Win() {
  co_await wait(kWinDelay);
  ProgressStore& store = progress();
  {
    // The inner braces end the transaction before the panel and the interstitial appear, so
    // neither runs while it is open.
    StoreTransaction txn(store);  // the reward and the next index land together
    LevelReward();
    // Moves the stored index on by one, from 4 to 5 for example, instead of writing a fixed level
    // number.
    store.set_int(keys::CompletedLevelIndex, store.get_int(keys::CompletedLevelIndex) + 1);
    keys::land_step(txn, "the bottle challenge's win");
  }
  set_active(winPanel, true);
  interstitial_if_available();
  Analytics::get().log_event(events::Level_5_completed);
}

void BottleGameManager::LevelReward() {
  // The coins are added first because the returned value fills the TotalGameCoins label. The
  // labels are optional, and the coins are paid even when none is set.
  int32_t coins = add_to_coins(kReward);
  if (Text* t = levelrewardText.get()) t->set_text_utf8(std::to_string(kReward));
  if (Text* t = TotalGameCoins.get()) t->set_text_utf8(std::to_string(coins));
  // A fixed text that matches the Level_5_completed event; it does not follow the stored level
  // index.
  if (Text* t = LevelNumber.get()) t->set_text_utf8("5");
}

void BottleGameManager::RestartLevel() {
  // Restarting goes through the fade manager, so without one the button does nothing. NextLevel
  // and OnHome load their scenes directly.
  if (LevelManagerWithFade* fade = LevelManagerWithFade::Instance.get()) fade->BottleRestart();
}

void BottleGameManager::NextLevel() {
  engine().load_scene(scenes::Story);
}

void BottleGameManager::OnHome() {
  engine().load_scene(scenes::Menu);
}

void BottleChallengeManager::bind(ClassBuilder<BottleChallengeManager>& b) {
  b.field("totalBottles", &BottleChallengeManager::totalBottles)
      .at_least(0)
      .field("destroyedBottles", &BottleChallengeManager::destroyedBottles)
      .field("challengeText", &BottleChallengeManager::challengeText)
      .field("challengeCompleteUI", &BottleChallengeManager::challengeCompleteUI)
      .static_field("Instance", &BottleChallengeManager::Instance)
      .op("BottleDestroyed", &BottleChallengeManager::BottleDestroyed);
}
PRAIRIE_TYPE(BottleChallengeManager)

void BottleChallengeManager::awake() {
  Instance = Handle<BottleChallengeManager>(this);
}

void BottleChallengeManager::BottleDestroyed() {
  ++destroyedBottles;
  // The count goes up even when no label is set. After the third of five bottles the label reads
  // "Bottles: 3/5".
  if (Text* t = challengeText.get())
    t->set_text_utf8(fmt::format("Bottles: {}/{}", destroyedBottles, totalBottles));
  if (destroyedBottles >= totalBottles) {
    debug_log("Challenge Complete!");
    set_active(challengeCompleteUI, true);
  }
}

void BottleTarget::bind(ClassBuilder<BottleTarget>& b) {
  b.field("breakEffect", &BottleTarget::breakEffect)
      .field("isHit", &BottleTarget::isHit)
      .op("OnShot", &BottleTarget::OnShot);
}
PRAIRIE_TYPE(BottleTarget)

void BottleTarget::OnShot() {
  if (isHit) return;
  // Set before the bottle is destroyed, so another touch that still reaches it is not counted
  // twice.
  isHit = true;
  GameObject& self = *owner();
  if (breakEffect) engine().instantiate(*breakEffect, self.position(), self.rotation());
  // The position and rotation were read above, and the report below uses nothing of this object.
  engine().destroy(&self);
  if (BottleChallengeManager* counter = BottleChallengeManager::Instance.get())
    counter->BottleDestroyed();
}

}  // namespace prairie
