#include "game/services/ad_ids.h"

namespace prairie {

void Ad_Ids::bind(ClassBuilder<Ad_Ids>& b) {
  b.field("appId", &Ad_Ids::appId)
      .field("appOpenId", &Ad_Ids::appOpenId)
      .field("appOpenAdOrientation", &Ad_Ids::appOpenAdOrientation)
      .field("smallBannerId", &Ad_Ids::smallBannerId)
      .field("smallBannerId2", &Ad_Ids::smallBannerId2)
      .field("largeBannerId", &Ad_Ids::largeBannerId)
      .field("interstitialMainId", &Ad_Ids::interstitialMainId)
      .field("interstitialRewardedId", &Ad_Ids::interstitialRewardedId)
      .field("rewardedVideoId", &Ad_Ids::rewardedVideoId)
      .field("smallBannerPosition", &Ad_Ids::smallBannerPosition)
      .field("smallBannerPosition2", &Ad_Ids::smallBannerPosition2)
      .field("largeBannerPosition", &Ad_Ids::largeBannerPosition);
}
PRAIRIE_TYPE(Ad_Ids)

}  // namespace prairie
