// What a story enemy's death means: the kill rule of the current story level's row (all
// spawned enemies down, or a fixed number of kills), the dialogue step that follows a met rule,
// and the steps the enemy runs later on the story's behalf.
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

bool LevelManager::Kills::enemy_died(RuledEnemy& enemy) {
  StoreTransaction txn(progress());  // a level a death wins lands whole: raise, reward, keys
  lm_.story_kill(enemy);
  keys::land_step(txn, "the story level won by a kill");
  return true;
}

void LevelManager::Kills::show_loading_screen(bool shown) {
  set_active(lm_.horseLoadingScreen, shown);
}

void LevelManager::Kills::pay_level() {
  lm_.LevelReward();
  set_active(lm_.LevelCompletePanel, true);
}

bool LevelManager::counted_kill(int needed) {
  // At or past the number: a fall counts twice, and a level one kill short of its number
  // would otherwise jump past it and never be won.
  if (++enemyCount < needed) return false;
  enemyCount = 0;
  return true;
}

void LevelManager::story_kill(RuledEnemy& enemy) {
  int level = stored_level();
  const StoryLevel& row = level_row(level);
  if (row.kills == 0) {
    all_dead_kill(enemy);
    return;
  }
  if (!counted_kill(row.kills)) return;
  if (row.kills_won)
    row.kills_won(*this, level, enemy);
  else
    level_dialogues(enemy);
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
  if (MinimapHighlighter* h = LevelEnemyRenderer.get()) {
    prairie::MinimapItem* item = me->get_component_in_children<prairie::MinimapItem>(true);
    if (!item) item = me->get_component_in_parent<prairie::MinimapItem>();
    h->remove_item(item);
  }
  // Only the death that empties the list wins the level: an enemy that was never on it (placed
  // in the scene, or of a finished level) leaves the level as it is.
  if (alive.size() == before || !alive.empty()) return;
  int won = stored_level();
  StoreTransaction txn(progress());  // also for a stray enemy's death in the mission scene
  raise_stored_level();
  if (level_row(won).reward_shown_later) owe_level_reward(stored_level() * 50);
  isLevelStarted = false;
  level_dialogues(enemy);
  keys::land_step(txn, "the story level won by a kill");
}

void LevelManager::level_dialogues(RuledEnemy& enemy) {
  LevelNumber = stored_level();
  if (StoryLevel::EnemyHook step = level_row(LevelNumber).dialogue) step(*this, LevelNumber, enemy);
}

// ---- the enemy's delayed steps (they run on after the enemy is hidden)

void LevelManager::enemy_step(RuledEnemy& enemy, EnemyStep step) {
  switch (step) {
    case EnemyStep::RuleMet:
      level_dialogues(enemy);
      return;
    case EnemyStep::Level1Completed:
      set_active(horseLoadingScreen, true);
      enemy.step_later(EnemyStep::LoadingScreenOver, 3);
      return;
    case EnemyStep::LoadingScreenOver:
      set_active(horseLoadingScreen, false);
      TurnOnMsg2();
      return;
    case EnemyStep::ShowCutScene:
      thirdlevelcutscene();
      return;
    case EnemyStep::ShowLevel3StartMsg:
      showbuggypanel();
      setRoute(parkedBuggyLocation);
      if (MinimapHighlighter* h = LevelEnemyRenderer.get()) {
        if (GameObject* p = parkedBuggyLocation.get())
          h->add_item(p->get_component_in_children<prairie::MinimapItem>(true));
        if (GameObject* b = buggypos.get())
          h->remove_item(b->get_component_in_children<prairie::MinimapItem>(true));
      }
      return;
  }
}

}  // namespace prairie
