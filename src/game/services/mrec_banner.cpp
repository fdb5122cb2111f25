/*
 * Ties the large banner to this behaviour's enable and disable hooks, skipping the call when no ad
 * service exists.
 */
#include "game/services/mrec_banner.h"

#include "game/services/ads_controller.h"

namespace prairie {

void MrecBanner::bind(ClassBuilder<MrecBanner>&) {}
PRAIRIE_TYPE(MrecBanner)

void MrecBanner::on_enable() {
  if (auto* ads = AdsController::Instance()) ads->ShowLargeBanner();
}

void MrecBanner::on_disable() {
  if (auto* ads = AdsController::Instance()) ads->HideLargeBanner();
}

}  // namespace prairie
