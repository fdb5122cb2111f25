/*
 * Plays one level at a time from a stored number: start() runs InitializeLevel, which turns
 * LevelNumber into an index into levelConfigs and hands over to IntroSequence. Both sequences are
 * coroutines that suspend at their waits, so other code can run and change the scene data between
 * their steps. CompleteSequence raises the number in the store but leaves currentLevel alone, so
 * the next level begins once InitializeLevel runs again.
 */
#include "game/flow/game_flow_manager.h"

#include <string>

#include "game/common/progress_keys.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/media/cutscene.h"

namespace prairie {

void LevelFlowConfig::bind(ClassBuilder<LevelFlowConfig>& b) {
  b.field("levelNumber", &LevelFlowConfig::levelNumber)
      .field("cutsceneObject", &LevelFlowConfig::cutsceneObject)
      .field("cutsceneDelay", &LevelFlowConfig::cutsceneDelay)
      .field("hasCustomEndLogic", &LevelFlowConfig::hasCustomEndLogic)
      .field("levelZone", &LevelFlowConfig::levelZone)
      .field("enemyZone", &LevelFlowConfig::enemyZone);
}
PRAIRIE_TYPE(LevelFlowConfig)

void GameFlowManager::bind(ClassBuilder<GameFlowManager>& b) {
  // currentLevel is bound too, but a value loaded into it doesn't last: InitializeLevel sets it to
  // -1 before it searches.
  b.field("levelConfigs", &GameFlowManager::levelConfigs)
      .field("player", &GameFlowManager::player)
      .field("mainCamera", &GameFlowManager::mainCamera)
      .field("canvas2", &GameFlowManager::canvas2)
      .field("loadingScreen", &GameFlowManager::loadingScreen)
      .field("levelCompletePanels", &GameFlowManager::levelCompletePanels)
      .field("allLevelZones", &GameFlowManager::allLevelZones)
      .field("currentLevel", &GameFlowManager::currentLevel)
      .op("InitializeLevel", &GameFlowManager::InitializeLevel)
      .op("CompleteCurrentLevel", &GameFlowManager::CompleteCurrentLevel)
      .sequence("IntroSequence", &GameFlowManager::IntroSequence)
      .sequence("CompleteSequence", &GameFlowManager::CompleteSequence);
}
PRAIRIE_TYPE(GameFlowManager)

void GameFlowManager::start() {
  InitializeLevel();
}

// Covers both the -1 of a failed search and an index past the end of a shortened list. The result
// points into the vector, so it must not be kept across anything that may change the list.
const LevelFlowConfig* GameFlowManager::current_level() const {
  if (currentLevel < 0 || static_cast<size_t>(currentLevel) >= levelConfigs.size()) return nullptr;
  return &levelConfigs[static_cast<size_t>(currentLevel)];
}

void GameFlowManager::InitializeLevel() {
  int n = progress().get_int(keys::LevelNumber);
  // Cleared first, so a search without a match leaves no level. With entries numbered 1, 2, 3 and
  // a stored 2 the index becomes 1; among duplicates the first entry wins.
  currentLevel = -1;
  for (size_t i = 0; i < levelConfigs.size(); ++i)
    if (levelConfigs[i].levelNumber == n) {
      currentLevel = static_cast<int>(i);
      break;
    }
  // Zones are closed before the level is tested and its own zone opened, so a repeated call
  // doesn't leave the former zone showing, as long as that zone is listed in allLevelZones.
  for (auto& zone : allLevelZones) set_active(zone, false);
  const LevelFlowConfig* level = current_level();
  if (!level) {
    // A level number no flow entry serves (the story's own numbers reach 17): the scene stays
    // playable with every zone closed and no intro, rather than stopping.
    warn_log("GameFlowManager: no level flow for LevelNumber " + std::to_string(n) + " (" +
             std::to_string(levelConfigs.size()) +
             " configured); every level zone stays hidden and no intro plays");
    show_play(true);
    return;
  }
  set_active(level->levelZone, true);
  start_sequence(&GameFlowManager::IntroSequence);
}

void GameFlowManager::show_play(bool on) {
  for (auto* h : {&player, &mainCamera, &canvas2}) set_active(*h, on);
}

Task GameFlowManager::IntroSequence() {
  // The entry is looked up again after each wait: the list belongs to the scene data.
  const LevelFlowConfig* level = current_level();
  if (!level) co_return;
  co_await wait(level->cutsceneDelay);
  show_play(false);
  level = current_level();
  if (level && level->cutsceneObject) {
    // A copy of the handle, so the object switched on here is the one switched off after the wait,
    // even if the entry has changed by then.
    Handle<GameObject> cutscene = level->cutsceneObject;
    cutscene->set_active(true);
    // Stays 0 when no player component is found, so the cutscene is then switched off without a
    // timed showing.
    float duration = 0;
    if (CutscenePlayer* p = cutscene->get_component_in_children<CutscenePlayer>(true))
      duration = p->duration;
    co_await wait(duration);
    set_active(cutscene, false);
  }
  // Outside the cutscene branch on purpose: an entry with no cutscene, or one that vanished during
  // the delay, would otherwise leave the player, camera and canvas hidden.
  show_play(true);
  level = current_level();
  if (!level) co_return;
  set_active(level->enemyZone, true);
  if (level->hasCustomEndLogic) RunCustomStartLogic(level->levelNumber);
}

void GameFlowManager::RunCustomStartLogic(int levelNumber) {
  switch (levelNumber) {
    case 4:
      debug_log("Custom Logic for Level 4");
      break;
    case 5:
      debug_log("Unequip items for Level 5");
      break;
    case 6:
      debug_log("Setup special event or enemy for Level 6");
      break;
    default:
      break;
  }
}

void GameFlowManager::CompleteCurrentLevel() {
  // Each call runs its own sequence, so two calls advance the level twice.
  start_sequence(&GameFlowManager::CompleteSequence);
}

Task GameFlowManager::CompleteSequence() {
  set_active(loadingScreen, true);
  co_await wait(kLoadingSeconds);
  set_active(loadingScreen, false);
  ProgressStore& store = progress();
  // Read after the wait, so overlapping calls follow each other: from a stored 3, the first shows
  // panel 3 and stores 4, the second shows panel 4 and stores 5.
  int n = store.get_int(keys::LevelNumber);
  // The sign is tested before the cast, since a negative number would turn into a huge size_t. A
  // number without a panel still moves on below.
  if (n >= 0 && static_cast<size_t>(n) < levelCompletePanels.size())
    set_active(levelCompletePanels[static_cast<size_t>(n)], true);
  // Not an error: the level was won. Logged as a warning so it stands out in the log.
  warn_log("level 1 complete....");
  store.set_int(keys::LevelNumber, n + 1);
}

}  // namespace prairie
