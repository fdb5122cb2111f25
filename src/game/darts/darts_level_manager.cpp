/*
 * Runs the levels of the darts scene: it switches on one level root, places the player and horse,
 * and sets up the route and minimap highlights. awake reads the level index from the progress
 * store and passes it to ActivateLevel, whose list of highlighted items RemoveHighlights later
 * uses to undo them. Completion is checked on request by comparing enemies and distance, and
 * pauses the game. The coin reward is a separate step, which DartChecker calls when its targets
 * are down. Leaving or restarting is done by loading a scene.
 */
#include "game/darts/darts_level_manager.h"

#include <string>

#include <glm/geometric.hpp>

#include "game/common/coin_wallet.h"
#include "game/common/level_manager_with_fade.h"
#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "game/darts/dart_checker.h"
#include "game/services/ads_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<DartsLevelManager> DartsLevelManager::Instance;

void DartsLevelEnemies::bind(ClassBuilder<DartsLevelEnemies>& b) {
  b.field("enemies", &DartsLevelEnemies::enemies);
}
PRAIRIE_TYPE(DartsLevelEnemies)

void DartsLevelManager::bind(ClassBuilder<DartsLevelManager>& b) {
  b.static_field("Instance", &DartsLevelManager::Instance)
      .field("nextButton", &DartsLevelManager::nextButton)
      .field("restartButton", &DartsLevelManager::restartButton)
      .field("levelCompletePanel", &DartsLevelManager::levelCompletePanel)
      .field("levels", &DartsLevelManager::levels)
      .field("player", &DartsLevelManager::player)
      .field("horse", &DartsLevelManager::horse)
      .field("playerSpawnPoints", &DartsLevelManager::playerSpawnPoints)
      .field("horseSpawnPoints", &DartsLevelManager::horseSpawnPoints)
      .field("minimapDestinationPoints", &DartsLevelManager::minimapDestinationPoints)
      .field("levelEnemies", &DartsLevelManager::levelEnemies)
      .field("currentlyHighlightedItems", &DartsLevelManager::currentlyHighlightedItems)
      .field("minimapRoutes", &DartsLevelManager::minimapRoutes)
      .field("minimapRenderer", &DartsLevelManager::minimapRenderer)
      .field("dartChecker", &DartsLevelManager::dartChecker)
      .field("currentLevelIndex", &DartsLevelManager::currentLevelIndex)
      .field("levelrewardText", &DartsLevelManager::levelrewardText)
      .field("TotalGameCoins", &DartsLevelManager::TotalGameCoins)
      .field("LevelNumber", &DartsLevelManager::LevelNumber)
      .field("fadePanel", &DartsLevelManager::fadePanel)
      .field("fadeDuration", &DartsLevelManager::fadeDuration)
      .op("ActivateLevel", &DartsLevelManager::ActivateLevel)
      .op("CompleteLevel", &DartsLevelManager::CompleteLevel)
      .op("LevelReward", &DartsLevelManager::LevelReward)
      .op("OnNextButtonPressed", &DartsLevelManager::OnNextButtonPressed)
      .op("CheckIfLevelCompleteByDestinationAndEnemies",
          &DartsLevelManager::CheckIfLevelCompleteByDestinationAndEnemies)
      .op("RestartLevel", &DartsLevelManager::RestartLevel)
      .op("ResetProgress", &DartsLevelManager::ResetProgress)
      .op("OnHome", &DartsLevelManager::OnHome);
}
// The type is registered under a name that differs from the class, so a lookup by name has to use
// "NewLevelManager".
PRAIRIE_TYPE_NAMED(DartsLevelManager, "NewLevelManager")

namespace {
// Gives null for a negative index, one past the end or an empty handle, so callers need only one
// null test.
template <class T>
T* at(const std::vector<Handle<T>>& list, int i) {
  return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].get()
                                                        : nullptr;
}

// Without a spawn point the object is left where it is, and its active state is not touched
// either.
void place(GameObject* go, GameObject* point) {
  if (!go || !point) return;
  go->set_position(point->position());
  go->set_rotation(point->rotation());
  go->set_active(true);
}

void show(const Handle<Text>& h, int n) {
  if (Text* t = h.get()) t->set_text_utf8(std::to_string(n));
}
}  // namespace

void DartsLevelManager::awake() {
  // An instance left from an earlier scene is gone with it (its handle reads empty).
  if (Instance && Instance.get() != this) {
    engine().destroy(owner());
    // The return keeps a duplicate from taking over Instance and activating a level a second time.
    return;
  }
  Instance = Handle<DartsLevelManager>(this);
  // The index is kept even when ActivateLevel rejects it; later lookups with it go through at() or
  // their own bounds check.
  currentLevelIndex = progress().get_int(keys::LevelNumber);
  ActivateLevel(currentLevelIndex);
}

void DartsLevelManager::start() {
  if (AdsController* ads = AdsController::Instance()) {
    ads->RequestSmallBanner();
    ads->RequestSmallBanner2();
  }
}

// Destinations are stored from level 1 on, so level 1 uses entry 0 and level 3 uses entry 2. Level
// 0 asks for entry -1 and gets null.
GameObject* DartsLevelManager::destination_of(int index) const {
  return at(minimapDestinationPoints, index - 1);
}

void DartsLevelManager::set_buttons(bool on) {
  set_active(nextButton, on);
  set_active(restartButton, on);
}

// The item is recorded only after it was added to the minimap, so the list holds just what
// RemoveHighlights has to take off. An object without a MinimapItem is ignored.
void DartsLevelManager::highlight(GameObject& go) {
  MinimapHighlighter* hl = minimapRenderer.get();
  MinimapItem* item = go.get_component<MinimapItem>();
  if (!hl || !item) return;
  hl->add_item(item);
  currentlyHighlightedItems.emplace_back(&go);
}

// Shows the level at this index and prepares its guidance. An index outside the list is logged and
// changes nothing. It does not set currentLevelIndex, so a caller that switches levels must set
// that itself, as awake and ResetProgress do.
void DartsLevelManager::ActivateLevel(int index) {
  if (index < 0 || static_cast<size_t>(index) >= levels.size()) {
    warn_log("Invalid level index: " + std::to_string(index));
    return;
  }
  // Walking the whole list switches the other roots off in the same pass, so a level left on from
  // before does not stay visible.
  for (size_t i = 0; i < levels.size(); ++i) set_active(levels[i], static_cast<int>(i) == index);
  if (player) place(player.get(), at(playerSpawnPoints, index));
  if (horse) place(horse.get(), at(horseSpawnPoints, index));
  // Level 0 has no destination, so it ends here with the buttons on and leaves the route, the
  // highlights and the enemy list alone.
  if (index == 0) {
    set_buttons(true);
    return;
  }
  // Highlights already on the minimap stay; only the list of them starts again.
  currentlyHighlightedItems.clear();
  if (RouteGuide* route = minimapRoutes.get()) {
    // The start and destination must be set before calculate, and the route is shown only once it
    // has been worked out. Without a destination only the start point changes.
    route->set_start_point(player.get());
    if (GameObject* dest = destination_of(index)) {
      route->set_destination_point(dest);
      route->calculate();
      route->show();
      highlight(*dest);
    }
  }
  // Enemy groups are indexed by the level itself, unlike destinations: level 3 uses group 3 here
  // but destination entry 2.
  const DartsLevelEnemies* enemies = static_cast<size_t>(index) < levelEnemies.size()
                                         ? &levelEnemies[static_cast<size_t>(index)]
                                         : nullptr;
  if (enemies && !enemies->enemies.empty()) {
    for (auto& h : enemies->enemies)
      if (GameObject* enemy = h.get()) {
        enemy->set_active(true);
        highlight(*enemy);
      }
    // With enemies listed, the next and restart buttons stay off until HandleLevelComplete or
    // CompleteLevel turns them on. The list's size decides this, so a group holding only empty
    // handles hides them too.
    set_buttons(false);
  } else {
    set_buttons(true);
  }
}

// Completes the level when no enemy of the current group is active and the player is near the
// destination. Nothing in this class calls it, so it runs when invoked from outside, for instance
// through its bound op. A level without an enemy group counts as cleared, but one without a
// destination, such as level 0, cannot be completed this way.
void DartsLevelManager::CheckIfLevelCompleteByDestinationAndEnemies() {
  bool enemiesCleared = true;
  if (currentLevelIndex >= 0 && static_cast<size_t>(currentLevelIndex) < levelEnemies.size())
    for (auto& h : levelEnemies[static_cast<size_t>(currentLevelIndex)].enemies)
      if (GameObject* enemy = h.get(); enemy && enemy->active_in_hierarchy())
        enemiesCleared = false;
  GameObject* dest = destination_of(currentLevelIndex);
  bool reached =
      player && dest && glm::distance(player->position(), dest->position()) < kReachDistance;
  if (enemiesCleared && reached) HandleLevelComplete();
}

void DartsLevelManager::HandleLevelComplete() {
  // The pause lasts until something sets the time scale again; RestartLevel does so before it
  // reloads.
  engine().set_time_scale(0);
  set_active(levelCompletePanel, true);
  set_buttons(true);
  debug_log("✅ Level Completed via DartChecker");
}

// Takes the recorded items off the minimap, skipping objects destroyed since they were
// highlighted. The list is cleared only when the renderer exists, so without one the record is
// kept.
void DartsLevelManager::RemoveHighlights() {
  if (MinimapHighlighter* hl = minimapRenderer.get())
    for (auto& h : currentlyHighlightedItems)
      if (GameObject* go = h.get())
        if (MinimapItem* item = go->get_component<MinimapItem>()) hl->remove_item(item);
  if (minimapRenderer) currentlyHighlightedItems.clear();
}

// Hides the current level and its highlights without pausing, paying or opening the panel. The log
// counts levels from 1, so index 0 appears as 1.
void DartsLevelManager::CompleteLevel() {
  if (GameObject* root = at(levels, currentLevelIndex)) root->set_active(false);
  RemoveHighlights();
  set_buttons(true);
  debug_log("✅ Level Completed: " + std::to_string(currentLevelIndex + 1));
}

void DartsLevelManager::LevelReward() {
  // The total comes from the wallet, so the label shows the balance after clamping, or the
  // unchanged one if the write failed.
  int total = add_to_coins(kReward);
  show(levelrewardText, kReward);
  show(TotalGameCoins, total);
  show(LevelNumber, kShownLevelNumber);
}

void DartsLevelManager::OnNextButtonPressed() {
  // The mode is written before the scene loads, so code starting in the story scene already reads
  // Mode1 as 1, which is also what sends deaths to the story's kill rule.
  progress().set_int(keys::Mode1, 1);
  engine().load_scene(scenes::Story);
}

void DartsLevelManager::OnHome() {
  engine().load_scene(scenes::Menu);
}

void DartsLevelManager::ResetProgress() {
  // An absent key reads as 0, so the next awake starts at the same level that is activated here.
  progress().delete_key(keys::LevelNumber);
  currentLevelIndex = 0;
  ActivateLevel(0);
}

void DartsLevelManager::RestartLevel() {
  // The restart reloads the darts scene. The bottle scene was also requested here first, but
  // the reload always follows in the same call and replaces it, so that request is not made.
  if (GameObject* root = at(levels, currentLevelIndex)) root->set_active(false);
  RemoveHighlights();
  // The fallback load below does not touch the time scale itself, so a pause left by
  // HandleLevelComplete has to be lifted here for both ways of reloading.
  engine().set_time_scale(1);
  set_active(levelCompletePanel, false);
  if (LevelManagerWithFade* fade = LevelManagerWithFade::Instance.get())
    fade->RestartLevel();
  else if (Scene* scene = owner()->scene())
    engine().load_scene_async(scene->build_index());
  debug_log("🔄 Level Restarted With Fade: " + std::to_string(currentLevelIndex + 1));
}

}  // namespace prairie
