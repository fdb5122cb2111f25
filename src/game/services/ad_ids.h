#pragma once
// The ad configuration asset: ad unit ids and banner positions, all set in content.
#include <string>

#include "platform/core/asset.h"
#include "platform/core/reflection.h"
#include "platform/sdk/ad_network.h"

namespace prairie {

class AdIds : public Asset {
 public:
  std::string appId;  // the network's app id; the code does not read it
  std::string appOpenId;
  std::string appOpenAdOrientation = "Landscape";  // the code does not read it
  std::string smallBannerId;
  std::string smallBannerId2;
  std::string largeBannerId;
  std::string interstitialMainId;
  std::string interstitialRewardedId;
  std::string rewardedVideoId;
  AdPosition smallBannerPosition;
  AdPosition smallBannerPosition2;
  AdPosition largeBannerPosition;
  static void bind(ClassBuilder<AdIds>& b);
};

}  // namespace prairie
