// Every content file of the game loads: each scene of the build list, each template and each
// data asset. A scene that loads also plays a few frames without logging an error.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/engine.h"

namespace prairie {
namespace {

EngineOptions real_content() {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  return o;
}

TEST(Content, EveryFileLoads) {
  Engine e(real_content());
  Content& c = e.content();
  ASSERT_FALSE(c.build_list().empty());
  for (auto& entry : c.build_list()) {
    SCOPED_TRACE(entry.file);
    EXPECT_NO_THROW(c.load_scene(entry));
  }
  namespace fs = std::filesystem;
  const fs::path root = PRAIRIE_CONTENT_DIR;
  for (auto& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file() || f.path().extension() != ".json") continue;
    std::string rel = fs::relative(f.path(), root).generic_string();
    SCOPED_TRACE(rel);
    if (rel.rfind("templates/", 0) == 0) {
      EXPECT_NO_THROW(c.load<Template>(rel));
    } else if (rel.rfind("scenes/", 0) != 0 && rel != "build.json" && rel != "settings.json") {
      EXPECT_NO_THROW(c.load_asset(rel, typeid(Asset)));
    }
  }
}

TEST(Content, EveryScenePlaysWithoutErrors) {
  Engine e(real_content());
  for (auto& entry : e.content().build_list()) {
    SCOPED_TRACE(entry.file);
    uint64_t before = LogCapture::get().mark();
    e.load_scene_now(entry.index);
    for (int i = 0; i < 60; ++i) e.step(1.0f / 60);
    auto lines = LogCapture::get().lines_since(before);
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_LT(lines[i].level, LogLevel::kError) << lines[i].text;
  }
}

}  // namespace
}  // namespace prairie
