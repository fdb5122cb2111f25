// The story's scripted moments of single levels: the zones the player rides into, the doors,
// the kart and the girl, parking the buggy (the hand-over to mission mode), the bear zone, the
// train and the bridge, the timed completions of levels 4 to 6 and the horse race of level 17.
#include <string>

#include "game/common/analytics_events.h"
#include "game/common/progress_keys.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/packages/waypoint.h"
#include "platform/sdk/analytics.h"

namespace prairie {

namespace {
// A null object gives null, so handle targets can be passed in unchecked. The result is also null
// when no item is found.
prairie::MinimapItem* item_of(GameObject* g) {
  return g ? g->get_component_in_children<prairie::MinimapItem>(true) : nullptr;
}
}  // namespace

// Registers the methods under the names by which they are called from outside the code. Several
// strings differ from the method names, such as "fithcomplete" for fifthcomplete, so a method can
// be renamed freely but its string cannot. The two routines returning a Task are registered as
// sequences, the others as plain operations.
void LevelManager::bind_events(ClassBuilder<LevelManager>& b) {
  b.op("zoneMethod", &LevelManager::zoneMethod)
      .op("ZoneOne", &LevelManager::ZoneOne)
      .op("RoundZoneRed", &LevelManager::RoundZoneRed)
      .op("BuggyParked", &LevelManager::BuggyParked)
      .op("BearZone", &LevelManager::BearZone)
      .op("TrainOneZone", &LevelManager::TrainOneZone)
      .op("WoodenBridge", &LevelManager::WoodenBridge)
      .op("CheckGirlCutScene", &LevelManager::CheckGirlCutScene)
      .op("showparkedbuggyPannel", &LevelManager::showparkedbuggyPanel)
      .op("showbuggypannel", &LevelManager::showbuggypanel)
      .sequence("infoparkedbuggy", &LevelManager::infoparkedbuggy)
      .sequence("infomeegbuggyhasbeenParked", &LevelManager::infomsgbuggyhasbeenParked)
      .op("lodingscreenlevel3", &LevelManager::loadingscreenlevel3)
      .op("TurnOnMsg4", &LevelManager::TurnOnMsg4)
      .op("Level4cutsceneEndMiniMap", &LevelManager::Level4cutsceneEndMiniMap)
      .op("fithcomplete", &LevelManager::fifthcomplete)
      .op("level5complete", &LevelManager::level5complete)
      .op("loadingscreenlevl5", &LevelManager::loadingscreenlevel5)
      .op("sixthcomlete", &LevelManager::sixthcomplete)
      .op("level6complete", &LevelManager::level6complete)
      .op("loadingscreenlevl6", &LevelManager::loadingscreenlevel6)
      .op("seventhcomplete", &LevelManager::seventhcomplete)
      .op("level7complete", &LevelManager::level7complete)
      .op("loadingscreenlevl7", &LevelManager::loadingscreenlevel7)
      .op("level8strartokbtn", &LevelManager::level8startokbtn)
      .op("checkhorserace", &LevelManager::checkhorserace)
      .op("OnhorseSprintBtn", &LevelManager::OnhorseSprintBtn)
      .op("btnoffracinglevel", &LevelManager::btnoffracinglevel)
      .op("dismount", &LevelManager::dismount)
      .op("storedhorse", &LevelManager::storedhorse);
}

// Looks on the player object first and among its children second, so a Rider on the object itself
// wins. Gives null without a player or a Rider, which callers must check.
Rider* LevelManager::player_rider() const {
  GameObject* p = Player.get();
  if (!p) return nullptr;
  if (Rider* r = p->get_component<Rider>()) return r;
  return p->get_component_in_children<Rider>(true);
}

// Raises Dismount only for a mounted player; on foot, or without a Rider, nothing happens.
void LevelManager::dismount_if_riding() {
  if (Rider* r = player_rider(); r && r->is_riding()) Dismount.invoke();
}

// ---- zones

void LevelManager::zoneMethod() {
  // Dismounting comes first because the cutscene routine goes on to switch both the player and the
  // horse off.
  dismount_if_riding();
  startcutscene();
}

// The doors open only for a player on foot. A mounted player is dismounted and shown the message,
// and the early return leaves the doors shut, so opening them takes another call. A missing Rider
// counts as being on foot.
void LevelManager::ZoneOne() {
  if (Rider* r = player_rider(); r && r->is_riding()) {
    Dismount.invoke();
    set_active(infomessage, true);
    return;
  }
  if (Animator* a = Leftdoor.get()) a->set_trigger("DoorLeftOpen");
  if (Animator* a = Rightdoor.get()) a->set_trigger("RightOpenDoor");
}

void LevelManager::RoundZoneRed() {
  // Switches off the first two children of the current zone before its cutscene starts; a missing
  // zone or child is passed over and the cutscene starts all the same.
  if (GameObject* z = current_zone())
    for (size_t i : {0u, 1u})
      if (GameObject* c = z->child(i)) c->set_active(false);
  startcutscene();
}

// Starts the chain that wins the level: the message for 4 s, the loading screen for 3 s, then
// loadingscreenlevel3 with the reward, about 7 s after parking. The buttons are set here one by
// one because playerOnoff would also switch the player and the horse.
void LevelManager::BuggyParked() {
  dismount_if_riding();
  start_sequence(&LevelManager::infomsgbuggyhasbeenParked);
  set_active(playerjump, true);
  set_active(playersprint, true);
  set_active(Horsejump, false);
  set_active(Horsesprint, false);
}

void LevelManager::BearZone() {
  dismount_if_riding();
  level4cutscene();
}

void LevelManager::TrainOneZone() {
  dismount_if_riding();
  // The marker belongs to child 0 of the stored level's zone. It is taken off before the cutscene,
  // whose ending may change the level or its zone.
  if (MinimapHighlighter* h = LevelEnemyRenderer.get())
    h->remove_item(item_of(zone_child(stored_level(), 0)));
  startcutscene();
}

// Same steps as TrainOneZone, but it leads into the cutscenes counted by cutsceneno instead of the
// zone cutscene.
void LevelManager::WoodenBridge() {
  dismount_if_riding();
  if (MinimapHighlighter* h = LevelEnemyRenderer.get())
    h->remove_item(item_of(zone_child(stored_level(), 0)));
  startcutscene7thOn();
}

// ---- the kart, the girl and the buggy

void LevelManager::CheckGirlCutScene() {
  // Goes by the LevelNumber member; for a level whose row lacks kart_and_girl the call has no
  // effect.
  if (!level_row(LevelNumber).kart_and_girl) return;
  set_active(Girl, false);
  set_active(KartExplosive, true);
  highlight(item_of(KartExplosive.get()), false);
  if (MinimapHighlighter* h = LevelEnemyRenderer.get()) h->remove_item(item_of(Sheriff.get()));
  set_active(Sheriff, false);
  // Only the first tagged object is used, and the route leads to its first child. When none is
  // found the route keeps its old destination, but the girl, the kart and the sheriff have already
  // been switched.
  std::vector<GameObject*> kart = engine().find_with_tag("Explosive");
  if (kart.empty()) {
    error_log("LevelManager: no object tagged \"Explosive\" for the kart's route");
    return;
  }
  if (RouteGuide* route = someMinimapRoutes.get()) route->set_destination_point(kart[0]->child(0));
}

void LevelManager::showparkedbuggyPanel() {
  set_active(buggyhasbeenParkedinfo, true);
}

// Leaves the panel open; infoparkedbuggy is the variant that closes it again after 5.3 s.
void LevelManager::showbuggypanel() {
  set_active(infoBuggyParkedPanel, true);
}

Task LevelManager::infoparkedbuggy() {
  set_active(infoBuggyParkedPanel, true);
  co_await wait(5.3f);
  set_active(infoBuggyParkedPanel, false);
}

Task LevelManager::infomsgbuggyhasbeenParked() {
  set_active(buggyhasbeenParkedinfo, true);
  // Written at once, before both waits, and so apart from the transaction in loadingscreenlevel3
  // that raises the level 7 s later.
  progress().set_int(keys::switchscene, 1);
  debug_log("switchscene....." + std::to_string(progress().get_int(keys::switchscene)));
  co_await wait(4);
  set_active(buggyhasbeenParkedinfo, false);
  set_active(horseLoadingScreen, true);
  call_later(&LevelManager::loadingscreenlevel3, 3);
}

// TurnOnMsg4 is called between the raise and land_step on purpose: its reward and its LevelRestart
// write then belong to the same transaction. Moving it below land_step would split them.
void LevelManager::loadingscreenlevel3() {
  StoreTransaction txn(progress());  // the raise, its reward and the stage land together
  set_active(horseLoadingScreen, false);
  raise_stored(keys::LevelNumber, 2);
  TurnOnMsg4();
  keys::land_step(txn, "the story level won by parking");
}

// Opens no transaction of its own and relies on the one in loadingscreenlevel3 to keep its writes
// together.
void LevelManager::TurnOnMsg4() {
  LevelReward();
  interstitial_if_available();
  Analytics::get().log_event(events::Level_9_completed);
  raise_stored(keys::LevelRestart, 2);
  debug_log("LevelRestart....." + std::to_string(progress().get_int(keys::LevelRestart)));
  set_active(LevelCompletePanel, true);
  if (MinimapHighlighter* h = LevelEnemyRenderer.get())
    h->remove_item(item_of(parkedBuggyLocation.get()));
}

// ---- the bear

void LevelManager::Level4cutsceneEndMiniMap() {
  set_active(bearCutscene, false);
  // The route is turned to child 1 of zone 3, whatever level is stored.
  if (RouteGuide* route = someMinimapRoutes.get()) route->set_destination_point(zone_child(3, 1));
  set_active(mobileInputs, true);
}

// ---- timed completions of levels 4 to 6 (the loading screen in between)

void LevelManager::fifthcomplete() {
  // First of three timed steps: 2 s until the loading screen, 3 s until loadingscreenlevel5, so
  // the reward comes 5 s after this call. The chains for levels 6 and 7 keep the same times.
  call_later(&LevelManager::level5complete, 2);
}

void LevelManager::level5complete() {
  set_active(horseLoadingScreen, true);
  call_later(&LevelManager::loadingscreenlevel5, 3);
}

// Pays and shows the panel but raises neither LevelNumber nor LevelRestart, unlike the steps for
// levels 6 and 7, so it needs no transaction around several writes.
void LevelManager::loadingscreenlevel5() {
  iskip1 = false;
  set_active(horseLoadingScreen, false);
  LevelReward();
  interstitial_if_available();
  set_active(LevelCompletePanel, true);
}

void LevelManager::sixthcomplete() {
  call_later(&LevelManager::level6complete, 2);
}

void LevelManager::level6complete() {
  set_active(horseLoadingScreen, true);
  call_later(&LevelManager::loadingscreenlevel6, 3);
}

void LevelManager::loadingscreenlevel6() {
  set_active(horseLoadingScreen, false);
  StoreTransaction txn(progress());  // the reward, the raise and the stage land together
  LevelReward();
  Analytics::get().log_event(events::Level_10_completed);
  raise_stored(keys::LevelNumber, 1);
  raise_stored(keys::LevelRestart, 1);
  // Comes before the panels open, so the player cannot press a button there while the level's
  // progress is still pending.
  keys::land_step(txn, "the story level won at the loading screen");
  set_active(ShopPanel, true);
  set_active(LevelCompletePanel, true);
  iskip1 = false;
}

void LevelManager::seventhcomplete() {
  call_later(&LevelManager::level7complete, 2);
}

void LevelManager::level7complete() {
  set_active(horseLoadingScreen, true);
  call_later(&LevelManager::loadingscreenlevel7, 3);
}

void LevelManager::loadingscreenlevel7() {
  set_active(horseLoadingScreen, false);
  StoreTransaction txn(progress());  // the reward, the raise and the stage land together
  LevelReward();
  Analytics::get().log_event(events::Level_11_completed);
  raise_stored(keys::LevelNumber, 1);
  raise_stored(keys::LevelRestart, 1);
  keys::land_step(txn, "the story level won at the loading screen");
  debug_log("LevelRestart....." + std::to_string(progress().get_int(keys::LevelRestart)));
  // Kept after land_step, so the reward and both raises have been dealt with before an ad can come
  // up.
  interstitial_if_available();
  set_active(LevelCompletePanel, true);
  iskip1 = false;
}

// ---- the horse race of level 17

void LevelManager::level8startokbtn() {
  // Moves Race from 0 to 1 only; a later value is kept, so pressing the button again does not set
  // it back.
  if (progress().get_int(keys::Race) == 0) progress().set_int(keys::Race, 1);
  // Children 1 and 2 of zone 17 are the rivals, and enabling their PathFollower sets them off. A
  // missing rival is passed over, while one without the component is logged.
  for (size_t i : {1u, 2u})
    if (GameObject* rival = zone_child(17, i)) {
      if (PathFollower* f = rival->get_component<PathFollower>())
        f->set_enabled(true);
      else
        error_log("LevelManager: rival " + rival->path() + " has no PathFollower");
    }
}

// Acts only when horsecount is exactly 3, so calls at 1 or 2 change nothing. islevelwin has to be
// settled before the call that sees 3, since it alone chooses between paying and the failed panel.
void LevelManager::checkhorserace() {
  if (horsecount != 3) return;
  Handle<GameObject> panel;
  if (islevelwin) {
    // The pay and the raise to the story's end land together, so the race pays once: the
    // complete panel's OK goes on to the rate panel instead of setting the race up again.
    StoreTransaction txn(progress());
    LevelReward();
    raise_stored_level();
    keys::land_step(txn, "the won horse race");
    panel = LevelCompletePanel;
  } else {
    panel = level11Failed;
  }
  // Starts after the transaction's block has closed, so it is not held open through the 2 s delay.
  start_sequence(delay(panel));
}

// The handle is taken by value because the caller's local panel is gone long before the wait ends;
// a reference would dangle. The coins are read after the wait, so the text shows the balance at
// that moment, a win's reward included.
Task LevelManager::delay(Handle<GameObject> panel) {
  co_await wait(2);
  if (Text* t = TotalGameCoinsFailed.get())
    t->set_text(Text16::from_utf8(std::to_string(progress().get_int(keys::Coins))));
  set_active(panel, true);
}

void LevelManager::OnhorseSprintBtn() {
  // Only ever switches the button on; on a level without a horse race it keeps its state.
  if (level_row(stored_level()).horse_race) set_active(HorseSprintBtn, true);
}

// Sets the buttons for racing, the reverse of what playerOnoff does with jump and sprint: the
// horse's pair on, the on-foot pair off, together with dismounting, firing, punching and calling
// the horse.
void LevelManager::btnoffracinglevel() {
  set_active(Horsejump, true);
  set_active(Horsesprint, true);
  for (const Handle<GameObject>* g :
       {&playerjump, &playersprint, &mobiledismount, &firebutton, &kickpunchbtn, &horsecalled})
    set_active(*g, false);
}

// ---- riding

void LevelManager::dismount() {
  // Raises the event without asking whether the player is riding, unlike dismount_if_riding.
  Dismount.invoke();
}

void LevelManager::storedhorse() {
  Rider* r = player_rider();
  if (!r) return;
  // The horse has to be stored first, since find_stored_mount works from the stored mount.
  r->set_stored_mount(brownhorse.get());
  r->find_stored_mount();
}

}  // namespace prairie
