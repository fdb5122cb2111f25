/*
 * Adds up the engine's delta time on each update and asks the engine to destroy the owning object
 * once the sum reaches the limit in seconds.
 */
#include "platform/core/destroy_after.h"

#include "platform/core/engine.h"

namespace prairie {

void DestroyAfter::bind(ClassBuilder<DestroyAfter>& b) {
  b.field("seconds", &DestroyAfter::seconds).at_least(0);
}
PRAIRIE_TYPE(DestroyAfter)

void DestroyAfter::update() {
  elapsed_ += engine().delta_time();
  if (elapsed_ >= seconds) engine().destroy(owner());
}

DestroyAfter* DestroyAfter::add(GameObject* g, float seconds) {
  if (!g) return nullptr;
  auto* d = g->add_component<DestroyAfter>();
  d->seconds = seconds;
  return d;
}

}  // namespace prairie
