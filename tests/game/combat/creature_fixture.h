#pragma once
// Shared by the creature tests: an engine on the game's own content and its frame length.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/engine.h"

namespace prairie::testing {

constexpr float kCreatureStep = 1.0f / 50;

inline EngineOptions game_content() {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  return o;
}

// A fresh data directory for a test that needs the progress store open; removed afterwards.
struct TempDataDir {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prairie-creatures-" + std::to_string(::getpid()));
  TempDataDir() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TempDataDir() { std::filesystem::remove_all(dir); }
  EngineOptions options() const {
    EngineOptions o = game_content();
    o.data_dir = dir.string();
    return o;
  }
};

}  // namespace prairie::testing
