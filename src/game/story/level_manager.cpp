/*
 * Sets the story scene up from the progress store and keeps its zones, enemies and minimap route
 * in step with the stored level. On start, the LevelRestart counter picks the path: zero runs the
 * fresh set-up, anything else runs the stage set-up taken from the level's table row. Both paths
 * and the completion buttons share the zone helpers, which turn a level number into an element of
 * LevelZone and one of its children. Zones and routes read the stored level at the moment of the
 * call, so the store must be raised before a zone is switched on. Spawning reads the static
 * LevelNumber instead, a copy taken during the fresh set-up.
 */
#include "game/story/level_manager.h"

#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/player_shop_manager.h"
#include "game/common/progress_keys.h"
#include "game/services/ads_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

// LevelInitialize refreshes this copy only for rows that do not skip the intro. InitiateLevel
// picks the enemy data with it, while zones follow stored_level(), so raising the stored level
// does not by itself change which enemies spawn.
int LevelManager::LevelNumber = 0;
// Other scripts reach the controller through this handle and must test it for null, as there may
// be no controller alive.
Handle<LevelManager> LevelManager::Instance;

void LevelScriptable::bind(ClassBuilder<LevelScriptable>& b) {
  b.field("levelNumber", &LevelScriptable::levelNumber)
      .field("enemies", &LevelScriptable::enemies)
      .field("enemypositions", &LevelScriptable::enemypositions);
}
PRAIRIE_TYPE(LevelScriptable)

void LevelScriptable::after_load(LoadContext& ctx) {
  // Spawning alternates between the first two templates, so a level with positions needs a
  // template for each parity it reaches.
  size_t needed = enemypositions.size() >= 2 ? 2 : enemypositions.size();
  // InitiateLevel indexes the templates with i % 2 and no bounds check, so it relies on this test.
  // Five positions need 2 templates, one position needs 1, and none need 0. Only the count is
  // tested: a null entry passes here and is skipped when spawning.
  if (enemies.size() < needed)
    ctx.fail("/enemies", std::to_string(enemypositions.size()) + " positions need " +
                             std::to_string(needed) + " enemy templates, found " +
                             std::to_string(enemies.size()));
}

// Reads the store on each call, so a caller that has just raised the level gets the new number.
int stored_level() {
  return progress().get_int(keys::LevelNumber);
}

void raise_stored(std::string_view key, int by) {
  progress().set_int(key, progress().get_int(key) + by);
}

// There is no upper limit here: a level raised past the last zone is caught by the range check in
// zone().
void raise_stored_level() {
  raise_stored(keys::LevelNumber, 1);
  debug_log("LevelNumber..." + std::to_string(stored_level()));
}

// The quoted names are the ones the data uses, and several differ from the members, such as
// LevelEnimParent for LevelEnemyParent. Renaming a member is harmless, but changing a string cuts
// the field or operation off from data that refers to it.
void LevelManager::bind(ClassBuilder<LevelManager>& b) {
  b.field("Cutscenesnew", &LevelManager::Cutscenesnew)
      .field("cutsceneno", &LevelManager::cutsceneno)
      .field("levels", &LevelManager::levels)
      .field("LevelZone", &LevelManager::LevelZone)
      .field("currentLevelEnemies", &LevelManager::currentLevelEnemies)
      .field("isLevelStarted", &LevelManager::isLevelStarted)
      .field("LevelEnimParent", &LevelManager::LevelEnemyParent)
      .field("LevelEnimRenderer", &LevelManager::LevelEnemyRenderer)
      .field("MinimapItem", &LevelManager::MinimapItem)
      .field("Girl", &LevelManager::Girl)
      .field("KartExplosive", &LevelManager::KartExplosive)
      .field("horsecount", &LevelManager::horsecount)
      .field("islevelwin", &LevelManager::islevelwin)
      .field("cutScenes", &LevelManager::cutScenes)
      .field("currentCutSceneDuration", &LevelManager::currentCutSceneDuration)
      .field("canvas1", &LevelManager::canvas1)
      .field("canvas2", &LevelManager::canvas2)
      .field("Player", &LevelManager::Player)
      .field("Sheriff", &LevelManager::Sheriff)
      .field("Camera", &LevelManager::Camera)
      .field("ImgAfterCutScene", &LevelManager::ImgAfterCutScene)
      .field("lvlFailPanel", &LevelManager::lvlFailPanel)
      .field("unlockableSprites", &LevelManager::unlockableSprites)
      .field("Level1Message", &LevelManager::Level1Message)
      .field("LevelUnlockImage", &LevelManager::LevelUnlockImage)
      .field("LevelUnlockImage1", &LevelManager::LevelUnlockImage1)
      .field("RecoverMsg", &LevelManager::RecoverMsg)
      .field("startingCanvas", &LevelManager::startingCanvas)
      .field("pausePanel", &LevelManager::pausePanel)
      .field("someMinimapRoutes", &LevelManager::someMinimapRoutes)
      .field("dummyVar", &LevelManager::dummyVar)
      .field("level_1_zone", &LevelManager::level_1_zone)
      .field("TutorialHand", &LevelManager::TutorialHand)
      .field("buggyhasbeenParkedinfo", &LevelManager::buggyhasbeenParkedinfo)
      .field("bearleve4objective", &LevelManager::bearLevel4Objective)
      .field("bearCutscene", &LevelManager::bearCutscene)
      .field("Newlevlecutscene", &LevelManager::NewLevelCutscene)
      .field("Leftdoor", &LevelManager::Leftdoor)
      .field("Rightdoor", &LevelManager::Rightdoor)
      .field("buggypos", &LevelManager::buggypos)
      .field("parkedbuggLocation", &LevelManager::parkedBuggyLocation)
      .field("infobuggyparkedpannel", &LevelManager::infoBuggyParkedPanel)
      .field("Level8Zone", &LevelManager::Level8Zone)
      .field("Level9Zone", &LevelManager::Level9Zone)
      .field("Level10Zone", &LevelManager::Level10Zone)
      .field("bear", &LevelManager::bear)
      .field("bearzone", &LevelManager::bearzone)
      .field("level11Failed", &LevelManager::level11Failed)
      .field("destinaitontranfrom", &LevelManager::destinationTransform)
      .field("playerjump", &LevelManager::playerjump)
      .field("playersprint", &LevelManager::playersprint)
      .field("Horsejump", &LevelManager::Horsejump)
      .field("Horsesprint", &LevelManager::Horsesprint)
      .field("hosrseloadingscreen", &LevelManager::horseLoadingScreen)
      .field("brownhorse", &LevelManager::brownhorse)
      .field("mountraaa", &LevelManager::riderMount)
      .field("RateUsPannel", &LevelManager::RateUsPanel)
      .field("mobilemount", &LevelManager::mobilemount)
      .field("mobileInputs", &LevelManager::mobileInputs)
      .field("mobiledismount", &LevelManager::mobiledismount)
      .field("firebutton", &LevelManager::firebutton)
      .field("kickpunchbtn", &LevelManager::kickpunchbtn)
      .field("horsecalled", &LevelManager::horsecalled)
      .field("enemecount", &LevelManager::enemyCount)
      .field("train", &LevelManager::train)
      .field("MountPoint", &LevelManager::MountPoint)
      .field("infomessage", &LevelManager::infomessage)
      .field("horseMaterail", &LevelManager::horseMaterials)
      .field("horseManlowmateril", &LevelManager::horseManeLowMaterials)
      .field("horsetailmaterial", &LevelManager::horseTailMaterials)
      .field("horsebodylow", &LevelManager::horsebodylow)
      .field("horseManlow", &LevelManager::horseManeLow)
      .field("horseTail", &LevelManager::horseTail)
      .field("HorseSprintBtn", &LevelManager::HorseSprintBtn)
      .field("Reticles", &LevelManager::Reticles)
      .field("Bow", &LevelManager::Bow)
      .field("cutscenePlayIndex", &LevelManager::cutscenePlayIndex)
      .field("currentlyHighlightedItems", &LevelManager::currentlyHighlightedItems)
      .field("LevelsCutscenes", &LevelManager::LevelsCutscenes)
      .field("ObjectivePanel", &LevelManager::ObjectivePanel)
      .field("LevelCompletePanel", &LevelManager::LevelCompletePanel)
      .field("ShopPanel", &LevelManager::ShopPanel)
      .field("LevelcompleteDescription", &LevelManager::LevelcompleteDescription)
      .field("levelrewardText", &LevelManager::levelrewardText)
      .field("TotalrewardText", &LevelManager::TotalrewardText)
      .field("TotalGameCoins", &LevelManager::TotalGameCoins)
      .field("TotalGameCoinsFailed", &LevelManager::TotalGameCoinsFailed)
      .field("RewardPanel", &LevelManager::RewardPanel)
      .field("CompleteLevelNumber", &LevelManager::CompleteLevelNumber)
      .field("isLevel6", &LevelManager::isLevel6)
      .field("whistleButton", &LevelManager::whistleButton)
      .field("LevelNumberText", &LevelManager::LevelNumberText)
      .field("weaponaimevent", &LevelManager::weaponaimevent)
      .field("weponhostler", &LevelManager::weaponHolster)
      .field("Dismount", &LevelManager::Dismount)
      .field("iskip1", &LevelManager::iskip1)
      .field("iskip4", &LevelManager::iskip4)
      .field("iskip3", &LevelManager::iskip3)
      .static_field("LevelNumber", &LevelManager::LevelNumber)
      .static_field("Instance", &LevelManager::Instance)
      // set-ups, spawning, minimap
      .op("LevelInitialize", &LevelManager::LevelInitialize)
      .op("NextLevel", &LevelManager::NextLevel)
      .op("ActivateLevelZone", &LevelManager::ActivateLevelZone)
      .op("InitiateLevel", &LevelManager::InitiateLevel)
      .op("ActivateEnemies", &LevelManager::ActivateEnemies)
      .op("setRoute", &LevelManager::setRoute)
      .op("UpdateMinimapRendererForCurrentLevel",
          &LevelManager::UpdateMinimapRendererForCurrentLevel)
      .op("RemovePreviousMinimapHighlights", &LevelManager::RemovePreviousMinimapHighlights)
      .op("ActivateObjectivePanel", &LevelManager::ActivateObjectivePanel)
      .op("checktutorail", &LevelManager::checktutorial)
      .op("TurnOffStartImg", &LevelManager::TurnOffStartImg)
      .op("playerOnoff", &LevelManager::playerOnoff)
      .op("level4okbtn", &LevelManager::level4okbtn)
      .op("level4Completeokbtn", &LevelManager::level4Completeokbtn)
      .op("levle5completedokbtn", &LevelManager::levle5completedokbtn)
      .op("levle6completedokbtn", &LevelManager::levle6completedokbtn)
      .op("levle7completedokbtn", &LevelManager::levle7completedokbtn)
      .op("levle8completedokbtn", &LevelManager::levle8completedokbtn)
      .op("levle9completedokbtn", &LevelManager::levle9completedokbtn)
      .op("OnRaceLevel", &LevelManager::OnRaceLevel)
      // cutscenes and messages
      .op("startcutscene", &LevelManager::startcutscene)
      .op("cutscenedelay", &LevelManager::cutscenedelay)
      .op("skipAddbtn", &LevelManager::skipAddbtn)
      .op("thirrdlevelcutscene", &LevelManager::thirdlevelcutscene)
      .op("level3skiptaddbtn", &LevelManager::level3skipaddbtn)
      .op("level4cutscne", &LevelManager::level4cutscene)
      .op("Skipaddlevel4", &LevelManager::Skipaddlevel4)
      .op("startcutscene7thOn", &LevelManager::startcutscene7thOn)
      .op("OnObjectiveOk", &LevelManager::OnObjectiveOk)
      .op("PlayFinishCutscene", &LevelManager::PlayFinishCutscene)
      .op("cutSceneOfAfterAttack", &LevelManager::cutSceneOfAfterAttack)
      .op("CutSceneFromOtherScript", &LevelManager::CutSceneFromOtherScript)
      .op("CutSceneFromOtherScriptOn", &LevelManager::CutSceneFromOtherScriptOn)
      .op("TurnOnMsg1", &LevelManager::TurnOnMsg1)
      .op("TurnOffMsg1", &LevelManager::TurnOffMsg1)
      .op("TurnOnMsg2", &LevelManager::TurnOnMsg2)
      .op("TurnOffMsg2", &LevelManager::TurnOffMsg2)
      .op("TurnOffMsg3", &LevelManager::TurnOffMsg3)
      .op("TurnOnMsg3", &LevelManager::TurnOnMsg3)
      .op("TurnOfRecovermsg", &LevelManager::TurnOffRecoverMsg)
      .op("OnEndCutscene", &LevelManager::OnEndCutscene)
      .op("TurnOfCutScene", &LevelManager::TurnOffCutScene)
      .op("TurnOffWithWait", &LevelManager::TurnOffWithWait)
      .op("lodingoff", &LevelManager::loadingoff)
      .op("onlevel4cutSceneEnd", &LevelManager::onlevel4cutSceneEnd)
      .op("level7thonEndCutscene", &LevelManager::level7thonEndCutscene)
      .op("Unequiped", &LevelManager::Unequip)
      .sequence("cutsceneon", &LevelManager::cutsceneon)
      .sequence("TurnOnCutScene", &LevelManager::TurnOnCutScene)
      .sequence("level4cutsceneon", &LevelManager::level4cutsceneon)
      .sequence("bearoOjbectives", &LevelManager::bearObjectives)
      .sequence("level7thonWardCutscene", &LevelManager::level7thOnwardCutscene)
      .sequence("PlayCutscene", &LevelManager::PlayCutscene)
      .sequence("FinishCutscene", &LevelManager::FinishCutscene)
      .sequence("ImgOffAfterCutScene", &LevelManager::ImgOffAfterCutScene)
      // rewards, pause, exits
      .op("LevelReward", &LevelManager::LevelReward)
      .op("CompleteLevel", &LevelManager::CompleteLevel)
      .op("LevelCompleteOkBtn", &LevelManager::LevelCompleteOkBtn)
      .op("DoubleReward", &LevelManager::DoubleReward)
      .op("RewardOnAd", &LevelManager::RewardOnAd)
      .op("RewardCross", &LevelManager::RewardCross)
      .op("Skiplevel", &LevelManager::Skiplevel)
      .op("Paused", &LevelManager::Paused)
      .op("Resume", &LevelManager::Resume)
      .op("GameEnd", &LevelManager::GameEnd)
      .op("Restart", &LevelManager::Restart)
      .op("Home", &LevelManager::Home)
      .op("rrestartlevel", &LevelManager::restartlevel)
      .op("rewspawn", &LevelManager::respawn)
      .op("levle12completedokbtn", &LevelManager::levle12completedokbtn)
      .op("level8completedokbtn", &LevelManager::level8completedokbtn)
      .op("rateusbtn", &LevelManager::rateusbtn)
      .op("RewardedAdShow", &LevelManager::RewardedAdShow)
      .op("level15started", &LevelManager::level15started);
  // The operations of the single-level moments are added to the same builder from their own topic
  // file, so a new one there needs no line in the list above.
  bind_events(b);
}
PRAIRIE_TYPE(LevelManager)

// ---- helpers

GameObject* LevelManager::zone(int level) const {
  // With 15 zones, level 14 passes while -1 and 15 are logged and give null.
  if (level < 0 || static_cast<size_t>(level) >= LevelZone.size()) {
    error_log("LevelManager: no level zone " + std::to_string(level) + " (the scene has " +
              std::to_string(LevelZone.size()) + ")");
    return nullptr;
  }
  // An element in range can still resolve to null, and that case is not logged. Callers therefore
  // have to test the result even for a valid level.
  return LevelZone[static_cast<size_t>(level)].get();
}

// The children of a zone are addressed by position: 0 is the usual route target, 1 the objective
// that some levels switch on, 2 the player's pose and 3 the horse's pose. Reordering them in the
// scene breaks these lookups without any error as long as the index exists.
GameObject* LevelManager::zone_child(int level, size_t child) const {
  GameObject* z = zone(level);
  if (!z) return nullptr;
  GameObject* c = z->child(child);
  if (!c)
    error_log("LevelManager: level zone " + std::to_string(level) + " has no child " +
              std::to_string(child));
  return c;
}

GameObject* LevelManager::current_zone() const {
  // Uses the stored level and not the static LevelNumber, which may lag behind it.
  return zone(stored_level());
}

void LevelManager::set_route_to(GameObject* t) {
  RouteGuide* route = someMinimapRoutes.get();
  if (!route) return;
  // Both end points are set before calculate(), and the route is shown only after that. The start
  // is set again for each route, so callers need not have set it.
  route->set_start_point(Player.get());
  route->set_destination_point(t);
  route->calculate();
  route->show();
}

// A null item is ignored, which lets callers pass the result of a component lookup straight in.
// With `remember` the item goes on the list that RemovePreviousMinimapHighlights clears; without
// it, as for spawned enemies, that method leaves the highlight alone.
void LevelManager::highlight(prairie::MinimapItem* item, bool remember) {
  if (!item) return;
  if (MinimapHighlighter* h = LevelEnemyRenderer.get()) h->add_item(item);
  // The member MinimapItem hides the type of the same name inside this class, hence the prairie::
  // prefix on the type. It holds just the item highlighted last.
  MinimapItem = Handle<prairie::MinimapItem>(item);
  if (remember) currentlyHighlightedItems.push_back(Handle<prairie::MinimapItem>(item));
}

// The horse and the player are placed independently, so a missing pose or object on one side does
// not stop the other from being moved.
void LevelManager::place_rider_at_zone_poses(int level) {
  if (GameObject* horse_pose = zone_child(level, 3))
    if (GameObject* horse = brownhorse.get()) {
      horse->set_position(horse_pose->position());
      horse->set_rotation(horse_pose->rotation());
    }
  if (GameObject* player_pose = zone_child(level, 2))
    if (GameObject* player = Player.get()) {
      player->set_position(player_pose->position());
      player->set_rotation(player_pose->rotation());
    }
}

// Switches one zone on and leaves the others as they are, unlike ActivateLevelZone.
void LevelManager::activate_zone(int level) {
  if (GameObject* z = zone(level)) z->set_active(true);
}

// ---- creation and start

void LevelManager::awake() {
  // A handle that still resolves is kept, so a second controller does not replace a living one.
  // One left over from an earlier scene resolves to nothing and is replaced.
  if (!Instance.get()) Instance = Handle<LevelManager>(this);
  // kills_ is a member that refers back to this controller, so the registration must not outlast
  // the object; on_destroy takes it out again.
  set_kill_rule(KillRuleOwner::Story, *this, kills_);
  ProgressStore& store = progress();
  // keys::One marks that this block has run. The saved level number is thus reset once per store,
  // and later starts keep it.
  if (store.get_int(keys::One) == 0) {
    store.set_int(keys::SavedLevelNumber, 0);
    store.set_int(keys::One, 1);
  }
  Device& device = engine().device();
  device.set_target_frame_rate(device.refresh_rate());
}

void LevelManager::on_destroy() {
  clear_kill_rule(KillRuleOwner::Story, *this);
}

void LevelManager::start() {
  if (AdsController* ads = AdsController::Instance()) {
    ads->RequestSmallBanner();
    ads->RequestSmallBanner2();
  }
  ProgressStore& store = progress();
  // A one-shot flag: it is cleared as it is consumed, so the levels are forced only once. This has
  // to come before the set-ups below, which read the stored level.
  if (store.get_int(keys::switchscene) == 1) {
    store.set_int(keys::switchscene, 0);
    store.set_int(keys::LevelNumber, 5);
    store.set_int(keys::SavedLevelNumber, 8);
    debug_log("LevelNumber count return...." + std::to_string(stored_level()));
  }
  pay_owed_level_reward();  // a won level's reward the game was left before showing
  // Filled after the owed reward has been handled, so a balance changed by that payment is the one
  // shown.
  if (Text* t = TotalGameCoins.get())
    t->set_text(Text16::from_utf8(std::to_string(store.get_int(keys::Coins))));
  if (store.get_int(keys::LevelRestart) != 0) {
    // NextLevel does not switch these three on itself. On the other path LevelInitialize takes
    // care of the inputs and the horse.
    set_active(mobileInputs, true);
    set_active(brownhorse, true);
    set_active(whistleButton, true);
    NextLevel();
  } else {
    LevelInitialize();
  }
  // The label comes from SavedLevelNumber, counted from zero, and not from the story level. After
  // the switchscene branch above the story level is 5 and the saved number 8, so the label reads
  // 9.
  if (Text* t = LevelNumberText.get())
    t->set_text(Text16::from_utf8(std::to_string(store.get_int(keys::SavedLevelNumber) + 1)));
  store.set_int(keys::Mode1, 1);
  if (RouteGuide* route = someMinimapRoutes.get()) route->set_start_point(Player.get());
}

// ---- the fresh set-up

void LevelManager::LevelInitialize() {
  // Must run before the minimap update further down, which adds this level's item to the list
  // being emptied here.
  RemovePreviousMinimapHighlights();
  isLevelStarted = true;
  for (const Handle<GameObject>* g : {&canvas1, &canvas2, &Player, &Camera, &brownhorse})
    set_active(*g, true);
  set_active(mobileInputs, true);
  call_later(&LevelManager::TurnOffStartImg, 2);

  ProgressStore& store = progress();
  // This reads the level before the key is known to exist; an absent key reads as 0, so a new
  // player gets the row of level 0.
  if (!level_row(store.get_int(keys::LevelNumber)).skips_intro) {
    set_active(TutorialHand, store.get_int(keys::tutorial) == 0);
    // Writes the 0 explicitly, so that a later has() finds the key.
    if (!store.has(keys::LevelNumber)) store.set_int(keys::LevelNumber, 0);
    // Has to precede the next line, which looks up the row by this copy.
    LevelNumber = stored_level();
    if (level_row(LevelNumber).start_message) call_later(&LevelManager::TurnOnMsg1, 2);
    CheckGirlCutScene();
  }

  // The horse wears the look of the horse chosen in the menu.
  int horse = store.get_int(keys::CurrentHorse);
  struct Part {
    Handle<GameObject>* object;
    std::vector<Material*>* materials;
    const char* field;
  };
  // Each part is dressed on its own against its own array. If the arrays differ in length, one
  // part can change while another keeps its look: horse 3 needs at least four entries in each.
  for (const Part& p : {Part{&horsebodylow, &horseMaterials, "horseMaterail"},
                        Part{&horseManeLow, &horseManeLowMaterials, "horseManlowmateril"},
                        Part{&horseTail, &horseTailMaterials, "horsetailmaterial"}}) {
    GameObject* g = p.object->get();
    MeshRenderer* r = g ? g->get_component<MeshRenderer>() : nullptr;
    if (!r) continue;
    // A stored horse outside the arrays (a damaged or newer save) keeps the content's look
    // instead of reading past the end.
    if (horse < 0 || static_cast<size_t>(horse) >= p.materials->size()) {
      // The log uses the bound field name, spelling included, so that it can be found in the scene
      // data.
      warn_log(std::string("LevelManager: no ") + p.field + " entry for horse " +
               std::to_string(horse) + "; the horse keeps its look");
      continue;
    }
    r->set_shared_material((*p.materials)[static_cast<size_t>(horse)]);
  }

  set_active(brownhorse, true);
  // Past the race there is no zone to ride to: only the rate panel.
  if (level_row(stored_level()).story_end) {
    OnRaceLevel();
    return;
  }
  ActivateLevelZone();
  // A fallback destination: the call after it replaces this route when it finds a target, and the
  // route to level_1_zone stays when the zone is missing or has no children.
  set_route_to(level_1_zone.get());
  UpdateMinimapRendererForCurrentLevel();

  // A negative ward_cutscene means that nothing is started here; 0 counts as a real value.
  if (level_row(stored_level()).ward_cutscene >= 0) {
    cutscenePlayIndex = 0;
    startcutscene7thOn();
  }
}

void LevelManager::UpdateMinimapRendererForCurrentLevel() {
  int level = stored_level();
  // A row with its own routine takes over completely, so neither the highlight nor the default
  // route below is applied for it.
  if (StoryLevel::Step route = level_row(level).fresh_route) {
    route(*this, level);
    return;
  }
  GameObject* z = zone(level);
  if (!z || z->child_count() == 0) return;
  GameObject* target = z->child(0);
  // A target without a minimap item is simply not highlighted; the route to it is still set.
  highlight(target->get_component<prairie::MinimapItem>(), true);
  setRoute(Handle<GameObject>(target));
}

void LevelManager::RemovePreviousMinimapHighlights() {
  MinimapHighlighter* h = LevelEnemyRenderer.get();
  for (const Handle<prairie::MinimapItem>& item : currentlyHighlightedItems)
    if (item.get() && h) h->remove_item(item.get());
  // The list is emptied even when there is no highlighter or an item has gone, so stale handles do
  // not pile up.
  currentlyHighlightedItems.clear();
}

void LevelManager::TurnOffStartImg() {
  set_active(startingCanvas, false);
}

void LevelManager::checktutorial() {
  progress().set_int(keys::tutorial, 1);
  set_active(TutorialHand, false);
}

void LevelManager::ActivateObjectivePanel() {
  set_active(ObjectivePanel, true);
}

// ---- the stage set-up

void LevelManager::NextLevel() {
  ProgressStore& store = progress();
  int stage = store.get_int(keys::LevelRestart);
  int level = stored_level();
  // Stage counters 1 and 2 set up only the level whose row names them.
  const StoryLevel& row = level_row(level);
  bool early_stage = stage == 1 || stage == 2;
  // Stages 1 and 2 must equal the row's stage, while any other value is compared with 0. At stage
  // 1 a row with stage 1 is set up and a row with stage 0 is not; at stage 3 a row with stage 0 is
  // set up and a row with stage 2 is not. Without a match the rest of this method still runs.
  if (row.stage_setup && row.stage == (early_stage ? stage : 0)) row.stage_setup(*this, level);
  set_active(LevelCompletePanel, false);
  call_later(&LevelManager::ActivateObjectivePanel, 0.5f);
  // The start overlay goes as after a fresh set-up; left up, it would cover every level played
  // after the first.
  call_later(&LevelManager::TurnOffStartImg, 2);
  if (PlayerShopManager* shop = PlayerShopManager::instance.get()) shop->UpdateChanges();
}

void LevelManager::level4okbtn() {
  set_active(LevelCompletePanel, false);
  // These zones are named by fixed index, so the result does not depend on the stored level.
  if (GameObject* z = zone(3)) z->set_active(true);
  if (GameObject* z = zone(14)) z->set_active(false);
  set_active(mobilemount, true);
}

void LevelManager::level4Completeokbtn() {
  // The raise comes first because the zone and route calls below read the stored level: from 3,
  // zone 4 is switched on and the route leads to its child 0.
  progress().set_int(keys::LevelNumber, stored_level() + 1);
  CompleteLevel();
  ActivateLevelZone();
  set_active(train, false);
  set_route_to(zone_child(stored_level(), 0));
}

void LevelManager::levle5completedokbtn() {
  ActivateLevelZone();
  // Neither the level nor the reward is touched here. A zone without this child stays switched on,
  // but the route is left as it was.
  GameObject* objective = zone_child(stored_level(), 1);
  if (!objective) return;
  objective->set_active(true);
  set_route_to(zone_child(stored_level(), 0));
}

void LevelManager::levle6completedokbtn() {
  ActivateLevelZone();
  GameObject* objective = zone_child(stored_level(), 1);
  if (!objective) return;
  objective->set_active(true);
  // Here the target is the first child of the objective itself, not child 0 of the zone as in the
  // operation before.
  set_route_to(objective->child(0));
}

void LevelManager::levle7completedokbtn() {
  ActivateLevelZone();
  set_route_to(Level8Zone.get());
}

void LevelManager::levle8completedokbtn() {
  // Runs before the zone switch, so a stored level changed by it decides which zone comes on.
  CompleteLevel();
  ActivateLevelZone();
  set_route_to(Level9Zone.get());
}

void LevelManager::levle9completedokbtn() {
  CompleteLevel();
  ActivateLevelZone();
  set_route_to(Level10Zone.get());
}

void LevelManager::OnRaceLevel() {
  set_active(RateUsPanel, true);
}

// ---- zones, spawning, route

void LevelManager::ActivateLevelZone() {
  // All zones go off before one comes on, so at most the current one is left active. With a stored
  // level out of range none is, and zone() logs the number.
  for (const Handle<GameObject>& z : LevelZone) set_active(z, false);
  if (GameObject* z = current_zone()) z->set_active(true);
}

void LevelManager::InitiateLevel() {
  // Negative, past-the-end and null entries all stop here, before anything is spawned and with
  // isLevelStarted left as it was.
  if (LevelNumber < 0 || static_cast<size_t>(LevelNumber) >= levels.size() ||
      !levels[static_cast<size_t>(LevelNumber)]) {
    error_log("LevelManager: no enemy data for level " + std::to_string(LevelNumber));
    return;
  }
  const LevelScriptable& data = *levels[static_cast<size_t>(LevelNumber)];
  for (size_t i = 0; i < data.enemypositions.size(); ++i) {
    // Five positions use templates 0, 1, 0, 1, 0; entries from the third on are not used.
    Template* t = data.enemies[i % 2];
    // A null template loses its position, so fewer enemies than positions can appear.
    if (!t) continue;
    // The quaternion (1, 0, 0, 0) has w first and means no rotation, so enemies start unrotated.
    GameObject* enemy = engine().instantiate(*t, data.enemypositions[i], glm::quat(1, 0, 0, 0),
                                             LevelEnemyParent.get());
    if (!enemy) continue;
    // The list is appended to and not cleared here, so a second call adds to the enemies already
    // in it.
    currentLevelEnemies.push_back(Handle<GameObject>(enemy));
    highlight(enemy->get_component_in_children<prairie::MinimapItem>(true), false);
  }
  isLevelStarted = true;
}

void LevelManager::ActivateEnemies() {
  InitiateLevel();
  // The search must follow the spawning, or the new enemies could not be found. Only the first
  // object returned is used, and the route goes to its child 0. If there is none, the enemies stay
  // spawned and the old route stands.
  std::vector<GameObject*> tagged = engine().find_with_tag("CurrentLevelEnemy");
  if (tagged.empty() || !tagged.front()->child(0)) {
    warn_log("LevelManager: no object tagged CurrentLevelEnemy with a child to route to");
    return;
  }
  set_route_to(tagged.front()->child(0));
}

// The form of set_route_to that takes a handle, as registered in bind; the handle is resolved at
// the moment of the call.
void LevelManager::setRoute(Handle<GameObject> t) {
  set_route_to(t.get());
}

}  // namespace prairie
