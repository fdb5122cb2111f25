/*
 * Looks the ad service up on every call, so no pointer to it is kept.
 */
#include "game/services/interstitial.h"

#include "game/services/ads_controller.h"

namespace prairie {

void interstitial_if_available() {
  AdsController* ads = AdsController::Instance();
  if (ads && ads->IsInterstitialAvailable()) ads->ShowPriorityInterstitialAds();
}

}  // namespace prairie
