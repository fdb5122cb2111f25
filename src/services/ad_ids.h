#pragma once
// The ad configuration asset: ad unit ids and banner positions, all set in content.
#include <string>

#include "platform/ad_network.h"
#include "platform/asset.h"
#include "platform/reflection.h"

namespace prairie {

class Ad_Ids : public Asset {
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
  static void bind(ClassBuilder<Ad_Ids>& b);
};

}  // namespace prairie
