/*
 * Frees hostages and ends the level once enough are saved. Walking into a trigger and holding the
 * button are two routes that meet in RescueHostage, which queues a delayed count into the tracker.
 * The save that reaches the tracker's total runs the completion once: it shows the panel, pays the
 * reward and advances the stored level index inside one store transaction. The tracker and the
 * info panel are reached through static Instance handles, set in awake, and callers test them
 * before use.
 */
#include "game/mission/hostage.h"

#include "game/common/analytics_events.h"
#include "game/common/progress_keys.h"
#include "game/mission/bomb.h"
#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "game/services/interstitial.h"
#include "platform/core/engine.h"
#include "platform/media/animation.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie {

Handle<HostageRescueTracker> HostageRescueTracker::Instance;
Handle<InfoPanelController> InfoPanelController::Instance;

// Some registered names differ in case from the members, such as "Closebar" for CloseBar and
// "ishostage1" for isHostage1. They are names of their own, so renaming a member in C++ should
// leave the string as it is.
void Hostage::bind(ClassBuilder<Hostage>& b) {
  b.field("playerNearby", &Hostage::playerNearby)
      .field("rescued", &Hostage::rescued)
      .field("ProgressBar", &Hostage::ProgressBar)
      .field("Trigger1", &Hostage::Trigger1)
      .field("Trigger2", &Hostage::Trigger2)
      .field("Trigger3", &Hostage::Trigger3)
      .field("hostage1", &Hostage::hostage1)
      .field("hostage2", &Hostage::hostage2)
      .field("ishostage1", &Hostage::isHostage1)
      .field("ishostage2", &Hostage::isHostage2)
      .field("ishostage3", &Hostage::isHostage3)
      .op("FreeHostage", &Hostage::FreeHostage)
      .op("Closebar", &Hostage::CloseBar)
      .op("RescueHostage", &Hostage::RescueHostage)
      .op("CountRescue", &Hostage::CountRescue);
}
PRAIRIE_TYPE(Hostage)

void HostageRescueTracker::bind(ClassBuilder<HostageRescueTracker>& b) {
  b.static_field("Instance", &HostageRescueTracker::Instance)
      .field("totalHostages", &HostageRescueTracker::totalHostages)
      .field("rescuedCount", &HostageRescueTracker::rescuedCount)
      .op("HostageSaved", &HostageRescueTracker::HostageSaved)
      .op("Reset", &HostageRescueTracker::Reset);
}
PRAIRIE_TYPE(HostageRescueTracker)

void HoldRescueButton::bind(ClassBuilder<HoldRescueButton>& b) {
  b.field("ProgressBar", &HoldRescueButton::ProgressBar)
      .field("InfoPanel", &HoldRescueButton::InfoPanel)
      .field("progressText", &HoldRescueButton::progressText)
      .field("holdTime", &HoldRescueButton::holdTime)
      .field("currentHold", &HoldRescueButton::currentHold)
      .field("isHolding", &HoldRescueButton::isHolding)
      .field("currentHostage", &HoldRescueButton::currentHostage)
      .op("SetCurrentHostage", &HoldRescueButton::SetCurrentHostage)
      .op("ResetButton", &HoldRescueButton::ResetButton);
}
PRAIRIE_TYPE(HoldRescueButton)

void InfoPanelController::bind(ClassBuilder<InfoPanelController>& b) {
  b.static_field("Instance", &InfoPanelController::Instance)
      .field("panel", &InfoPanelController::panel)
      .field("messageText", &InfoPanelController::messageText)
      .op("ShowMessage", &InfoPanelController::ShowMessage)
      .op("Hide", &InfoPanelController::Hide);
}
PRAIRIE_TYPE(InfoPanelController)

void hide_info_panel() {
  if (InfoPanelController* p = InfoPanelController::Instance.get()) p->Hide();
}

// ---- hostage

void Hostage::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  set_active(ProgressBar, true);
  // Timeline from entering: FreeHostage at 0.4 s, CloseBar at 0.4 + 1.9 = 2.3 s, CountRescue at
  // 0.4 + 2.0 = 2.4 s.
  call_later(&Hostage::FreeHostage, kFreeDelay);
}

// Only the bar reacts to leaving; a FreeHostage call already queued stays queued.
void Hostage::on_trigger_exit(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  set_active(ProgressBar, false);
}

void Hostage::FreeHostage() {
  call_later(&Hostage::CloseBar, kCloseAfterFree);
  RescueHostage();
}

void Hostage::RescueHostage() {
  if (Animator* a = game_object().get_component_in_children<Animator>(true))
    a->set_trigger("PlayRescue");
  // A delayed call rather than a timed sequence: the chain switches this trigger off at 2.3 s,
  // which would stop a sequence before the count is due at 2.4 s and lose the rescue.
  call_later(&Hostage::CountRescue, kCountDelay);
  // Looks on this object alone, while the animator above is searched for among the children too.
  if (CapsuleCollider* c = game_object().get_component<CapsuleCollider>()) c->set_enabled(false);
}

// The tracker is looked up when the delayed call fires, not when it was queued, so one that has
// gone by then is skipped.
void Hostage::CountRescue() {
  if (HostageRescueTracker* t = HostageRescueTracker::Instance.get()) t->HostageSaved();
}

// Moves the chain on by one link: the flags are tested in order and the first one set decides. The
// third hostage has no successor, so only its trigger goes off; with no flag set, only the bar
// closes.
void Hostage::CloseBar() {
  set_active(ProgressBar, false);
  if (isHostage1) {
    set_active(Trigger1, false);
    set_active(Trigger2, true);
    set_active(hostage1, false);
  } else if (isHostage2) {
    set_active(Trigger2, false);
    set_active(Trigger3, true);
    set_active(hostage2, false);
  } else if (isHostage3) {
    set_active(Trigger3, false);
  }
}

// ---- tracker

void HostageRescueTracker::awake() {
  // The first tracker keeps the slot for as long as the handle resolves; later ones leave it
  // alone.
  if (!Instance.get()) Instance = Handle<HostageRescueTracker>(this);
}

void HostageRescueTracker::Reset() {
  rescuedCount = 0;
  totalHostages = 0;
  // Re-arms the completion path, which HostageSaved otherwise runs a single time.
  completed_ = false;
}

void HostageRescueTracker::HostageSaved() {
  rescuedCount += 1;
  if (rescuedCount < totalHostages || completed_) return;
  // A save beyond the total (a hostage rescued twice, a scene with more hostages than the
  // total) must not pay and advance the level a second time.
  completed_ = true;
  debug_log("All hostages rescued!");
  StoreTransaction txn(progress());  // the reward and the next index land together
  LevelHandler* handler = LevelHandler::Instance.get();
  BombTracker* bombs = BombTracker::Instance.get();
  // A missing bomb tracker has defused nothing.
  if (handler && bombs && bombs->AllBombsDefused()) handler->CompleteLevel();
  if (handler) {
    // LevelHandler::update tests this flag before failing the level, so a countdown that expires
    // after the last rescue does not bring up the failure.
    handler->iscomplete = true;
    set_active(handler->levelCompletePanel, true);
  }
  ProgressStore& store = progress();
  // Read before the index moves on, because the counter and LevelReward both work from the level
  // just finished. With 1 stored, the counter shows 5, the reward is worked out as 50 * 2 = 100,
  // and only then is 2 stored.
  int idx = store.get_int(keys::CompletedLevelIndex);
  if (LevelManagerMode2* base = LevelManagerMode2::Instance.get()) {
    base->LevelCounter = idx;
    base->show_counter(idx + 4);
    base->LevelReward();
  }
  interstitial_if_available();
  Analytics::get().log_event(events::Level_1_completed);
  store.set_int(keys::CompletedLevelIndex, store.get_int(keys::CompletedLevelIndex) + 1);
  store.flush();
  keys::land_step(txn, "the hostage mission's completion");
}

// ---- hold button

void HoldRescueButton::SetCurrentHostage(Handle<Hostage> hostage) {
  currentHostage = hostage;
}

// A press does nothing until SetCurrentHostage has supplied a live hostage. Each press starts
// again from zero.
void HoldRescueButton::on_ui_pointer_down() {
  if (!currentHostage) return;
  isHolding = true;
  currentHold = 0;
  if (Text* t = progressText.get()) t->set_text_utf8("Untying hostage...");
  set_active(ProgressBar, true);
  set_active(InfoPanel, false);
}

void HoldRescueButton::update() {
  Hostage* hostage = currentHostage.get();
  if (!isHolding || !hostage) return;
  currentHold += engine().delta_time();
  if (Text* t = progressText.get()) t->set_text_utf8("Untying hostage...");
  // With holdTime at 5 the hold completes once 4.9999 s have been summed.
  if (currentHold < holdTime - kHoldSlack) return;
  // The hold state is cleared before the button's object is switched off, so the button is idle
  // when it is shown again.
  isHolding = false;
  currentHold = 0;
  if (Text* t = progressText.get()) t->clear();
  hide_info_panel();
  // Enters at RescueHostage, past FreeHostage and its delay; the count follows 2 s later.
  hostage->RescueHostage();
  game_object().set_active(false);
  set_active(ProgressBar, false);
}

// Letting go early discards the whole hold; no partial progress is kept.
void HoldRescueButton::on_ui_pointer_up() {
  isHolding = false;
  currentHold = 0;
  if (Text* t = progressText.get()) t->clear();
  set_active(ProgressBar, false);
}

// Ends a hold in progress as a release would, then drops the hostage, so presses are ignored until
// another is set.
void HoldRescueButton::ResetButton() {
  on_ui_pointer_up();
  currentHostage.reset();
}

// ---- info panel

void InfoPanelController::awake() {
  if (!Instance.get()) Instance = Handle<InfoPanelController>(this);
}

// The text is written before the panel appears, so an old message is not shown first.
void InfoPanelController::ShowMessage(std::string message) {
  if (Text* t = messageText.get()) t->set_text_utf8(message);
  set_active(panel, true);
}

void InfoPanelController::Hide() {
  set_active(panel, false);
}

}  // namespace prairie
