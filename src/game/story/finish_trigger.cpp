#include "game/story/finish_trigger.h"

#include <algorithm>

#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/world/collider.h"

namespace prairie {

void FinishTrigger::bind(ClassBuilder<FinishTrigger>&) {}
PRAIRIE_TYPE_NAMED(FinishTrigger, "FinishTrigre")

namespace {
// The racer a collider belongs to: the nearest object up its parents tagged as one.
GameObject* racer_of(Collider& c) {
  for (GameObject* g = c.owner(); g; g = g->parent())
    if (g->compare_tag("Enemy") || g->compare_tag("Animal")) return g;
  return c.owner();
}
}  // namespace

void FinishTrigger::on_trigger_enter(Collider& other) {
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm) return;
  GameObject* racer = racer_of(other);
  if (!racer || !(racer->compare_tag("Enemy") || racer->compare_tag("Animal"))) return;
  Handle<GameObject> h(racer);
  if (std::find(finished_.begin(), finished_.end(), h) != finished_.end()) return;
  finished_.push_back(h);
  if (racer->compare_tag("Enemy")) {
    ++lm->horsecount;
    debug_log("enemy win");
  } else {
    if (lm->horsecount == 0) lm->islevelwin = true;
    ++lm->horsecount;
    debug_log("player win");
  }
  // Only an arrival can decide the race: anything else crossing the line once three are over
  // (the rider walking back over it, a cow) would otherwise pay the win a second time.
  lm->checkhorserace();
}

}  // namespace prairie
