/*
 * Builds a mission level from saved progress, runs its countdown and settles how it ends. After
 * awake has claimed Instance and the kill rule, start passes the stored CompletedLevelIndex to
 * LoadLevel, which places the player, spawns zones, enemies and barrels, and arms the timer that
 * update counts down. The last zone leads to CheckLevelComplete, while the third kill at index 3
 * completes its level through the kill rule. Two flags are shared by these paths: levelCompleted
 * blocks a second completion, and iscomplete keeps an expired countdown from failing a finished
 * level.
 */
#include "game/mission/level_handler.h"

#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/common/analytics_events.h"
#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "game/mission/bomb.h"
#include "game/mission/hostage.h"
#include "game/mission/level_manager_mode2.h"
#include "game/services/interstitial.h"
#include "platform/core/engine.h"
#include "platform/packages/rain_effect.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie {

Handle<LevelHandler> LevelHandler::Instance;

void LevelScriptableObject::bind(ClassBuilder<LevelScriptableObject>& b) {
  b.field("levelName", &LevelScriptableObject::levelName)
      .field("levelID", &LevelScriptableObject::levelID)
      .field("enemyPrefabs", &LevelScriptableObject::enemyPrefabs)
      .field("enemySpawnPoints", &LevelScriptableObject::enemySpawnPoints)
      .field("hasHostages", &LevelScriptableObject::hasHostages)
      .field("hostages", &LevelScriptableObject::hostages)
      .field("hasBombs", &LevelScriptableObject::hasBombs)
      .field("bombObjects", &LevelScriptableObject::bombObjects)
      .field("hasTimer", &LevelScriptableObject::hasTimer)
      .field("timeLimitInSeconds", &LevelScriptableObject::timeLimitInSeconds)
      .field("levelCompleteTrigger", &LevelScriptableObject::levelCompleteTrigger)
      .field("zoneWaypointPrefabs", &LevelScriptableObject::zoneWaypointPrefabs)
      .field("barrelPrefabs", &LevelScriptableObject::barrelPrefabs)
      .field("barrelSpawnPoints", &LevelScriptableObject::barrelSpawnPoints)
      .field("playerSpawnPoint", &LevelScriptableObject::playerSpawnPoint);
}
PRAIRIE_TYPE(LevelScriptableObject)

void LevelHandler::bind(ClassBuilder<LevelHandler>& b) {
  b.static_field("Instance", &LevelHandler::Instance)
      .field("levels", &LevelHandler::levels)
      .field("Destinations", &LevelHandler::Destinations)
      .field("LevelObjects", &LevelHandler::LevelObjects)
      .field("currentLevelIndex", &LevelHandler::currentLevelIndex)
      .field("enemyParent", &LevelHandler::enemyParent)
      .field("levelFailedPanel", &LevelHandler::levelFailedPanel)
      .field("levelCompletePanel", &LevelHandler::levelCompletePanel)
      .field("timer", &LevelHandler::timer)
      .field("timerRunning", &LevelHandler::timerRunning)
      .field("levelCompleted", &LevelHandler::levelCompleted)
      .field("totalEnemies", &LevelHandler::totalEnemies)
      .field("enemiesKilled", &LevelHandler::enemiesKilled)
      .field("level4enemies", &LevelHandler::level4enemies)
      .field("level4enemiesKilled", &LevelHandler::level4enemiesKilled)
      .field("buggyPrefab", &LevelHandler::buggyPrefab)
      .field("buggySpawnPoint", &LevelHandler::buggySpawnPoint)
      .field("levelTimerText", &LevelHandler::levelTimerText)
      .field("Timer", &LevelHandler::Timer)
      .field("CurrentLevelZones", &LevelHandler::CurrentLevelZones)
      .field("level2Cutscene", &LevelHandler::level2Cutscene)
      .field("someMinimapRoutes", &LevelHandler::someMinimapRoutes)
      .field("gpsStartPoint", &LevelHandler::gpsStartPoint)
      .field("ObjectivePanel", &LevelHandler::ObjectivePanel)
      .field("Objectives", &LevelHandler::Objectives)
      .field("ObjectiveText", &LevelHandler::ObjectiveText)
      .field("iscomplete", &LevelHandler::iscomplete)
      .op("LoadLevel", &LevelHandler::LoadLevel)
      .op("SpawnEnemies", &LevelHandler::SpawnEnemies)
      .op("SetupObjectives", &LevelHandler::SetupObjectives)
      .op("CompleteObjective", &LevelHandler::CompleteObjective)
      .op("CheckLevelComplete", &LevelHandler::CheckLevelComplete)
      .op("CompleteLevel", &LevelHandler::CompleteLevel)
      .op("FailLevel", &LevelHandler::FailLevel)
      .op("LoadNextLevel", &LevelHandler::LoadNextLevel)
      .op("Onskipcurrentlevel", &LevelHandler::OnSkipCurrentLevel)
      .op("ClearCurrentLevel", &LevelHandler::ClearCurrentLevel)
      .op("ResetLevelState", &LevelHandler::ResetLevelState)
      .op("SetRoute", &LevelHandler::SetRoute);
}
PRAIRIE_TYPE(LevelHandler)

void ZoneController::bind(ClassBuilder<ZoneController>& b) {
  b.field("zoneIndex", &ZoneController::zoneIndex).field("triggered", &ZoneController::triggered);
}
PRAIRIE_TYPE(ZoneController)

namespace {
// Null when there is no mission base or its player handle is empty, so callers test the result
// before moving the player.
GameObject* player_object() {
  LevelManagerMode2* base = LevelManagerMode2::Instance.get();
  return base ? base->Player.get() : nullptr;
}
// Does nothing without a mission base. For either value, playerOnoff also shows the on-foot
// buttons and hides the horse ones.
void player_onoff(bool on) {
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get()) base->playerOnoff(on);
}
}  // namespace

void LevelHandler::awake() {
  // A second handler returns before it touches Instance or the kill rule, so the first keeps both.
  // duplicate_ makes start and update return at once if they are still reached on this object.
  if (LevelHandler* first = Instance.get(); first && first != this) {
    duplicate_ = true;
    GameObject* go = owner();
    engine().run_as_input([go] { engine().destroy(go); });
    return;
  }
  Instance = Handle<LevelHandler>(this);
  set_kill_rule(KillRuleOwner::Mission, *this, kills_);
}

// kills_ is a member holding a reference to this handler, so its registration must not outlive the
// object.
void LevelHandler::on_destroy() {
  clear_kill_rule(KillRuleOwner::Mission, *this);
}

// Returning true claims the death for the mission; false passes it on. Indexes 0 and 2 claim
// deaths without counting them, index 3 counts them, and the rest pass them on.
bool LevelHandler::Kills::enemy_died(RuledEnemy&) {
  ProgressStore& store = progress();
  int index = store.get_int(keys::CompletedLevelIndex);
  if (index == 0 || index == 2) return true;
  // Other levels leave their deaths to the story's all-dead rule.
  if (index != 3) return false;
  // The first and second kills stop here. The third goes on, and the counter returns to 0 so that
  // a new run counts from the start.
  if (++handler_.level4enemiesKilled != 3) return true;
  handler_.level4enemiesKilled = 0;
  StoreTransaction txn(store);  // the reward and the next index land together
  LevelManagerMode2* base = LevelManagerMode2::Instance.get();
  if (base) {
    // Has to come before the index is advanced, because the amount depends on the stored value: at
    // index 3 it is 50 * 4 = 200. The counter then shows 7, and 4 is saved both as the level
    // number and as the next index.
    base->LevelReward();
    set_active(base->RateusPanel, true);
  }
  set_active(handler_.levelCompletePanel, true);
  if (base) base->playerOnoff(false);
  interstitial_if_available();
  if (base) {
    base->show_counter(index + 4);
    base->LevelCounter = index + 1;
    store.set_int(keys::SavedLevelNumber, base->LevelCounter);
  }
  Analytics::get().log_event(events::Level_4_completed);
  store.set_int(keys::CompletedLevelIndex, index + 1);
  store.flush();
  keys::land_step(txn, "the mission's completion by kills");
  return true;
}

void LevelHandler::start() {
  if (duplicate_) return;
  iscomplete = false;
  int stored = progress().get_int(keys::CompletedLevelIndex);
  LoadLevel(stored);
  set_active(ObjectivePanel, true);
  // Switched on after LoadLevel has put the player at the spawn point. Index 4 is switched on
  // inside LoadLevel instead.
  if (stored == 1 || stored == 2 || stored == 3) player_onoff(true);
}

// Rain is a component on the base's camera; without the base, the camera or the component, nothing
// happens.
void LevelHandler::set_rain(bool on) {
  LevelManagerMode2* base = LevelManagerMode2::Instance.get();
  GameObject* cam = base ? base->Camera.get() : nullptr;
  if (!cam) return;
  if (RainEffect* rain = cam->get_component<RainEffect>()) rain->set_enabled(on);
}

// The stored index picks the level data, scene root and destination, while the argument picks the
// extras: rain at 2, cutscene and buggy at 1. start passes the stored value, so the two agree
// there. If either is out of range the call returns before changing anything.
void LevelHandler::LoadLevel(int index) {
  int stored = progress().get_int(keys::CompletedLevelIndex);
  if (index < 0 || static_cast<size_t>(index) >= levels.size()) return;
  if (stored < 0 || static_cast<size_t>(stored) >= levels.size()) return;
  // Points into the levels vector, so adding or removing entries while a level is loaded would
  // leave it dangling.
  currentLevel = &levels[static_cast<size_t>(stored)];

  // All roots go off before one goes on, so the previous level's objects do not stay visible.
  // LevelObjects may be shorter than levels, hence its own bounds check.
  for (auto& root : LevelObjects) set_active(root, false);
  if (static_cast<size_t>(stored) < LevelObjects.size())
    set_active(LevelObjects[static_cast<size_t>(stored)], true);
  set_active(Timer, true);

  RouteGuide* route = someMinimapRoutes.get();
  if (index == 2) {
    player_onoff(true);
    if (route) route->set_start_point(player_object());
    set_rain(true);
  } else {
    set_rain(false);
    if (route) route->set_start_point(player_object());
  }
  // Destinations has its own length too; an index past its end leaves the route's destination
  // unchanged.
  if (route && static_cast<size_t>(stored) < Destinations.size())
    route->set_destination_point(Destinations[static_cast<size_t>(stored)].get());

  if (index == 1 && level2Cutscene) PlayLevel2Cutscene();

  if (GameObject* spawn = currentLevel->playerSpawnPoint.get()) {
    if (player_object()) {
      // The player is switched on before being moved, and only when the level has a live spawn
      // point.
      if (stored == 4) player_onoff(true);
      GameObject* player = player_object();
      player->set_position(spawn->position());
      player->set_rotation(spawn->rotation());
    }
  }

  // This drops the handles only; destroying the zone objects is the work of ClearCurrentLevel.
  CurrentLevelZones.clear();
  for (size_t i = 0; i < currentLevel->zoneWaypointPrefabs.size(); ++i) {
    Template* t = currentLevel->zoneWaypointPrefabs[i];
    if (!t) continue;
    GameObject* zone = engine().instantiate(*t);
    // The index is the zone's place among those actually spawned, not its place in the template
    // list, because entering a zone looks up zoneIndex + 1. Templates A, null, B give A index 0
    // and B index 1, with no gap.
    if (ZoneController* z = zone->get_component<ZoneController>())
      z->zoneIndex = static_cast<int>(CurrentLevelZones.size());
    CurrentLevelZones.push_back(Handle<GameObject>(zone));
    zone->set_active(false);
  }
  // Each zone was hidden as it spawned; showing the first starts the route.
  if (!CurrentLevelZones.empty()) set_active(CurrentLevelZones.front(), true);

  debug_log(fmt::format("Loading Level: {} (Index: {})", currentLevel->levelName, index));
  SpawnEnemies();
  SetupObjectives();
  engine().set_time_scale(1);
  if (currentLevel->hasTimer) {
    timer = currentLevel->timeLimitInSeconds;
    timerRunning = true;
  }
  // Despite its name, buggyPrefab is an object already in the scene: it is shown and moved, not
  // instantiated.
  if (index == 1) {
    GameObject* buggy = buggyPrefab.get();
    GameObject* spawn = buggySpawnPoint.get();
    if (buggy && spawn) {
      buggy->set_active(true);
      buggy->set_position(spawn->position());
      buggy->set_rotation(spawn->rotation());
    }
  }
  // Barrels and points are paired by position and the shorter list sets the limit: three prefabs
  // with two points make two barrels. A pair with a null side is skipped.
  for (size_t i = 0; i < currentLevel->barrelPrefabs.size(); ++i) {
    if (i >= currentLevel->barrelSpawnPoints.size()) break;
    Template* t = currentLevel->barrelPrefabs[i];
    GameObject* at = currentLevel->barrelSpawnPoints[i].get();
    if (t && at) engine().instantiate(*t, at->position(), at->rotation());
  }
}

// Needs a live level2Cutscene, since the pointer is used unchecked; LoadLevel tests it first.
void LevelHandler::PlayLevel2Cutscene() {
  CutscenePlayer* cut = level2Cutscene.get();
  cut->game_object().set_active(true);
  cut->play();
  engine().set_time_scale(0);
  // The listener must know its own id to remove itself, but add_listener returns that id only
  // after the lambda exists. The shared integer is captured first and filled in afterwards.
  auto id = std::make_shared<SceneEvent::ListenerId>(0);
  // Captured as a handle so the listener can find out that the player has gone, where a raw
  // pointer could dangle.
  Handle<CutscenePlayer> h(cut);
  *id = cut->stopped.add_listener([h, id] {
    engine().set_time_scale(1);
    if (CutscenePlayer* c = h.get()) c->stopped.remove_listener(*id);
  });
}

// Spawns one enemy for each usable point, so the points, not the templates, decide how many
// appear.
void LevelHandler::SpawnEnemies() {
  if (!currentLevel) return;
  const auto& templates = currentLevel->enemyPrefabs;
  const auto& points = currentLevel->enemySpawnPoints;
  // Must return before the loop, where an empty list would mean a modulo by zero.
  if (templates.empty()) {
    if (!points.empty())
      spdlog::error("level {}: {} enemy spawn points but no enemy template; no enemy spawned",
                    currentLevel->levelName, points.size());
    return;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    GameObject* at = points[i].get();
    // Templates repeat in turn: two templates over five points give 0, 1, 0, 1, 0. A null entry
    // skips that point without shifting the later pairings.
    Template* t = templates[i % templates.size()];
    if (!at || !t) continue;
    // Enemies are parented to enemyParent because ClearCurrentLevel removes them as its children.
    // The rotation is the identity (w first), so the point's own rotation is not used.
    engine().instantiate(*t, at->position(), glm::quat(1, 0, 0, 0), enemyParent.get());
  }
}

// Hostages and bombs are shown only if the level's flags ask for them; the completion trigger is
// switched on regardless of the flags.
void LevelHandler::SetupObjectives() {
  if (!currentLevel) return;
  if (currentLevel->hasHostages)
    for (auto& h : currentLevel->hostages) set_active(h, true);
  if (currentLevel->hasBombs)
    for (auto& b : currentLevel->bombObjects) set_active(b, true);
  set_active(currentLevel->levelCompleteTrigger, true);
}

void LevelHandler::update() {
  if (duplicate_ || !timerRunning) return;
  timer -= engine().delta_time();
  if (timer <= 0) {
    // Cleared first, so running out is handled once and later frames return at the top.
    timerRunning = false;
    debug_log("Time's up!");
    if (!iscomplete) FailLevel();
  }
  UpdateTimerDisplay();
}

// Both parts are rounded down: 125.7 s shows 02:05. The width is a minimum, so 6000 s shows
// 100:00.
void LevelHandler::UpdateTimerDisplay() {
  Text* t = levelTimerText.get();
  if (!t) return;
  // A countdown that ran past zero shows 00:00, not a negative time.
  float left = timer < 0 ? 0 : timer;
  int minutes = static_cast<int>(std::floor(left / 60));
  int seconds = static_cast<int>(std::floor(std::fmod(left, 60.0f)));
  t->set_text_utf8(fmt::format("{:02}:{:02}", minutes, seconds));
}

// The type is ignored; a call simply runs the whole completion test again.
void LevelHandler::CompleteObjective(std::string /*type*/) {
  CheckLevelComplete();
}

void LevelHandler::CheckLevelComplete() {
  if (levelCompleted) return;
  HostageRescueTracker* ht = HostageRescueTracker::Instance.get();
  BombTracker* bt = BombTracker::Instance.get();
  // A tracker the scene does not hold has counted nothing, so its goal is not met: a level
  // whose tracker is missing must not be won (and paid again on every replay) by a route zone.
  if (!ht || !bt)
    warn_log(fmt::format("mission level {}: no live {} in the scene; its goal counts as not done",
                         currentLevel ? currentLevel->levelName : std::string("(none)"),
                         !ht ? "HostageRescueTracker" : "BombTracker"));
  // The goals compare with >=, so a total of 0 is met from the start and a count above the total
  // still passes.
  bool hostages = ht && ht->rescuedCount >= ht->totalHostages;
  bool bombs = bt && bt->defusedCount >= bt->totalBombs;
  bool enemies = enemiesKilled >= totalEnemies;
  debug_log(
      fmt::format("CheckComplete: Hostages={}, Bombs={}, Enemies={}", hostages, bombs, enemies));
  if (!hostages || !bombs || !enemies) return;
  // Set before the panel and the reward, so a later call returns at the top and does not pay
  // again.
  levelCompleted = true;
  // Time stays stopped behind the completion panel; LoadLevel sets the scale back to 1.
  engine().set_time_scale(0);
  iscomplete = true;
  set_active(levelCompletePanel, true);
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get()) base->LevelReward();
  set_active(Timer, false);
  interstitial_if_available();
  player_onoff(false);
}

// Only marks the level done and swaps the panels. The reward is left to the caller, as in
// HostageRescueTracker::HostageSaved.
void LevelHandler::CompleteLevel() {
  if (levelCompleted) return;
  levelCompleted = true;
  iscomplete = true;
  set_active(levelCompletePanel, true);
  set_active(Timer, false);
}

void LevelHandler::FailLevel() {
  // update has already cleared this when time runs out; clearing it here covers a failure from
  // elsewhere, so the countdown cannot fail the level a second time.
  timerRunning = false;
  interstitial_if_available();
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get())
    if (Text* t = base->TotalGameCoinsFailed.get())
      t->set_text_utf8(std::to_string(progress().get_int(keys::Coins)));
  set_active(levelFailedPanel, true);
  if (player_object()) player_onoff(false);
}

// Expects the stored index to be advanced already, since reloading the mission scene makes start
// build whichever level is stored.
void LevelHandler::LoadNextLevel() {
  if (progress().get_int(keys::CompletedLevelIndex) == 4)
    engine().load_scene(scenes::Bottle);
  else
    engine().load_scene(scenes::Mission);
}

// Moves on without paying a reward. The index is stored before the scene loads because the next
// start reads it: from 1 it becomes 2 and the mission scene reloads, from 3 it becomes 4 and the
// bottle scene follows.
void LevelHandler::OnSkipCurrentLevel() {
  int next = progress().get_int(keys::CompletedLevelIndex) + 1;
  progress().set_int(keys::CompletedLevelIndex, next);
  progress().flush();
  if (next != 4) {
    engine().load_scene(scenes::Mission);
  } else {
    engine().load_scene(scenes::Bottle);
    progress().set_int(keys::Mode1, 1);
  }
}

void LevelHandler::ClearCurrentLevel() {
  if (GameObject* parent = enemyParent.get())
    for (auto& child : parent->children()) engine().destroy(child.get());
  // Props are found by tag because LoadLevel gives barrels no parent, so the enemyParent pass does
  // not reach them.
  for (GameObject* prop : engine().find_with_tag("LevelProp", true)) engine().destroy(prop);
  if (HostageRescueTracker* ht = HostageRescueTracker::Instance.get()) ht->Reset();
  if (BombTracker* bt = BombTracker::Instance.get()) bt->Reset();
  for (auto& zone : CurrentLevelZones)
    if (GameObject* z = zone.get()) engine().destroy(z);
  CurrentLevelZones.clear();
}

// Rewinds the countdown, counters and trackers without spawning or moving anything. Without a
// current level the timer keeps its values.
void LevelHandler::ResetLevelState() {
  if (currentLevel) {
    timer = currentLevel->timeLimitInSeconds;
    timerRunning = currentLevel->hasTimer;
  }
  levelCompleted = false;
  enemiesKilled = 0;
  UpdateTimerDisplay();
  if (HostageRescueTracker* ht = HostageRescueTracker::Instance.get()) ht->Reset();
  if (BombTracker* bt = BombTracker::Instance.get()) bt->Reset();
}

void ZoneController::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player") || triggered) return;
  // Marked before anything else, so a zone acts on one entry only.
  triggered = true;
  game_object().set_active(false);
  LevelHandler* handler = LevelHandler::Instance.get();
  // With three zones, entering 0 shows 1 and entering 1 shows 2; entering 2 gives 3, which is past
  // the end, so the completion test runs.
  size_t next = static_cast<size_t>(zoneIndex) + 1;
  if (handler && next < handler->CurrentLevelZones.size()) {
    set_active(handler->CurrentLevelZones[next], true);
    return;
  }
  if (handler) handler->CheckLevelComplete();
}

}  // namespace prairie
