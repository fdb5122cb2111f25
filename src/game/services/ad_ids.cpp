/*
 * Exposes the ad unit ids and banner positions to content by field name, so that the ad controller
 * can read them from an asset.
 */
#include "game/services/ad_ids.h"

namespace prairie {

void AdIds::bind(ClassBuilder<AdIds>& b) {
  b.field("appId", &AdIds::appId)
      .field("appOpenId", &AdIds::appOpenId)
      .field("appOpenAdOrientation", &AdIds::appOpenAdOrientation)
      .field("smallBannerId", &AdIds::smallBannerId)
      .field("smallBannerId2", &AdIds::smallBannerId2)
      .field("largeBannerId", &AdIds::largeBannerId)
      .field("interstitialMainId", &AdIds::interstitialMainId)
      .field("interstitialRewardedId", &AdIds::interstitialRewardedId)
      .field("rewardedVideoId", &AdIds::rewardedVideoId)
      .field("smallBannerPosition", &AdIds::smallBannerPosition)
      .field("smallBannerPosition2", &AdIds::smallBannerPosition2)
      .field("largeBannerPosition", &AdIds::largeBannerPosition);
}
// Registered as "Ad_Ids", not under the class name, so a lookup by type name needs that spelling.
PRAIRIE_TYPE_NAMED(AdIds, "Ad_Ids")

}  // namespace prairie
