#pragma once
// An engine with a progress store in a fresh folder and the ad service on its own object,
// configured in code. Real time passes as the frames are played.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

#include "game/services/ads_controller.h"
#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"

namespace prairie::testing {

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("prairie-ads-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    EngineOptions o;
    o.content_dir = "";
    o.data_dir = dir.string();
    e = std::make_unique<Engine>(o);
    ids.appOpenId = "app-open";
    ids.smallBannerId = "small1";
    ids.smallBannerId2 = "small2";
    ids.largeBannerId = "large";
    ids.interstitialMainId = "inter";
    ids.interstitialRewardedId = "rewarded-inter";
    ids.rewardedVideoId = "rewarded";
    ids.smallBannerPosition.value = BannerPosition::kTop;
    ids.smallBannerPosition2.value = BannerPosition::kBottom;
    ids.largeBannerPosition.value = BannerPosition::kCenter;
    // Most tests want the full-screen slots free of the app-open ad.
    e->settings().set("ads_fill_app_open", false);
  }
  void TearDown() override {
    e.reset();
    std::filesystem::remove_all(dir);
  }
  // The ad service on its own object; its start runs at the next frame.
  AdsController* add_ads(const std::string& name = "Ads") {
    auto* c = e->create_object(name)->add_component<AdsController>();
    c->adIds = &ids;
    return c;
  }
  void play(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) e->step(1.0f / 60);
  }
  AdNetwork& net() { return *e->system<AdNetwork>(); }
  std::filesystem::path dir;
  std::unique_ptr<Engine> e;
  AdIds ids;
};

}  // namespace prairie::testing
