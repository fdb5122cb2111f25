/*
 * Turns barrel hits and trigger contacts into mission results. A safe barrel reports to the
 * controller through its static Instance, which either opens the way to the parking zone or
 * schedules the win; an explosive one goes to LevelHandler to fail the level. The parking zone
 * asks LevelHandler for its completion test, while CompleteTrigger carries out the buggy mission's
 * finish itself. Both completions written here group their store changes in a StoreTransaction and
 * end with keys::land_step.
 */
#include "game/mission/barrel_puzzle.h"

#include <string>

#include "game/common/analytics_events.h"
#include "game/common/coin_wallet.h"
#include "game/common/progress_keys.h"
#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "game/services/interstitial.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/packages/rain_effect.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie {

Handle<BarrelPuzzleController> BarrelPuzzleController::Instance;

void BarrelPuzzleController::bind(ClassBuilder<BarrelPuzzleController>& b) {
  b.static_field("Instance", &BarrelPuzzleController::Instance)
      .field("totalSafeBarrels", &BarrelPuzzleController::totalSafeBarrels)
      .field("safeBarrelsHit", &BarrelPuzzleController::safeBarrelsHit)
      .field("gateToOpen", &BarrelPuzzleController::gateToOpen)
      .field("buggyDestinationZone", &BarrelPuzzleController::buggyDestinationZone)
      .field("parkObjectiveText", &BarrelPuzzleController::parkObjectiveText)
      .op("RegisterSafeHit", &BarrelPuzzleController::RegisterSafeHit)
      .op("ResetPuzzle", &BarrelPuzzleController::ResetPuzzle)
      .op("LevelCompleteBarrels", &BarrelPuzzleController::LevelCompleteBarrels);
}
PRAIRIE_TYPE(BarrelPuzzleController)

void BarrelTarget::bind(ClassBuilder<BarrelTarget>& b) {
  b.field("isExplosive", &BarrelTarget::isExplosive)
      .field("blastEffectPrefab", &BarrelTarget::blastEffectPrefab)
      .field("explosionSound", &BarrelTarget::explosionSound)
      .field("alreadyTriggered", &BarrelTarget::alreadyTriggered)
      .sequence("Explode", &BarrelTarget::Explode);
}
PRAIRIE_TYPE(BarrelTarget)

void BuggyDestinationZone::bind(ClassBuilder<BuggyDestinationZone>& b) {
  b.field("triggered", &BuggyDestinationZone::triggered);
}
PRAIRIE_TYPE(BuggyDestinationZone)

void CompleteTrigger::bind(ClassBuilder<CompleteTrigger>&) {}
PRAIRIE_TYPE(CompleteTrigger)

// ---- puzzle

void BarrelPuzzleController::awake() {
  // The first controller to awake keeps the role; a later one doesn't replace it while that handle
  // is still valid.
  if (!Instance) Instance = Handle<BarrelPuzzleController>(this);
}

void BarrelPuzzleController::RegisterSafeHit() {
  safeBarrelsHit += 1;
  if (progress().get_int(keys::CompletedLevelIndex) == kWinningMissionIndex) {
    // Every safe hit schedules its own completion; they store the same value.
    if (safeBarrelsHit >= 1)
      call_later(&BarrelPuzzleController::LevelCompleteBarrels, kCompleteDelay);
    // The winning mission leaves here, so its hits don't touch the gate or the parking zone.
    return;
  }
  // With the default total of 2, the first hit changes nothing and the second opens the way. The
  // gate opens by being switched off, and further hits just repeat the same two calls.
  if (safeBarrelsHit >= totalSafeBarrels) {
    set_active(gateToOpen, false);
    set_active(buggyDestinationZone, true);
  }
}

// Puts back the count alone; the gate and the parking zone stay as they are.
void BarrelPuzzleController::ResetPuzzle() {
  safeBarrelsHit = 0;
}

void BarrelPuzzleController::LevelCompleteBarrels() {
  interstitial_if_available();
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get())
    set_active(base->RateusPanel, true);
  // The index comes from the handler's current level, not from the stored value, so a repeated run
  // with the same level stores the same number again instead of climbing.
  LevelHandler* handler = LevelHandler::Instance.get();
  int index = handler ? handler->currentLevelIndex : 0;
  if (handler) {
    set_active(handler->Timer, false);
    handler->iscomplete = true;
  }
  ProgressStore& store = progress();
  StoreTransaction txn(store);
  // Stored before the reward is worked out, because the amount reads it back. With a current level
  // of 4 this stores 5 and the debt becomes 50 * (5 + 1) = 300; a later run that finds the debt
  // still there leaves the amount alone.
  store.set_int(keys::CompletedLevelIndex, index + 1);
  // Paid when the rate panel is answered: owed from the completion on (once, however many hits
  // ran it), at the rate of the index just stored.
  if (!store.has(keys::OwedLevelReward))
    owe_level_reward(50 * (store.get_int(keys::CompletedLevelIndex) + 1));
  store.flush();
  keys::land_step(txn, "the barrel mission's completion");
  debug_log("Level Completed & Saved: " + std::to_string(index));
}

// ---- barrels

void BarrelTarget::on_collision_enter(const Collision& hit) {
  if (alreadyTriggered) return;
  // Tested before the flag is set, so a barrel standing on the ground isn't used up by that
  // contact.
  if (hit.game_object && hit.game_object->compare_tag("Terrain")) return;
  // Set before acting, since more contacts can follow. An explosive barrel stays in the scene
  // through its fail delay, and a second contact would otherwise start another explosion.
  alreadyTriggered = true;
  if (isExplosive) {
    start_sequence(&BarrelTarget::Explode);
    return;
  }
  if (BarrelPuzzleController* puzzle = BarrelPuzzleController::Instance.get())
    puzzle->RegisterSafeHit();
  else
    warn_log("BarrelTarget: no barrel puzzle in the scene to count the hit of " +
             game_object().path());
  engine().destroy(owner());
}

Task BarrelTarget::Explode() {
  glm::vec3 at = game_object().position();
  // The glm constructor takes w first, so this is the identity rotation and the blast appears
  // unturned.
  if (blastEffectPrefab) engine().instantiate(*blastEffectPrefab, at, glm::quat(1, 0, 0, 0));
  if (explosionSound) AudioSource::play_clip_at_point(explosionSound, at);
  // The player goes off at once, but the level fails only after the 2 second delay, which leaves
  // time for the blast to be seen.
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get()) set_active(base->Player, false);
  co_await wait(kFailDelay);
  if (LevelHandler* handler = LevelHandler::Instance.get()) handler->FailLevel();
  engine().destroy(owner());
}

// ---- parking and finish

void BuggyDestinationZone::on_trigger_enter(Collider& other) {
  // Other colliders are turned away before the flag is set, so they don't use up the zone's single
  // completion test.
  if (triggered || !other.owner() || !other.owner()->compare_tag("BuggyParked")) return;
  triggered = true;
  if (LevelHandler* handler = LevelHandler::Instance.get()) handler->CheckLevelComplete();
}

void CompleteTrigger::on_trigger_enter(Collider&) {
  ProgressStore& store = progress();
  // At current level 2 the whole completion is skipped. This test reads CurrentLevelIndex, whereas
  // the progress below is kept under CompletedLevelIndex; the two keys are separate.
  if (store.get_int(keys::CurrentLevelIndex) != 2) {
    StoreTransaction txn(store);  // the reward and the next index land together
    LevelHandler* handler = LevelHandler::Instance.get();
    LevelManagerMode2* base = LevelManagerMode2::Instance.get();
    if (handler) {
      handler->levelCompleted = true;
      handler->iscomplete = true;
    }
    if (base) set_active(base->ShopPanel, true);
    if (handler) set_active(handler->levelCompletePanel, true);
    GameObject* player = base ? base->Player.get() : nullptr;
    // Detached before the buggy is destroyed below, so that a player parented to it doesn't go
    // down with it.
    if (player && player->parent()) {
      player->set_parent(nullptr);
      base->playerOnoff(false);
    }
    if (handler)
      if (GameObject* buggy = handler->buggyPrefab.get()) engine().destroy(buggy);
    if (GameObject* cam = base ? base->Camera.get() : nullptr)
      if (RainEffect* rain = cam->get_component<RainEffect>()) rain->set_enabled(false);
    if (base) base->LevelReward();
    interstitial_if_available();
    // Read once, ahead of the write: with 1 stored, the counter is given 1 + 4 = 5 and then 2 is
    // saved.
    int index = store.get_int(keys::CompletedLevelIndex);
    if (base) {
      base->playerOnoff(false);
      base->show_counter(index + 4);
    }
    Analytics::get().log_event(events::Level_2_completed);
    // Progress moves only from 1 to 2, so finishing this mission again with a higher index doesn't
    // set it back or push it on.
    if (index == 1) {
      store.set_int(keys::CompletedLevelIndex, index + 1);
      store.flush();
    }
    keys::land_step(txn, "the buggy mission's completion");
  }
  // Reached at current level 2 as well, so the trigger is spent there without a reward.
  game_object().set_active(false);
}

}  // namespace prairie
