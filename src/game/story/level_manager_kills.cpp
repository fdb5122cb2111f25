// What a story enemy's death means: the kill rule of the current story level (all spawned
// enemies down, or a fixed number of kills), the dialogue step that follows a met rule, and
// the steps the enemy runs later on the story's behalf.
#include <algorithm>
#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/progress_keys.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/packages/minimap.h"
#include "platform/sdk/analytics.h"

namespace prairie {

namespace {
void raise_stored(std::string_view key, int by) {
  progress().set_int(key, progress().get_int(key) + by);
}

// The level-number raise of a won level, with its log line.
void raise_level() {
  raise_stored(keys::LevelNumber, 1);
  debug_log("LevelNumber..." + std::to_string(stored_level()));
}

// Pays the level, shows the complete panel (and the shop), raises the level and logs its event.
void pay_and_advance(LevelManager& lm, bool ad, bool shop, const char* event) {
  lm.LevelReward();
  if (ad) interstitial_if_available();
  if (shop) set_active(lm.ShopPanel, true);
  set_active(lm.LevelCompletePanel, true);
  raise_level();
  Analytics::get().log_event(event);
}
}  // namespace

bool LevelManager::Kills::enemy_died(RuledEnemy& enemy) {
  StoreTransaction txn(progress());  // a level a death wins lands whole: raise, reward, keys
  lm_.story_kill(enemy);
  keys::land_step(txn, "the story level won by a kill");
  return true;
}

void LevelManager::Kills::show_loading_screen(bool shown) {
  set_active(lm_.hosrseloadingscreen, shown);
}

void LevelManager::Kills::pay_level() {
  lm_.LevelReward();
  set_active(lm_.LevelCompletePanel, true);
}

bool LevelManager::counted_kill(int needed) {
  // At or past the number: a fall counts twice, and a level one kill short of its number
  // would otherwise jump past it and never be won.
  if (++enemecount < needed) return false;
  enemecount = 0;
  return true;
}

void LevelManager::story_kill(RuledEnemy& enemy) {
  switch (stored_level()) {
    case 4:
    case 5:
      if (counted_kill(3)) level_dialogues(enemy);
      return;
    case 6:
      if (counted_kill(4)) level_dialogues(enemy);
      return;
    case 7:
    case 8:
    case 9:
      if (counted_kill(2)) level_dialogues(enemy);
      return;
    case 10:
      if (counted_kill(2)) pay_and_advance(*this, true, true, "Level_15_completed");
      return;
    case 11:
      if (counted_kill(5)) pay_and_advance(*this, true, false, "Level_16_completed");
      return;
    case 12:
      if (counted_kill(2)) start_sequence(&LevelManager::FinishCutscene);
      return;
    case 13:
      if (counted_kill(1)) pay_and_advance(*this, false, false, "Level_18_completed");
      return;
    case 14:
      if (counted_kill(3)) pay_and_advance(*this, true, false, "Level_19_completed");
      return;
    case 15:
      if (counted_kill(3)) pay_and_advance(*this, true, false, "Level_20_completed");
      return;
    case 16:
      if (counted_kill(2)) pay_and_advance(*this, true, false, "Level_21_completed");
      return;
    default:
      all_dead_kill(enemy);
  }
}

void LevelManager::all_dead_kill(RuledEnemy& enemy) {
  GameObject* me = &enemy.body();
  auto& alive = currentLevelEnemies;
  // The list holds the spawned objects; the enemy's behaviour may sit on one of their children.
  auto mine = [me](const Handle<GameObject>& h) {
    for (GameObject* g = me; g; g = g->parent())
      if (h.get() == g) return true;
    return false;
  };
  size_t before = alive.size();
  alive.erase(std::remove_if(alive.begin(), alive.end(), mine), alive.end());
  if (MinimapHighlighter* h = LevelEnimRenderer.get()) {
    prairie::MinimapItem* item = me->get_component_in_children<prairie::MinimapItem>(true);
    if (!item) item = me->get_component_in_parent<prairie::MinimapItem>();
    h->remove_item(item);
  }
  // Only the death that empties the list wins the level: an enemy that was never on it (placed
  // in the scene, or of a finished level) leaves the level as it is.
  if (alive.size() == before || !alive.empty()) return;
  StoreTransaction txn(progress());  // also for a stray enemy's death in the mission scene
  raise_level();
  // Levels 0, 1 and 3 are paid after a loading screen or a cutscene: owed until then.
  if (int won = stored_level(); won == 1 || won == 2 || won == 4) owe_level_reward(won * 50);
  isLevelStarted = false;
  level_dialogues(enemy);
  keys::land_step(txn, "the story level won by a kill");
}

void LevelManager::level_dialogues(RuledEnemy& enemy) {
  LevelNumber = stored_level();
  switch (LevelNumber) {
    case 1:
      enemy.step_later(EnemyStep::Level1Completed, 3);
      raise_stored(keys::LevelRestart, 1);
      Analytics::get().log_event("Level_7_completed");
      return;
    case 2:
      enemy.step_later(EnemyStep::ShowCutScene, 1.5f);
      return;
    case 3:
      enemy.step_later(EnemyStep::ShowLevel3StartMsg, 1);
      return;
    case 4:
      fithcomplete();
      return;
    case 5:
    case 6:
      cutscenedelay();
      return;
    case 7:
    case 8:
      startcutscene7thOn();
      return;
    case 9:
      LevelReward();
      set_active(LevelCompletePanel, true);
      Analytics::get().log_event("Level_14_completed");
      raise_stored(keys::LevelNumber, 1);
      return;
    default:
      return;
  }
}

// ---- the enemy's delayed steps (they run on after the enemy is hidden)

void LevelManager::enemy_step(RuledEnemy& enemy, EnemyStep step) {
  switch (step) {
    case EnemyStep::RuleMet:
      level_dialogues(enemy);
      return;
    case EnemyStep::Level1Completed:
      set_active(hosrseloadingscreen, true);
      enemy.step_later(EnemyStep::LoadingScreenOver, 3);
      return;
    case EnemyStep::LoadingScreenOver:
      set_active(hosrseloadingscreen, false);
      TurnOnMsg2();
      return;
    case EnemyStep::ShowCutScene:
      thirrdlevelcutscene();
      return;
    case EnemyStep::ShowLevel3StartMsg:
      showbuggypannel();
      setRoute(parkedbuggLocation);
      if (MinimapHighlighter* h = LevelEnimRenderer.get()) {
        if (GameObject* p = parkedbuggLocation.get())
          h->add_item(p->get_component_in_children<prairie::MinimapItem>(true));
        if (GameObject* b = buggypos.get())
          h->remove_item(b->get_component_in_children<prairie::MinimapItem>(true));
      }
      return;
  }
}

}  // namespace prairie
