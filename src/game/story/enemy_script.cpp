#include "game/story/enemy_script.h"

#include <algorithm>
#include <string>

#include "game/common/progress_keys.h"
#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/packages/minimap.h"
#include "platform/sdk/analytics.h"

namespace prairie {

void EnemyScript::bind(ClassBuilder<EnemyScript>& b) {
  b.field("collider", &EnemyScript::collider)
      .op("EnemyDied", &EnemyScript::EnemyDied)
      .op("LevelDialogues", &EnemyScript::LevelDialogues)
      .op("Level1Completed", &EnemyScript::Level1Completed)
      .op("loadingscreen", &EnemyScript::loadingscreen)
      .op("ShowCutScene", &EnemyScript::ShowCutScene)
      .op("showLevel3StartMsg", &EnemyScript::showLevel3StartMsg)
      .op("DissappearEnemies", &EnemyScript::DissappearEnemies)
      .op("delaydestory", &EnemyScript::delaydestory);
}
PRAIRIE_TYPE(EnemyScript)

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

void EnemyScript::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Ground")) return;
  if (died_) return;  // a body that is already down counts no more
  if (LevelManager* lm = LevelManager::Instance.get()) ++lm->enemecount;
  EnemyDied();
}

void EnemyScript::EnemyDied() {
  // One death per enemy: a death followed by its fall, or a death event raised twice, would
  // count the same enemy again and could win a level (or raise it twice) with enemies left.
  if (died_) return;
  died_ = true;
  if (Collider* c = collider.get()) c->set_enabled(false);
  engine().device().vibrate();
  call_later(&EnemyScript::DissappearEnemies, kHideAfter);

  if (progress().get_int(keys::Mode1) == 1) {
    if (LevelManager* lm = LevelManager::Instance.get()) story_rule(*lm);
    return;
  }
  mission_rule();
}

bool EnemyScript::counted_kill(LevelManager& lm, int needed) {
  // At or past the number: a fall counts twice, and a level one kill short of its number
  // would otherwise jump past it and never be won.
  if (++lm.enemecount < needed) return false;
  lm.enemecount = 0;
  return true;
}

void EnemyScript::story_rule(LevelManager& lm) {
  switch (stored_level()) {
    case 4:
    case 5:
      if (counted_kill(lm, 3)) LevelDialogues();
      return;
    case 6:
      if (counted_kill(lm, 4)) LevelDialogues();
      return;
    case 7:
    case 8:
    case 9:
      if (counted_kill(lm, 2)) LevelDialogues();
      return;
    case 10:
      if (counted_kill(lm, 2)) pay_and_advance(lm, true, true, "Level_15_completed");
      return;
    case 11:
      if (counted_kill(lm, 5)) pay_and_advance(lm, true, false, "Level_16_completed");
      return;
    case 12:
      if (counted_kill(lm, 2)) lm.start_sequence(&LevelManager::FinishCutscene);
      return;
    case 13:
      if (counted_kill(lm, 1)) pay_and_advance(lm, false, false, "Level_18_completed");
      return;
    case 14:
      if (counted_kill(lm, 3)) pay_and_advance(lm, true, false, "Level_19_completed");
      return;
    case 15:
      if (counted_kill(lm, 3)) pay_and_advance(lm, true, false, "Level_20_completed");
      return;
    case 16:
      if (counted_kill(lm, 2)) pay_and_advance(lm, true, false, "Level_21_completed");
      return;
    default:
      all_dead_rule(lm);
  }
}

void EnemyScript::all_dead_rule(LevelManager& lm) {
  GameObject* me = &game_object();
  auto& alive = lm.currentLevelEnemies;
  // The list holds the spawned objects; this behaviour may sit on one of their children.
  auto mine = [me](const Handle<GameObject>& h) {
    for (GameObject* g = me; g; g = g->parent())
      if (h.get() == g) return true;
    return false;
  };
  size_t before = alive.size();
  alive.erase(std::remove_if(alive.begin(), alive.end(), mine), alive.end());
  if (MinimapHighlighter* h = lm.LevelEnimRenderer.get()) {
    prairie::MinimapItem* item = me->get_component_in_children<prairie::MinimapItem>(true);
    if (!item) item = me->get_component_in_parent<prairie::MinimapItem>();
    h->remove_item(item);
  }
  // Only the death that empties the list wins the level: an enemy that was never on it (placed
  // in the scene, or of a finished level) leaves the level as it is.
  if (alive.size() == before || !alive.empty()) return;
  raise_level();
  lm.isLevelStarted = false;
  LevelDialogues();
}

void EnemyScript::mission_rule() {
  ProgressStore& store = progress();
  int index = store.get_int(keys::CompletedLevelIndex);
  if (index == 0 || index == 2) return;
  if (index != 3) {
    if (LevelManager* lm = LevelManager::Instance.get()) all_dead_rule(*lm);
    return;
  }
  LevelHandler* handler = LevelHandler::Instance.get();
  if (!handler) return;
  if (++handler->level4enemiesKilled != 3) return;
  handler->level4enemiesKilled = 0;
  LevelManagerMode2* base = LevelManagerMode2::Instance.get();
  if (base) {
    base->LevelReward();
    set_active(base->RateusPanel, true);
  }
  set_active(handler->levelCompletePanel, true);
  if (base) base->playerOnoff(false);
  interstitial_if_available();
  if (base) {
    base->show_counter(index + 4);
    base->LevelCounter = index + 1;
    store.set_int(keys::SavedLevelNumber, base->LevelCounter);
  }
  Analytics::get().log_event("Level_4_completed");
  store.set_int(keys::CompletedLevelIndex, index + 1);
  store.flush();
}

void EnemyScript::LevelDialogues() {
  LevelManager::LevelNumber = stored_level();
  LevelManager* lm = LevelManager::Instance.get();
  switch (LevelManager::LevelNumber) {
    case 1:
      call_later(&EnemyScript::Level1Completed, 3);
      raise_stored(keys::LevelRestart, 1);
      Analytics::get().log_event("Level_7_completed");
      return;
    case 2:
      call_later(&EnemyScript::ShowCutScene, 1.5f);
      return;
    case 3:
      call_later(&EnemyScript::showLevel3StartMsg, 1);
      return;
    case 4:
      if (lm) lm->fithcomplete();
      return;
    case 5:
    case 6:
      if (lm) lm->cutscenedelay();
      return;
    case 7:
    case 8:
      if (lm) lm->startcutscene7thOn();
      return;
    case 9:
      if (!lm) return;
      lm->LevelReward();
      set_active(lm->LevelCompletePanel, true);
      Analytics::get().log_event("Level_14_completed");
      raise_stored(keys::LevelNumber, 1);
      return;
    default:
      return;
  }
}

// ---- delayed steps (they run on after the enemy is hidden)

void EnemyScript::Level1Completed() {
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm) return;
  set_active(lm->hosrseloadingscreen, true);
  call_later(&EnemyScript::loadingscreen, 3);
}

void EnemyScript::loadingscreen() {
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm) return;
  set_active(lm->hosrseloadingscreen, false);
  lm->TurnOnMsg2();
}

void EnemyScript::ShowCutScene() {
  if (LevelManager* lm = LevelManager::Instance.get()) lm->thirrdlevelcutscene();
}

void EnemyScript::showLevel3StartMsg() {
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm) return;
  lm->showbuggypannel();
  lm->setRoute(lm->parkedbuggLocation);
  if (MinimapHighlighter* h = lm->LevelEnimRenderer.get()) {
    if (GameObject* p = lm->parkedbuggLocation.get())
      h->add_item(p->get_component_in_children<prairie::MinimapItem>(true));
    if (GameObject* b = lm->buggypos.get())
      h->remove_item(b->get_component_in_children<prairie::MinimapItem>(true));
  }
}

void EnemyScript::DissappearEnemies() {
  GameObject& me = game_object();
  me.set_parent(nullptr);
  me.set_active(false);
}

void EnemyScript::delaydestory() {
  engine().destroy(&game_object());
}

}  // namespace prairie
