#include "game/darts/dart_checker.h"

#include "game/common/analytics_events.h"
#include "game/darts/darts_level_manager.h"
#include "game/services/interstitial.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"

namespace prairie {

Handle<DartChecker> DartChecker::instance;

void DartChecker::bind(ClassBuilder<DartChecker>& b) {
  b.static_field("instance", &DartChecker::instance)
      .field("objectsToCheck", &DartChecker::objectsToCheck)
      .field("levelCompleted", &DartChecker::levelCompleted)
      .field("LevelComplete", &DartChecker::LevelComplete)
      .field("ShopPanel", &DartChecker::ShopPanel)
      .field("particles", &DartChecker::particles)
      .op("CompleteDarts", &DartChecker::CompleteDarts)
      .sequence("CheckObjects", &DartChecker::CheckObjects);
}
PRAIRIE_TYPE(DartChecker)

bool DartChecker::is_down(const Handle<GameObject>& target) {
  // A bullet knocks a dart out by switching it off, so a target switched off itself is down as
  // surely as one destroyed; one that only sits in a hidden sub-level is still standing.
  return !target || !target->active_self();
}

void DartChecker::awake() {
  instance = Handle<DartChecker>(this);
}

void DartChecker::start() {
  start_sequence(&DartChecker::CheckObjects);
}

Task DartChecker::CheckObjects() {
  for (;;) {
    if (levelCompleted) co_return;
    for (size_t i = objectsToCheck.size(); i-- > 0;)
      if (is_down(objectsToCheck[i]))
        objectsToCheck.erase(objectsToCheck.begin() + static_cast<long>(i));
    if (objectsToCheck.empty()) break;
    co_await wait(kCheckEvery);
  }
  CompleteDarts();
}

void DartChecker::CompleteDarts() {
  set_active(ShopPanel, true);
  set_active(LevelComplete, true);
  if (DartsLevelManager* manager = DartsLevelManager::Instance.get()) manager->LevelReward();
  interstitial_if_available();
  Analytics::get().log_event(events::Level_6_completed);
}

}  // namespace prairie
