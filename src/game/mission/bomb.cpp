/*
 * Offers two routes to the same win. On the touch route, entering the bomb's trigger starts a
 * chain of timers from OnBombDefuse to ReleaseHostage; on the hold route, HoldDefuseButton counts
 * the time held, then calls the bomb and the BombTracker. Both go through win_bomb_mission after
 * checking that CompletedLevelIndex is 2. The hold route needs SetCurrentBomb first, as a press
 * without a bomb is ignored.
 */
#include "game/mission/bomb.h"

#include <spdlog/spdlog.h>

#include "game/common/analytics_events.h"
#include "game/common/progress_keys.h"
#include "game/mission/hostage.h"
#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "game/services/interstitial.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie {

Handle<BombTracker> BombTracker::Instance;
Handle<Level3Controller> Level3Controller::Instance;

void Bomb::bind(ClassBuilder<Bomb>& b) {
  b.field("defuseUI", &Bomb::defuseUI)
      .field("defused", &Bomb::defused)
      .field("ProgressBar", &Bomb::ProgressBar)
      .field("HostageTrigger", &Bomb::HostageTrigger)
      .field("BombTrigger", &Bomb::BombTrigger)
      .field("BombObject", &Bomb::BombObject)
      .field("Hostage1", &Bomb::Hostage1)
      .field("Hostage2", &Bomb::Hostage2)
      .field("Hostage3", &Bomb::Hostage3)
      .field("blastEffectPrefab", &Bomb::blastEffectPrefab)
      .field("explosionSound", &Bomb::explosionSound)
      .op("OnBombDefuse", &Bomb::OnBombDefuse)
      .op("ReleaseHostage", &Bomb::ReleaseHostage)
      .op("DefuseSuccess", &Bomb::DefuseSuccess);
}
PRAIRIE_TYPE(Bomb)

void BombTracker::bind(ClassBuilder<BombTracker>& b) {
  b.static_field("Instance", &BombTracker::Instance)
      .field("totalBombs", &BombTracker::totalBombs)
      .field("defusedCount", &BombTracker::defusedCount)
      .op("BombDefused", &BombTracker::BombDefused)
      .op("CheckIfLevelComplete", &BombTracker::CheckIfLevelComplete)
      .op("Reset", &BombTracker::Reset);
}
PRAIRIE_TYPE(BombTracker)

void HoldDefuseButton::bind(ClassBuilder<HoldDefuseButton>& b) {
  b.field("ProgressBar", &HoldDefuseButton::ProgressBar)
      .field("BombInfoPanel", &HoldDefuseButton::BombInfoPanel)
      .field("progressText", &HoldDefuseButton::progressText)
      .field("holdTime", &HoldDefuseButton::holdTime)
      .field("currentHold", &HoldDefuseButton::currentHold)
      .field("isHolding", &HoldDefuseButton::isHolding)
      .field("currentBomb", &HoldDefuseButton::currentBomb)
      .op("SetCurrentBomb", &HoldDefuseButton::SetCurrentBomb)
      .op("ResetButton", &HoldDefuseButton::ResetButton);
}
PRAIRIE_TYPE(HoldDefuseButton)

void Level3Controller::bind(ClassBuilder<Level3Controller>& b) {
  b.static_field("Instance", &Level3Controller::Instance)
      .field("hostages", &Level3Controller::hostages)
      .field("bombObject", &Level3Controller::bombObject)
      .op("OnAllEnemiesKilled", &Level3Controller::OnAllEnemiesKilled);
}
PRAIRIE_TYPE(Level3Controller)

namespace {
// Enter and exit share this test, so both react to the same visitors. A collider without an owner
// is turned away before its tag is read.
bool player_or_animal(const Collider& c) {
  return c.owner() && (c.owner()->compare_tag("Player") || c.owner()->compare_tag("Animal"));
}

// The bomb mission's win: reward, the complete panel, an ad, the player off, the level number
// on the panel, and the next mission index saved.
void win_bomb_mission(bool log_event, int counter_offset) {
  // The index isn't tested here; ReleaseHostage and Defuse check for 2 before they come this way.
  StoreTransaction txn(progress());  // the reward and the next index land together
  LevelManagerMode2* base = LevelManagerMode2::Instance.get();
  if (base) base->LevelReward();
  if (LevelHandler* handler = LevelHandler::Instance.get()) {
    handler->iscomplete = true;
    set_active(handler->levelCompletePanel, true);
  }
  interstitial_if_available();
  ProgressStore& store = progress();
  // Read before it is raised. From 2, the touch route passes an offset of 4 and shows 6, the hold
  // route passes 1 and shows 3; both store 3.
  int idx = store.get_int(keys::CompletedLevelIndex);
  if (base) {
    base->playerOnoff(false);
    base->show_counter(idx + counter_offset);
  }
  if (log_event) Analytics::get().log_event(events::Level_3_completed);
  // Once 3 is stored, the callers' tests for 2 fail, which keeps the other route or a second timer
  // from winning again.
  store.set_int(keys::CompletedLevelIndex, idx + 1);
  store.flush();
  keys::land_step(txn, "the bomb mission's completion");
}
}  // namespace

// ---- bomb

void Bomb::start() {
  for (auto* h : {&Hostage1, &Hostage2, &Hostage3}) set_active(*h, true);
}

void Bomb::on_trigger_enter(Collider& other) {
  if (!player_or_animal(other)) return;
  // The chain takes 0.2 + 2.0 = 2.2 seconds in all. Leaving the trigger doesn't cancel it, and
  // entering again schedules another chain.
  call_later(&Bomb::OnBombDefuse, kDefuseDelay);
}

void Bomb::OnBombDefuse() {
  set_active(ProgressBar, true);
  call_later(&Bomb::ReleaseHostage, kReleaseDelay);
}

// Ends a hold in progress: the button loses its time and its bomb. The timers of the touch route
// are left running.
void Bomb::on_trigger_exit(Collider& other) {
  if (!player_or_animal(other)) return;
  if (GameObject* ui = defuseUI.get()) {
    ui->set_active(false);
    if (HoldDefuseButton* b = ui->get_component<HoldDefuseButton>()) b->ResetButton();
  }
  hide_info_panel();
}

void Bomb::ReleaseHostage() {
  // Only the win depends on the index. The hostage and trigger changes below happen in any
  // mission, and again if a second chain arrives.
  if (progress().get_int(keys::CompletedLevelIndex) == 2) win_bomb_mission(true, 4);
  // Hostage1 is hidden only when there is a hostage trigger to switch on; without one the hostage
  // stays in view.
  if (GameObject* t = HostageTrigger.get()) {
    t->set_active(true);
    set_active(Hostage1, false);
  }
  set_active(ProgressBar, false);
  set_active(BombTrigger, false);
  // The bomb object itself stays in the scene; just its collider goes off.
  if (GameObject* bomb = BombObject.get())
    if (Collider* c = bomb->get_component<Collider>()) c->set_enabled(false);
}

// Called by the hold button's Defuse. ReleaseHostage doesn't come here, so a bomb made safe by
// touch changes neither the flag nor the tracker's count.
void Bomb::DefuseSuccess() {
  defused = true;
  hide_info_panel();
  game_object().set_active(false);
  if (BombTracker* t = BombTracker::Instance.get()) t->defusedCount += 1;
}

// ---- tracker

void BombTracker::awake() {
  // The first tracker to awake is kept as long as its handle resolves; DefuseSuccess and the hold
  // button reach the tracker through it.
  if (!Instance.get()) Instance = Handle<BombTracker>(this);
}

void BombTracker::Reset() {
  defusedCount = 0;
  totalBombs = 0;
}

void BombTracker::CheckIfLevelComplete() {
  // Unlike the other completion paths, the hold-to-defuse win shows the next index itself.
  win_bomb_mission(false, 1);
}

// ---- hold button

void HoldDefuseButton::SetCurrentBomb(Handle<Bomb> bomb) {
  currentBomb = bomb;
  if (Bomb* b = bomb.get()) debug_log("Assigned currentBomb to: " + b->game_object().name());
}

void HoldDefuseButton::on_ui_pointer_down() {
  if (!currentBomb) return;
  isHolding = true;
  // Each accepted press starts from zero, so several short holds don't add up.
  currentHold = 0;
  if (Text* t = progressText.get()) t->set_text_utf8("Defusing bomb...");
  set_active(ProgressBar, true);
  set_active(BombInfoPanel, false);
}

void HoldDefuseButton::update() {
  // The bomb is tested each frame too, so a hold whose bomb has gone stops counting and doesn't
  // complete.
  if (!isHolding || !currentBomb) return;
  currentHold += engine().delta_time();
  if (Text* t = progressText.get()) t->set_text_utf8("Defusing bomb...");
  if (currentHold >= holdTime - kHoldSlack) Defuse();
}

void HoldDefuseButton::Defuse() {
  Bomb* bomb = currentBomb.get();
  if (!bomb) {
    spdlog::error("❌ currentBomb is NULL inside Defuse()");
    return;
  }
  // Cleared before anything else, so update() doesn't defuse again and the later pointer release
  // isn't taken for a hold given up early.
  isHolding = false;
  bomb->DefuseSuccess();
  game_object().set_active(false);
  set_active(ProgressBar, false);
  // Read after the bomb is defused: at another index the bomb still counts as defused, but no win
  // follows. The win also needs a tracker in the scene.
  if (progress().get_int(keys::CompletedLevelIndex) == 2)
    if (BombTracker* t = BombTracker::Instance.get()) t->CheckIfLevelComplete();
}

void HoldDefuseButton::on_ui_pointer_up() {
  // True only for a hold let go too soon, which hides the button as well. After a finished defuse,
  // only the progress bar is left to switch off.
  if (isHolding) {
    isHolding = false;
    if (Text* t = progressText.get()) t->clear();
    game_object().set_active(false);
  }
  set_active(ProgressBar, false);
}

// Dropping the bomb makes later presses do nothing until SetCurrentBomb assigns one again.
void HoldDefuseButton::ResetButton() {
  isHolding = false;
  currentHold = 0;
  if (Text* t = progressText.get()) t->clear();
  currentBomb.reset();
}

// ---- level 3

void Level3Controller::awake() {
  if (!Instance.get()) Instance = Handle<Level3Controller>(this);
}

void Level3Controller::OnAllEnemiesKilled() {
  debug_log("🎯 All enemies down! Releasing hostages...");
  for (auto& h : hostages) set_active(h, true);
  // The hostages are released first and don't depend on the bomb; when none is set, just the
  // arming is skipped.
  if (GameObject* bomb = bombObject.get()) {
    bomb->set_active(true);
    debug_log("💣 Bomb activated! Start defusing!");
  }
}

}  // namespace prairie
