// The story's cutscene routines, the fade after a cutscene, the timed message panels and the
// attack cutscene.
#include <algorithm>
#include <string>

#include "game/common/analytics_events.h"
#include "game/common/progress_keys.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"

namespace prairie {

// Finds the player on the cutscene object's first child, index 0, and nowhere else. A null object,
// a missing child and a child without a player all end in the same logged error and a length of 0,
// so callers may pass a null cutscene and simply go on at once.
float LevelManager::cutscene_length(GameObject* cutscene) const {
  GameObject* first = cutscene ? cutscene->child(0) : nullptr;
  CutscenePlayer* player = first ? first->get_component<CutscenePlayer>() : nullptr;
  if (!player) {
    // A cutscene object built without its player would otherwise hang the routine or crash;
    // the routine goes straight on instead.
    error_log("LevelManager: cutscene object " + (cutscene ? cutscene->path() : "(unset)") +
              " has no cutscene player on its first child");
    return 0;
  }
  // The wait ends 0.05 s before the cutscene does: a length of 12 s gives 11.95. The max keeps a
  // cutscene shorter than 0.05 s from giving a negative wait.
  return std::max(0.0f, static_cast<float>(player->length()) - 0.05f);
}

namespace {
// Bounds-checked read of a list of handles. An index outside the list is logged under the field's
// name and gives null; an empty handle inside the list gives null without a log line.
GameObject* element(const std::vector<Handle<GameObject>>& list, int i, const char* field) {
  if (i < 0 || static_cast<size_t>(i) >= list.size()) {
    error_log(std::string("LevelManager: ") + field + " has no element " + std::to_string(i));
    return nullptr;
  }
  return list[static_cast<size_t>(i)].get();
}
// Unlike element, this also logs an empty handle inside the list, so each null it returns has left
// a line in the log.
CutscenePlayer* cutscene_at(const std::vector<Handle<CutscenePlayer>>& list, size_t i) {
  if (i >= list.size() || !list[i].get()) {
    error_log("LevelManager: LevelsCutscenes has no cutscene player " + std::to_string(i));
    return nullptr;
  }
  return list[i].get();
}
}  // namespace

// The level number is used directly as the index, without an offset, so level 4 reads entry 4 and
// the list needs an entry 0.
GameObject* LevelManager::level_cutscene_object(int level) const {
  return element(NewLevelCutscene, level, "Newlevlecutscene");
}

// Only the player and the horse follow v. The four buttons get the same on-foot state for either
// value, so a call with false also leaves the horse's jump and sprint off.
void LevelManager::playerOnoff(bool v) {
  set_active(Player, v);
  set_active(brownhorse, v);
  set_active(playerjump, true);
  set_active(playersprint, true);
  set_active(Horsejump, false);
  set_active(Horsesprint, false);
}

void LevelManager::Unequip() {
  weaponHolster.invoke();
  weaponaimevent.invoke();
}

// ---- zone cutscenes

void LevelManager::startcutscene() {
  start_sequence(&LevelManager::cutsceneon);
}

void LevelManager::cutscenedelay() {
  call_later(&LevelManager::startcutscene, 2);
}

// Plays the zone cutscene of the stored level: canvas off, the level's optional unequip and wait,
// player and camera off, cutscene on, then a wait for its length. The ending is left to
// OnEndCutscene, which the skip button shares.
Task LevelManager::cutsceneon() {
  set_active(canvas2, false);
  const StoryLevel& row = level_row(stored_level());
  // Has to come before playerOnoff(false), while the player has not yet been switched off by this
  // routine.
  if (row.unequip_before_cutscene) Unequip();
  if (row.cutscene_wait > 0) co_await wait(row.cutscene_wait);
  playerOnoff(false);
  set_active(Camera, false);
  // The stored level is read afresh after the wait, while row still belongs to the level read at
  // the start.
  GameObject* cutscene = level_cutscene_object(stored_level());
  set_object_active(cutscene, true);
  currentCutSceneDuration = cutscene_length(cutscene);
  co_await wait(currentCutSceneDuration);
  // When skipAddbtn was used, OnEndCutscene has already run, and a second run would start the
  // enemies or the level's own step again.
  if (!iskip1) OnEndCutscene();
}

// Reached from the end of cutsceneon or from skipAddbtn. Camera, player, canvas and inputs come
// back whichever ending the level has.
void LevelManager::OnEndCutscene() {
  int level = stored_level();
  // A level's own cutscene_end replaces spawn_after_cutscene instead of adding to it, so starting
  // enemies and hiding the cutscene object are then up to that step.
  if (StoryLevel::Step end = level_row(level).cutscene_end)
    end(*this, level);
  else
    spawn_after_cutscene(level);
  set_active(Camera, true);
  playerOnoff(true);
  set_active(canvas2, true);
  set_active(mobileInputs, true);
}

void LevelManager::spawn_after_cutscene(int level) {
  ActivateEnemies();
  set_object_active(level_cutscene_object(level), false);
  set_active(mobileInputs, true);
}

void LevelManager::skipAddbtn() {
  // The skip does not stop cutsceneon, which is still waiting. The flag tells it to leave the
  // ending alone when it wakes. TurnOnMsg2, TurnOnMsg3 and the loading screens of levels 5 to 7
  // clear it again.
  iskip1 = true;
  OnEndCutscene();
  interstitial_if_available();
}

// ---- the cutscene after level 1

void LevelManager::thirdlevelcutscene() {
  start_sequence(&LevelManager::TurnOnCutScene);
}

// Works like cutsceneon but goes by the LevelNumber member, not the stored level, and has its own
// skip flag, iskip3.
Task LevelManager::TurnOnCutScene() {
  Unequip();
  set_active(canvas1, false);
  set_active(canvas2, false);
  // Runs alongside the wait below: the player and the sheriff disappear half a second after the
  // cutscene has been started, not before it.
  call_later(&LevelManager::TurnOffWithWait, 0.5f);
  set_active(Camera, false);
  GameObject* cutscene = level_cutscene_object(LevelNumber);
  set_object_active(cutscene, true);
  currentCutSceneDuration = cutscene_length(cutscene);
  co_await wait(currentCutSceneDuration);
  if (!iskip3) TurnOffCutScene();
}

void LevelManager::TurnOffWithWait() {
  set_active(Player, false);
  set_active(Sheriff, false);
  // The horse stays on during this cutscene, whereas playerOnoff(false) would switch it off
  // together with the player.
  set_active(brownhorse, true);
}

// Shared ending of TurnOnCutScene and level3skipaddbtn. The level's after_kart_cutscene step, if
// it has one, runs before anything on screen changes.
void LevelManager::TurnOffCutScene() {
  if (StoryLevel::Step pay = level_row(LevelNumber).after_kart_cutscene) pay(*this, LevelNumber);
  set_object_active(level_cutscene_object(LevelNumber), false);
  // The player is moved before being switched on below, so it reappears at the new place.
  if (GameObject* p = Player.get()) p->set_position(kAfterLevel1CutscenePosition);
  set_active(canvas1, true);
  set_active(canvas2, true);
  set_active(ImgAfterCutScene, true);
  // The image was switched on just above at the moment the scene returns; the fade uncovers the
  // scene and then switches the image off itself.
  start_sequence(&LevelManager::ImgOffAfterCutScene);
  set_active(Player, true);
  set_active(brownhorse, true);
  set_active(Camera, true);
  ActivateLevelZone();
  InitiateLevel();
  // Set after InitiateLevel, so the buggy's spot is the last destination this method chooses.
  set_route_to(buggypos.get());
  if (GameObject* spot = buggypos.get())
    highlight(spot->get_component_in_children<prairie::MinimapItem>(true), true);
  // Repeated after ActivateLevelZone and InitiateLevel, so these four end up on whatever those two
  // calls did with them.
  for (const Handle<GameObject>* g : {&canvas1, &canvas2, &Player, &Camera}) set_active(*g, true);
  set_active(mobileInputs, true);
}

void LevelManager::loadingoff() {
  set_active(horseLoadingScreen, false);
  TurnOnMsg3();
}

void LevelManager::level3skipaddbtn() {
  // Must be set before the waiting TurnOnCutScene wakes, or the ending would run twice and repeat
  // the level's after_kart_cutscene step.
  iskip3 = true;
  TurnOffCutScene();
  interstitial_if_available();
}

// ---- the bear

void LevelManager::level4cutscene() {
  start_sequence(&LevelManager::level4cutsceneon);
}

// The canvas stays on for the first 2 s and goes off only as the cutscene starts. Unlike the zone
// cutscenes, this routine leaves the player and the camera as they are.
Task LevelManager::level4cutsceneon() {
  co_await wait(2);
  set_active(canvas2, false);
  set_active(bearCutscene, true);
  currentCutSceneDuration = cutscene_length(bearCutscene.get());
  co_await wait(currentCutSceneDuration);
  if (!iskip4) onlevel4cutSceneEnd();
}

// Shared by the end of level4cutsceneon and by Skipaddlevel4; iskip4 keeps the two from both
// running it. The objective is shown by a sequence of its own, so its 5 s do not hold back the
// canvas or the bear.
void LevelManager::onlevel4cutSceneEnd() {
  set_active(bearCutscene, false);
  start_sequence(&LevelManager::bearObjectives);
  set_active(canvas2, true);
  set_active(bear, true);
}

Task LevelManager::bearObjectives() {
  set_active(bearLevel4Objective, true);
  co_await wait(5);
  set_active(bearLevel4Objective, false);
}

void LevelManager::Skipaddlevel4() {
  iskip4 = true;
  onlevel4cutSceneEnd();
  interstitial_if_available();
}

// ---- levels 7 to 9

void LevelManager::startcutscene7thOn() {
  start_sequence(&LevelManager::level7thOnwardCutscene);
}

Task LevelManager::level7thOnwardCutscene() {
  // A negative ward_cutscene means the level has no entry in Cutscenesnew; index 0 is a valid one.
  // The 2 s lead-in is given only to levels that have an entry.
  if (level_row(stored_level()).ward_cutscene >= 0) co_await wait(2);
  set_active(canvas2, false);
  playerOnoff(false);
  set_active(Camera, false);
  // Read again after the wait.
  if (int element_index = level_row(stored_level()).ward_cutscene; element_index >= 0) {
    GameObject* cutscene = element(Cutscenesnew, element_index, "Cutscenesnew");
    set_object_active(cutscene, true);
    currentCutSceneDuration = cutscene_length(cutscene);
  }
  co_await wait(currentCutSceneDuration);
  level7thonEndCutscene();
}

// Works in two layers: first what the stored level's row asks for, then what the running count
// cutsceneno asks for. The count can raise the stored level halfway through, so the order of the
// steps matters.
void LevelManager::level7thonEndCutscene() {
  int level = stored_level();
  const StoryLevel& row = level_row(level);
  if (row.ward_cutscene >= 0) {
    set_object_active(element(Cutscenesnew, row.ward_cutscene, "Cutscenesnew"), false);
    set_object_active(zone_child(level, 1), true);
    if (row.ward_end_gives_controls) set_active(mobileInputs, true);
  }
  set_active(Camera, true);
  playerOnoff(true);
  set_active(canvas2, true);

  // The ends of the routine are counted over the levels: the second pays level 7, the fourth
  // level 8.
  auto pay = [this](const char* event) {
    StoreTransaction txn(progress());  // the reward and the raise land together
    LevelReward();
    interstitial_if_available();
    set_active(LevelCompletePanel, true);
    Analytics::get().log_event(event);
    // Reads the stored level at this moment: with 7 stored it writes 8. land_step has to follow
    // the write so that it lands with the reward.
    progress().set_int(keys::LevelNumber, stored_level() + 1);
    keys::land_step(txn, "the story level won by a cutscene");
  };
  // cutsceneno holds the number of endings before this one. 0 opens the child of zone 7, 1 pays, 2
  // has no step of its own, 3 pays and 4 opens the child of zone 9.
  if (cutsceneno == 0) {
    set_object_active(zone_child(7, 1), true);
    set_active(mobileInputs, true);
  } else if (cutsceneno == 1) {
    pay(events::Level_12_completed);
  }
  // pay may just have raised the stored level. If it went from 7 to 8, the row of level 8 decides
  // here, and the zone opened is that of level 9.
  level = stored_level();
  if (level_row(level).ward_end_opens_next) {
    set_object_active(zone_child(level + 1, 1), true);
    set_active(mobileInputs, true);
  }
  // This pay comes after the check above, so at the fourth ending ward_end_opens_next was still
  // looked up for the level before its raise.
  if (cutsceneno == 3)
    pay(events::Level_13_completed);
  else if (cutsceneno == 4)
    set_object_active(zone_child(9, 1), true);
  // Counted last, so that all the tests above see the same number.
  ++cutsceneno;
}

// ---- levels 10 to 12 and the final cutscene

void LevelManager::OnObjectiveOk() {
  start_sequence(&LevelManager::PlayCutscene);
}

void LevelManager::PlayFinishCutscene() {
  start_sequence(&LevelManager::FinishCutscene);
}

// Plays the cutscene that leads into the stored level, then swaps the previous zone for that
// level's zone. The level is read once, before the wait, and used to the end. A negative
// level_cutscene makes the whole call do nothing, zones included.
Task LevelManager::PlayCutscene() {
  int level = stored_level();
  const StoryLevel& row = level_row(level);
  if (row.level_cutscene < 0) co_return;
  playerOnoff(false);
  if (row.level_cutscene_hides_complete) set_active(LevelCompletePanel, false);
  CutscenePlayer* cutscene = cutscene_at(LevelsCutscenes, static_cast<size_t>(row.level_cutscene));
  if (cutscene) {
    cutscene->game_object().set_active(true);
    // Waits the full length, without the 0.05 s that cutscene_length takes off. If no player is
    // found, only the playback is skipped and the zones still change.
    co_await wait_real(static_cast<float>(cutscene->length()));
    cutscene->game_object().set_active(false);
  }
  if (row.level_cutscene_hides_objective) set_active(ObjectivePanel, false);
  playerOnoff(true);
  // With level 10 stored, zone 9 goes off, zone 10 comes on and the route leads to the first child
  // of child 1 in zone 10. The rider is placed last, once the player and the new zone are on.
  set_object_active(zone(level - 1), false);
  set_object_active(zone(level), true);
  if (GameObject* objective = zone_child(level, 1)) set_route_to(objective->child(0));
  place_rider_at_zone_poses(level);
}

Task LevelManager::FinishCutscene() {
  const StoryLevel& row = level_row(stored_level());
  if (row.final_cutscene < 0) co_return;
  playerOnoff(false);
  CutscenePlayer* cutscene = cutscene_at(LevelsCutscenes, static_cast<size_t>(row.final_cutscene));
  if (cutscene) {
    cutscene->game_object().set_active(true);
    co_await wait_real(static_cast<float>(cutscene->length()));
    cutscene->game_object().set_active(false);
  }
  // Opened only after the wait, so the transaction is not held open while the cutscene plays.
  StoreTransaction txn(progress());  // the reward and the raise land together
  LevelReward();
  interstitial_if_available();
  set_active(LevelCompletePanel, true);
  playerOnoff(true);
  progress().set_int(keys::LevelNumber, stored_level() + 1);
  keys::land_step(txn, "the final story level");
  // row was taken before the raise, so the event is that of the level just won, although the
  // stored number is now one higher.
  Analytics::get().log_event(row.event);
}

// ---- the fade after a cutscene

Task LevelManager::ImgOffAfterCutScene() {
  GameObject* g = ImgAfterCutScene.get();
  Image* image = g ? g->get_component<Image>() : nullptr;
  // Without an Image there is nothing to fade, and the object is left as it was.
  if (!image) co_return;
  float t = 0;
  image->color.a = 1;
  // The time is added after next_frame, so the image starts fully opaque. With frames of 0.25 s
  // the alpha goes 0.75, 0.5, 0.25, 0; the clamp catches a last frame that carries t past 1.
  while (t < 1) {
    co_await next_frame();
    t += engine().delta_time();
    image->color.a = std::clamp(1 - t, 0.0f, 1.0f);
  }
  image->color.a = 0;
  g->set_active(false);
}

// ---- the attack cutscene and other behaviours' cutscenes

void LevelManager::cutSceneOfAfterAttack() {
  set_active(canvas1, true);
  set_active(canvas2, true);
  set_active(ImgAfterCutScene, true);
  start_sequence(&LevelManager::ImgOffAfterCutScene);
  for (const Handle<GameObject>* g : {&Player, &Sheriff, &brownhorse, &Camera})
    set_active(*g, true);
  // The rider is dismounted after the player is switched on and before InitiateLevel sets up play.
  // Only the player object itself is searched here, not its children as in player_rider.
  if (GameObject* p = Player.get())
    if (Rider* rider = p->get_component<Rider>()) rider->dismount();
  InitiateLevel();
}

void LevelManager::TurnOffRecoverMsg() {
  set_active(RecoverMsg, false);
  std::vector<GameObject*> tagged = engine().find_with_tag("CurrentLevelEnemy");
  if (tagged.empty())
    warn_log("LevelManager: no object tagged CurrentLevelEnemy to route to");
  else
    set_route_to(tagged.front());
  // Lets the game run again after PauseGameForAttackScene has set the time scale to 0.
  engine().set_time_scale(1);
}

// Leaves the player and the horse alone, while CutSceneFromOtherScriptOn switches those two on as
// well.
void LevelManager::CutSceneFromOtherScript() {
  for (const Handle<GameObject>* g : {&canvas1, &canvas2, &Sheriff, &Camera}) set_active(*g, false);
}

void LevelManager::CutSceneFromOtherScriptOn() {
  for (const Handle<GameObject>* g : {&canvas1, &canvas2, &Player, &Sheriff, &brownhorse, &Camera})
    set_active(*g, true);
  std::vector<GameObject*> tagged = engine().find_with_tag("CurrentLevelEnemy");
  // The route goes to the first child of the first tagged object, so both must exist;
  // TurnOffRecoverMsg routes to the tagged object itself.
  if (tagged.empty() || !tagged.front()->child(0))
    warn_log("LevelManager: no object tagged CurrentLevelEnemy with a child to route to");
  else
    set_route_to(tagged.front()->child(0));
}

// ---- message panels

void LevelManager::TurnOnMsg1() {
  set_active(Level1Message, true);
  engine().set_time_scale(1);
}

void LevelManager::TurnOffMsg1() {
  set_active(Level1Message, false);
  engine().set_time_scale(1);
}

void LevelManager::TurnOnMsg2() {
  LevelReward();
  interstitial_if_available();
  set_active(LevelCompletePanel, true);
  set_route_to(zone_child(1, 2));
  // Cleared so that the next zone cutscene runs its own ending again after an earlier skip.
  iskip1 = false;
  ActivateLevelZone();
}

void LevelManager::TurnOffMsg2() {
  set_active(LevelCompletePanel, false);
  engine().set_time_scale(1);
}

void LevelManager::TurnOffMsg3() {
  TurnOffMsg2();
}

// Called by loadingoff once the loading screen is gone. It differs from TurnOnMsg2 in opening the
// shop panel and in leaving route and zone as they are.
void LevelManager::TurnOnMsg3() {
  LevelReward();
  interstitial_if_available();
  set_active(ShopPanel, true);
  set_active(LevelCompletePanel, true);
  iskip1 = false;
}

// ---- AttackCutSceneScript

void AttackCutSceneScript::bind(ClassBuilder<AttackCutSceneScript>& b) {
  // The registered name is spelt differently from the member. Whatever refers to the field by name
  // needs this exact string, so renaming the member must not change it.
  b.field("currrentScene", &AttackCutSceneScript::currentScene)
      .op("LoadLevel", &AttackCutSceneScript::LoadLevel)
      .op("PauseGameForAttackScene", &AttackCutSceneScript::PauseGameForAttackScene);
}
PRAIRIE_TYPE(AttackCutSceneScript)

void AttackCutSceneScript::on_enable() {
  currentScene = Handle<CutscenePlayer>(game_object().get_component<CutscenePlayer>());
  float duration = currentScene.get() ? static_cast<float>(currentScene.get()->length()) : 0;
  // Scheduled before the LevelManager check, so the object switches itself off even without a
  // manager. A cutscene of 8 s gives 7.9; a missing player counts as length 0 and gives no delay.
  call_later(&AttackCutSceneScript::LoadLevel, std::max(0.0f, duration - 0.1f));
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm) {
    error_log("AttackCutSceneScript: no LevelManager in the scene");
    return;
  }
  // The player and the horse are moved while the cutscene plays, so they are in place when
  // cutSceneOfAfterAttack hands control back. That call also brings back the sheriff hidden here.
  if (GameObject* p = lm->Player.get()) p->set_position(kPlayerPosition);
  if (GameObject* h = lm->brownhorse.get()) h->set_position(kHorsePosition);
  set_active(lm->RecoverMsg, true);
  set_active(lm->Sheriff, false);
}

void AttackCutSceneScript::LoadLevel() {
  game_object().set_active(false);
  if (LevelManager* lm = LevelManager::Instance.get()) lm->cutSceneOfAfterAttack();
  // Scheduled after the object has switched itself off, so the pause depends on call_later still
  // firing for an inactive object.
  call_later(&AttackCutSceneScript::PauseGameForAttackScene, 2);
}

void AttackCutSceneScript::PauseGameForAttackScene() {
  // Freezes the game 2 s after play resumes. LevelManager's TurnOffRecoverMsg sets the scale back
  // to 1.
  engine().set_time_scale(0);
}

}  // namespace prairie
