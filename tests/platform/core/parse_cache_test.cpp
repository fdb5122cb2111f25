// Scene files keep their parse between loads, and a file changed on disk is read afresh.
#include "platform/core/parse_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// Tests the cache alone with a parser that counts its calls, then through an engine that loads one
// scene file before and after a rewrite. The cache is handed a path, the current text and the
// parser, and runs the parser when the text differs from what it kept for that path.
TEST(ParseCacheTest, ParsesOnlyWhenTheBytesChange) {
  ParseCache c;
  int parses = 0;
  auto parse = [&](const std::string& t) {
    ++parses;
    return nlohmann::json::parse(t);
  };
  auto a = c.get("/x.json", R"({"n": 1})", parse);
  auto b = c.get("/x.json", R"({"n": 1})", parse);
  EXPECT_EQ(parses, 1);
  // The same pointer: the second call handed out the kept document, not an equal copy.
  EXPECT_EQ(a.get(), b.get());
  auto d = c.get("/x.json", R"({"n": 2})", parse);  // same length, other text
  EXPECT_EQ(parses, 2);
  EXPECT_EQ((*d)["n"], 2);
  EXPECT_THROW(c.get("/x.json", "{broken", parse), nlohmann::json::parse_error);
  EXPECT_EQ((*c.get("/x.json", R"({"n": 2})", parse))["n"], 2) << "the failed parse kept nothing";
  // The counter rises before parsing, so the broken text made it 3. Asking for n = 2 again left it
  // there, so the failure did not push out the good entry.
  EXPECT_EQ(parses, 3);
}

TEST(ParseCacheTest, ASceneEditedOnDiskLoadsAsEdited) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("prairie-parse-cache-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json")
      << R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})";
  auto write_scene = [&](const char* name) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next load.
    std::ofstream(dir / "scenes/s.json") << R"({"objects": [{"name": ")" << name << R"("}]})";
  };
  {
    // Scoped so that the engine is gone before its content directory is removed.
    EngineOptions o;
    o.content_dir = dir.string();
    Engine e(o);
    write_scene("Aaa");
    e.load_scene_now(0);
    EXPECT_TRUE(e.find("/Aaa"));
    e.load_scene_now(0);
    EXPECT_TRUE(e.find("/Aaa"));
    write_scene("Bbb");  // at once, and of the same size
    e.load_scene_now(0);
    EXPECT_TRUE(e.find("/Bbb"));
    EXPECT_FALSE(e.find("/Aaa"));
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace prairie
