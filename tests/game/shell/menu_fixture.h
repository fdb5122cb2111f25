#pragma once
// A launch of the real menu scene on a data directory of its own, relaunched at will: the
// shell and economy tests play the menu's content as a player would reach it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/media/ui.h"

namespace prairie::testing {

class MenuLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("prairie-menu-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    e.reset();
    std::filesystem::remove_all(dir);
  }
  // Opens the store so a test can write keys before the menu's first frame, then loads it.
  Engine& open() {
    e.reset();
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    o.data_dir = dir.string();
    e = std::make_unique<Engine>(o);
    loaded.clear();
    e->on_scene_loaded([this](Scene& s) { loaded.push_back(s.build_index()); });
    return *e;
  }
  void start_menu() {
    e->load_scene_now(1);
    loaded.clear();
    play(0.05);
  }
  void launch() {
    open();
    start_menu();
  }
  void play(double s) {
    int n = static_cast<int>(s * 60 + 0.5);
    for (int i = 0; i < (n < 1 ? 1 : n); ++i) e->step(1.0f / 60);
  }
  GameObject& at(const std::string& path) {
    GameObject* g = e->find(path);
    if (!g) throw std::runtime_error("no object at " + path);
    return *g;
  }
  bool active(const std::string& path) { return at(path).active_in_hierarchy(); }
  void click(const std::string& path) {
    auto* b = at(path).get_component<Button>();
    if (!b) throw std::runtime_error(path + " has no button");
    bool ran = false;
    e->run_as_input([&] { ran = b->click(); });
    if (!ran) throw std::runtime_error(path + " could not be clicked");
  }
  std::string label(const std::string& path) { return at(path).get_component<Text>()->utf8(); }
  int coins() { return e->store().get_int("Coins"); }

  std::filesystem::path dir;
  std::unique_ptr<Engine> e;
  std::vector<int> loaded;
};

}  // namespace prairie::testing
