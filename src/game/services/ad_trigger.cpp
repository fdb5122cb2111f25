#include "game/services/ad_trigger.h"

#include "game/services/ads_controller.h"
#include "platform/world/collider.h"

namespace prairie {

void AdTrigger::bind(ClassBuilder<AdTrigger>&) {}
PRAIRIE_TYPE(AdTrigger)

void AdTrigger::on_trigger_enter(Collider& other) {
  if (!other.owner() || !other.owner()->compare_tag("Player")) return;
  if (auto* ads = AdsController::Instance(); ads && ads->IsInterstitialAvailable())
    ads->ShowPriorityInterstitialAds();
  owner()->set_active(false);
}

}  // namespace prairie
