#pragma once
// A small scene built in code for the game's behaviour tests: an engine with its own data
// directory (removed afterwards), on the game's content or on none.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/engine.h"

namespace prairie::testing {

inline EngineOptions small_scene_options(bool game_content) {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("prairie-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EngineOptions o;
  o.content_dir = game_content ? PRAIRIE_CONTENT_DIR : "";
  o.data_dir = dir.string();
  return o;
}

struct SmallScene {
  Engine e;
  explicit SmallScene(bool game_content = false) : e(small_scene_options(game_content)) {}
  ~SmallScene() { std::filesystem::remove_all(e.options().data_dir); }
  GameObject* hidden(const char* name) {
    GameObject* g = e.create_object(name);
    g->set_active(false);
    return g;
  }
  void play(float s) {
    for (int i = 0; i < static_cast<int>(s * 64 + 0.5f); ++i) e.step(1.0f / 64);
  }
};

}  // namespace prairie::testing
