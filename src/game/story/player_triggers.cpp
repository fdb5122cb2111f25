/*
 * Turns trigger events into story steps. The player's own behaviour looks at the tag of the volume
 * entered and calls the matching method of the live story controller, while checkpoints and
 * wrong-way volumes sit on the volume itself and test for the player's tag instead. Most volumes
 * are used up by switching an object off, so whether a step can repeat depends on that call. The
 * panel behaviours work apart from the triggers: one counts showings in the progress store, the
 * other asks for a rewarded ad.
 */
#include "game/story/player_triggers.h"

#include <string>

#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/services/ads_controller.h"
#include "game/story/level_manager.h"
#include "platform/core/engine.h"
#include "platform/media/animation.h"
#include "platform/world/collider.h"

namespace prairie {

Handle<LevelRewardManager> LevelRewardManager::Instance;

void Player::bind(ClassBuilder<Player>&) {}
PRAIRIE_TYPE(Player)

void Player::on_trigger_enter(Collider& other) {
  GameObject* volume = other.owner();
  LevelManager* lm = LevelManager::Instance.get();
  // Without a live story controller (another scene) the volumes stay as they are.
  if (!volume || !lm) return;
  const std::string& tag = volume->tag();
  if (tag == "Zone") {
    lm->zoneMethod();
    // Switching the volume off keeps the step from running again on the next entry.
    volume->set_active(false);
  } else if (tag == "Zone1") {
    // This volume stays active, since leaving it has to close the doors in on_trigger_exit.
    lm->ZoneOne();
  } else if (tag == "RoundZoneRed") {
    // Here the volume is off before the controller's step runs, unlike Zone, where the step comes
    // first.
    volume->set_active(false);
    lm->RoundZoneRed();
  } else if (tag == "BuggyParked") {
    lm->BuggyParked();
    volume->set_active(false);
  } else if (tag == "bearZone") {
    lm->BearZone();
    volume->set_active(false);
  } else if (tag == "Train1Zone") {
    volume->set_active(false);
    lm->TrainOneZone();
  } else if (tag == "Woodenbridge") {
    volume->set_active(false);
    lm->WoodenBridge();
  }
}

void Player::on_trigger_exit(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Zone1")) return;
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm) return;
  // The doors are handled separately, so one without an animator does not stop the other. The
  // trigger names must match the animators' own and do not follow one pattern.
  if (Animator* a = lm->Leftdoor.get()) a->set_trigger("DoorLeftClose");
  if (Animator* a = lm->Rightdoor.get()) a->set_trigger("RightCloseDoor");
}

void TriggerHandler::bind(ClassBuilder<TriggerHandler>& b) {
  b.field("someMinimapRoutes", &TriggerHandler::someMinimapRoutes)
      .field("levelRoute", &TriggerHandler::levelRoute);
}
PRAIRIE_TYPE(TriggerHandler)

void TriggerHandler::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  // The next point is shown before the route is aimed at it, and this checkpoint goes off last, so
  // passing it again does nothing.
  set_active(levelRoute, true);
  if (RouteGuide* route = someMinimapRoutes.get()) route->set_destination_point(levelRoute.get());
  game_object().set_active(false);
}

void WrongDirection::bind(ClassBuilder<WrongDirection>& b) {
  b.field("DirectionPointer", &WrongDirection::DirectionPointer);
}
PRAIRIE_TYPE(WrongDirection)

void WrongDirection::on_trigger_enter(Collider& other) {
  if (other.owner() && other.owner()->compare_tag("Player")) set_active(DirectionPointer, true);
}

void WrongDirection::on_trigger_exit(Collider&) {
  set_active(DirectionPointer, false);
  // Makes the warning single-use: with the volume off, a later entry cannot show the arrow.
  game_object().set_active(false);
}

void LevelNumberHandler::bind(ClassBuilder<LevelNumberHandler>&) {}
PRAIRIE_TYPE(LevelNumberHandler)

void LevelNumberHandler::on_enable() {
  ProgressStore& store = progress();
  // Each enabling advances the count: a saved 4 shows 5 and stores 5, and the next showing gives
  // 6. The number is stored even when there is no controller or label to show it, and it is kept
  // apart from the story's own level number.
  int shown = store.get_int(keys::SavedLevelNumber) + 1;
  if (LevelManager* lm = LevelManager::Instance.get())
    if (Text* t = lm->CompleteLevelNumber.get())
      t->set_text(Text16::from_utf8(std::to_string(shown)));
  store.set_int(keys::SavedLevelNumber, shown);
}

void LevelRewardManager::bind(ClassBuilder<LevelRewardManager>& b) {
  b.field("ishat1_half", &LevelRewardManager::ishat1_half)
      .field("ishat1_full", &LevelRewardManager::ishat1_full)
      .field("ishat2_half", &LevelRewardManager::ishat2_half)
      .field("ishat2_full", &LevelRewardManager::ishat2_full)
      .field("ishat3_half", &LevelRewardManager::ishat3_half)
      .field("ishat3_full", &LevelRewardManager::ishat3_full)
      .field("iswatchedhat1_half", &LevelRewardManager::iswatchedhat1_half)
      .field("iswatchedhat1_full", &LevelRewardManager::iswatchedhat1_full)
      .field("iswatchedhat2_half", &LevelRewardManager::iswatchedhat2_half)
      .field("iswatchedhat2_full", &LevelRewardManager::iswatchedhat2_full)
      .field("iswatchedhat3_half", &LevelRewardManager::iswatchedhat3_half)
      .field("iswatchedhat3_full", &LevelRewardManager::iswatchedhat3_full)
      .static_field("Instance", &LevelRewardManager::Instance)
      .op("OnWatchvideounlockhat", &LevelRewardManager::OnWatchvideounlockhat)
      .op("Onunlockhats", &LevelRewardManager::Onunlockhats);
}
PRAIRIE_TYPE(LevelRewardManager)

void LevelRewardManager::awake() {
  // Keeps the first instance as long as its handle yields one.
  if (!Instance.get()) Instance = Handle<LevelRewardManager>(this);
}

void LevelRewardManager::OnWatchvideounlockhat() {
  AdsController* ads = AdsController::Instance();
  // Without a ready ad the button has no effect. The reward name passed along tells this request
  // apart from the coin and skip ones.
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::Unlockhats);
}

}  // namespace prairie
