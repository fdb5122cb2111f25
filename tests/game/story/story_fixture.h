#pragma once
// The real story scene in an engine with a fresh data folder, and an ad service whose
// interstitial is ready, so tests can tell where the story shows one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/common/progress_keys.h"
#include "game/services/ads_controller.h"
#include "game/story/level_manager.h"
#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/analytics.h"

namespace prairie::testing {

class StoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("prairie-story2-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    o.data_dir = dir.string();
    e = std::make_unique<Engine>(o);
    e->settings().set("ads_fill_app_open", false);
    e->store().set_int(keys::Onetimeprivacy, 1);
  }
  void TearDown() override {
    e.reset();
    std::filesystem::remove_all(dir);
  }
  // Loads the story scene with the given stored level and stage counter.
  LevelManager& start(int level, int stage) {
    e->store().set_int(keys::LevelNumber, level);
    e->store().set_int(keys::LevelRestart, stage);
    e->load_scene_now(4);
    e->step(1.0f / 60);
    LevelManager* lm = LevelManager::Instance.get();
    if (!lm) throw std::runtime_error("no LevelManager");
    return *lm;
  }
  // The ad service on an object kept across loads, played until its ads are loaded.
  void add_ads() {
    ids.interstitialMainId = "inter";
    ids.interstitialRewardedId = "rewarded-inter";
    ids.rewardedVideoId = "rewarded";
    GameObject* g = e->create_object("Ads");
    e->keep_across_loads(g);
    g->add_component<AdsController>()->adIds = &ids;
    play(1.5);
  }
  void play(double seconds, float dt = 1.0f / 60) {
    for (int i = 0; i < static_cast<int>(seconds / dt + 0.5); ++i) e->step(dt);
  }
  int coins() { return e->store().get_int(keys::Coins); }
  int stored(std::string_view key) { return e->store().get_int(key); }
  int events(std::string_view name) { return Analytics::get().count(name); }
  int interstitials() { return e->system<AdNetwork>()->shown_count(AdFormat::kInterstitial); }

  std::filesystem::path dir;
  std::unique_ptr<Engine> e;
  AdIds ids;
};

}  // namespace prairie::testing
