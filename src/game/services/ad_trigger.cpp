/*
 * Reacts only to colliders whose owner is tagged "Player", then deactivates its whole object,
 * which keeps it from firing again.
 */
#include "game/services/ad_trigger.h"

#include "game/services/interstitial.h"
#include "platform/world/collider.h"

namespace prairie {

void AdTrigger::bind(ClassBuilder<AdTrigger>&) {}
PRAIRIE_TYPE(AdTrigger)

void AdTrigger::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  interstitial_if_available();
  owner()->set_active(false);
}

}  // namespace prairie
