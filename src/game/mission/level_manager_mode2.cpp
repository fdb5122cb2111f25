/*
 * Keeps the mission scene's player, HUD buttons, panels and coin displays, and works out the level
 * reward. start prepares the saved progress and fills the HUD; after that the methods respond to
 * calls from buttons, LevelHandler and the hostage code, which find this object through Instance.
 * The reward and the level number both derive from the stored CompletedLevelIndex, so a finished
 * level has to be paid before that index advances. The pause menu works through the engine's time
 * scale, which Resume, Restart and Home set back to 1.
 */
#include "game/mission/level_manager_mode2.h"

#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/outside_links.h"
#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/common/scene_map.h"
#include "game/mission/level_handler.h"
#include "game/services/ads_controller.h"
#include "game/services/interstitial.h"
#include "platform/core/engine.h"
#include "platform/world/collider.h"

namespace prairie {

Handle<LevelManagerMode2> LevelManagerMode2::Instance;

// Several registered names are spelled differently from their members, such as "LevelEnimRenderer"
// for LevelEnemyRenderer and "weponhostler" for weaponHolster. Keep the strings as they are when
// renaming members.
void LevelManagerMode2::bind(ClassBuilder<LevelManagerMode2>& b) {
  b.static_field("Instance", &LevelManagerMode2::Instance)
      .field("Player", &LevelManagerMode2::Player)
      .field("Camera", &LevelManagerMode2::Camera)
      .field("brownhorse", &LevelManagerMode2::brownhorse)
      .field("mobilemount", &LevelManagerMode2::mobilemount)
      .field("mobileInputs", &LevelManagerMode2::mobileInputs)
      .field("mobiledismount", &LevelManagerMode2::mobiledismount)
      .field("firebutton", &LevelManagerMode2::firebutton)
      .field("kickpunchbtn", &LevelManagerMode2::kickpunchbtn)
      .field("horsecalled", &LevelManagerMode2::horsecalled)
      .field("HorseSprintBtn", &LevelManagerMode2::HorseSprintBtn)
      .field("levelrewardText", &LevelManagerMode2::levelrewardText)
      .field("TotalrewardText", &LevelManagerMode2::TotalrewardText)
      .field("TotalGameCoins", &LevelManagerMode2::TotalGameCoins)
      .field("TotalGameCoinsFailed", &LevelManagerMode2::TotalGameCoinsFailed)
      .field("playerjump", &LevelManagerMode2::playerjump)
      .field("playersprint", &LevelManagerMode2::playersprint)
      .field("Horsejump", &LevelManagerMode2::Horsejump)
      .field("Horsesprint", &LevelManagerMode2::Horsesprint)
      .field("MountPoint", &LevelManagerMode2::MountPoint)
      .field("canvas1", &LevelManagerMode2::canvas1)
      .field("canvas2", &LevelManagerMode2::canvas2)
      .field("pausePanel", &LevelManagerMode2::pausePanel)
      .field("RateusPanel", &LevelManagerMode2::RateusPanel)
      .field("RewardPanel", &LevelManagerMode2::RewardPanel)
      .field("ShopPanel", &LevelManagerMode2::ShopPanel)
      .field("RewardPanels1", &LevelManagerMode2::RewardPanels1)
      .field("RewardPanels2", &LevelManagerMode2::RewardPanels2)
      .field("RewardPanels3", &LevelManagerMode2::RewardPanels3)
      .field("LevelEnimRenderer", &LevelManagerMode2::LevelEnemyRenderer)
      .field("someMinimapRoutes", &LevelManagerMode2::someMinimapRoutes)
      .field("LevelEnimParent", &LevelManagerMode2::LevelEnemyParent)
      .field("currentlyHighlightedItems", &LevelManagerMode2::currentlyHighlightedItems)
      .field("LevelCounter", &LevelManagerMode2::LevelCounter)
      .field("LevelNumberCounter", &LevelManagerMode2::LevelNumberCounter)
      .field("LevelNumberText", &LevelManagerMode2::LevelNumberText)
      .field("weaponaimevent", &LevelManagerMode2::weaponaimevent)
      .field("weponhostler", &LevelManagerMode2::weaponHolster)
      .field("Dismount", &LevelManagerMode2::Dismount)
      .op("playerOnoff", &LevelManagerMode2::playerOnoff)
      .op("LevelReward", &LevelManagerMode2::LevelReward)
      .op("RewardOnAd", &LevelManagerMode2::RewardOnAd)
      .op("DismountPlayer", &LevelManagerMode2::DismountPlayer)
      .op("UnequipWeapons", &LevelManagerMode2::UnequipWeapons)
      .op("ToggleRacingLevelButtons", &LevelManagerMode2::ToggleRacingLevelButtons)
      .op("ActivateHorseSprintButton", &LevelManagerMode2::ActivateHorseSprintButton)
      .op("GameEnd", &LevelManagerMode2::GameEnd)
      .op("Resume", &LevelManagerMode2::Resume)
      .op("Restart", &LevelManagerMode2::Restart)
      .op("Home", &LevelManagerMode2::Home)
      .op("SetRoute", &LevelManagerMode2::SetRoute)
      .op("HighlightMinimapTarget", &LevelManagerMode2::HighlightMinimapTarget)
      .op("OpenPausePanel", &LevelManagerMode2::OpenPausePanel)
      .op("OnRateUs", &LevelManagerMode2::OnRateUs)
      .op("RateLater", &LevelManagerMode2::RateLater)
      .op("DoubleReward", &LevelManagerMode2::DoubleReward)
      .op("RewardCross", &LevelManagerMode2::RewardCross)
      .op("OnSkipLevel", &LevelManagerMode2::OnSkipLevel)
      .op("OnEnableRewardPanel", &LevelManagerMode2::OnEnableRewardPanel);
}
PRAIRIE_TYPE(LevelManagerMode2)

void CoinsReward::bind(ClassBuilder<CoinsReward>&) {}
PRAIRIE_TYPE(CoinsReward)

namespace {
// An empty text handle is skipped, so a scene may leave out any of these labels.
void show_number(const Handle<Text>& h, int n) {
  if (Text* t = h.get()) t->set_text_utf8(std::to_string(n));
}
}  // namespace

void LevelManagerMode2::awake() {
  // The first live manager keeps the slot. The frame rate below is set by each manager that wakes,
  // whether or not it took the slot.
  if (!Instance.get()) Instance = Handle<LevelManagerMode2>(this);
  Device& d = engine().device();
  d.set_target_frame_rate(d.refresh_rate());
}

void LevelManagerMode2::start() {
  if (AdsController* ads = AdsController::Instance()) {
    ads->RequestSmallBanner();
    ads->RequestSmallBanner2();
  }
  ProgressStore& store = progress();
  store.set_int(keys::Mode1, 0);
  // Leveldata marks that progress has been set up: while it is 0 the level index is reset to 0,
  // and later starts leave the stored index alone.
  if (store.get_int(keys::Leveldata) == 0) {
    store.set_int(keys::Leveldata, 1);
    store.set_int(keys::CompletedLevelIndex, 0);
  }
  pay_owed_level_reward();  // a won level's reward the game was left before showing
  // Read after the owed reward has been handled, so the balance shown takes it into account.
  show_number(TotalGameCoins, store.get_int(keys::Coins));
  for (auto* h : {&canvas1, &canvas2, &Player, &Camera, &brownhorse, &mobileInputs})
    set_active(*h, true);
  // The number shown is the index plus 4, so index 0 appears as 4; the completion paths use the
  // same offset for the counter.
  show_number(LevelNumberText, store.get_int(keys::CompletedLevelIndex) + 4);
}

// The value affects the player alone. The buttons go to their on-foot state either way, so hiding
// the player also undoes the horse controls.
void LevelManagerMode2::playerOnoff(bool value) {
  set_active(Player, value);
  set_active(playerjump, true);
  set_active(playersprint, true);
  set_active(Horsejump, false);
  set_active(Horsesprint, false);
}

// The amount grows by 50 with each index: 50 at index 0, 200 at index 3. Call it before advancing
// CompletedLevelIndex, or the next level's amount is used. The label shows what pay_level_reward
// returns, not the amount asked for, and the total is read after paying.
void LevelManagerMode2::LevelReward() {
  int reward = pay_level_reward(50 * (progress().get_int(keys::CompletedLevelIndex) + 1));
  int total = coin_balance();
  show_number(levelrewardText, reward);
  show_number(TotalrewardText, total);
  show_number(TotalGameCoins, total);
}

// Writes LevelNumberCounter, a different label from the LevelNumberText that start fills.
void LevelManagerMode2::show_counter(int number) {
  show_number(LevelNumberCounter, number);
}

void LevelManagerMode2::DismountPlayer() {
  Dismount.invoke();
}

void LevelManagerMode2::UnequipWeapons() {
  weaponHolster.invoke();
  weaponaimevent.invoke();
}

// Horse and on-foot buttons are exact opposites, so one pair is switched on at a time. The last
// four buttons are hidden for both values, and switching back does not bring them back.
void LevelManagerMode2::ToggleRacingLevelButtons(bool enableHorseControls) {
  set_active(Horsejump, enableHorseControls);
  set_active(Horsesprint, enableHorseControls);
  set_active(playerjump, !enableHorseControls);
  set_active(playersprint, !enableHorseControls);
  for (auto* h : {&mobiledismount, &firebutton, &kickpunchbtn, &horsecalled}) set_active(*h, false);
}

void LevelManagerMode2::ActivateHorseSprintButton() {
  set_active(HorseSprintBtn, true);
}

// The coin text is filled before the failure panel appears. Without a level handler there is no
// panel to show, but the player is still switched off.
void LevelManagerMode2::GameEnd() {
  show_number(TotalGameCoinsFailed, progress().get_int(keys::Coins));
  if (LevelHandler* h = LevelHandler::Instance.get()) set_active(h->levelFailedPanel, true);
  if (Player) playerOnoff(false);
}

void LevelManagerMode2::OpenPausePanel() {
  set_active(pausePanel, true);
  // Time is stopped before the interstitial is requested, so the game does not run on behind it.
  engine().set_time_scale(0);
  interstitial_if_available();
}

void LevelManagerMode2::Resume() {
  engine().set_time_scale(1);
  set_active(pausePanel, false);
}

void LevelManagerMode2::Restart() {
  ProgressStore& store = progress();
  // Completing index 3 stores 4, the value that sends LoadNextLevel to the bottle scene. Stepping
  // back to 3 makes the reloaded mission scene build that level again.
  if (store.get_int(keys::CompletedLevelIndex) == 4) store.set_int(keys::CompletedLevelIndex, 3);
  // Restart can be chosen while the game is paused or stopped by a completion, so time has to run
  // again before the scene reloads.
  engine().set_time_scale(1);
  set_active(pausePanel, false);
  LevelHandler* handler = LevelHandler::Instance.get();
  if (handler) set_active(handler->levelFailedPanel, false);
  for (auto* h : {&canvas1, &canvas2, &Camera, &brownhorse, &mobileInputs}) set_active(*h, true);
  // Falls back to 0 when there is no level handler.
  store.set_int(keys::CurrentLevelIndex, handler ? handler->currentLevelIndex : 0);
  store.flush();
  engine().load_scene(scenes::Mission);
  RemoveHighlights();
}

void LevelManagerMode2::Home() {
  // The scale belongs to the engine, not to the scene, so a pause is lifted before going to the
  // menu.
  engine().set_time_scale(1);
  engine().load_scene(scenes::Menu);
}

void LevelManagerMode2::SetRoute() {
  RouteGuide* route = someMinimapRoutes.get();
  LevelHandler* handler = LevelHandler::Instance.get();
  if (!route) return;
  route->set_start_point(Player.get());
  int idx = progress().get_int(keys::CompletedLevelIndex);
  // The index is checked for being negative before the cast to an unsigned type, then against the
  // list's length. If it does not fit, the new start point stands and the destination is left as
  // it was.
  if (handler && idx >= 0 && static_cast<size_t>(idx) < handler->Destinations.size())
    route->set_destination_point(handler->Destinations[static_cast<size_t>(idx)].get());
}

void LevelManagerMode2::HighlightMinimapTarget(Handle<MinimapItem> item) {
  if (MinimapHighlighter* hl = LevelEnemyRenderer.get()) hl->add_item(item.get());
  // Remembered even when there is no highlighter, so the list holds what was asked for, not what
  // is on screen.
  currentlyHighlightedItems.push_back(item);
}

// Items that have gone are skipped, and the list is emptied in any case, so a second call finds
// nothing to remove.
void LevelManagerMode2::RemoveHighlights() {
  MinimapHighlighter* hl = LevelEnemyRenderer.get();
  for (auto& item : currentlyHighlightedItems)
    if (MinimapItem* i = item.get(); i && hl) hl->remove_item(i);
  currentlyHighlightedItems.clear();
}

// The store address comes from the engine's settings. Opening it then closes the panel exactly as
// declining does.
void LevelManagerMode2::OnRateUs() {
  engine().device().open_url(engine().settings().get_string(links::kStorePageUrlSetting));
  RateLater();
}

void LevelManagerMode2::RateLater() {
  set_active(RateusPanel, false);
  if (LevelHandler* h = LevelHandler::Instance.get()) {
    set_active(h->levelCompletePanel, true);
    // Makes later calls to CheckLevelComplete and CompleteLevel return at once.
    h->levelCompleted = true;
  }
  LevelReward();
}

// Nothing is paid here: the name passed with the ad says which reward was asked for. Without a
// controller or a ready ad, the press does nothing.
void LevelManagerMode2::DoubleReward() {
  AdsController* ads = AdsController::Instance();
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::DoubleReward);
}

void LevelManagerMode2::RewardOnAd() {
  show_number(TotalGameCoins, add_to_coins(100));
}

void LevelManagerMode2::RewardCross() {
  engine().set_time_scale(1);
  set_active(RewardPanel, false);
}

// Works like DoubleReward under another reward name; the stored index is not changed here.
void LevelManagerMode2::OnSkipLevel() {
  AdsController* ads = AdsController::Instance();
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::SkipCurrentLevel);
}

void CoinsReward::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get())
    set_active(base->RewardPanel, true);
  // The pickup hides itself even when there is no manager to show the panel, so it is used up by
  // the first touch.
  game_object().set_active(false);
}

}  // namespace prairie
