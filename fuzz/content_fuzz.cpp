// The content loader on a fuzzed file: a scene (FUZZ_SCENE), a template (FUZZ_TEMPLATE) or a
// data asset (FUZZ_ASSET), loaded next to the game's own content so that references to real
// templates and assets resolve. Anything but a ContentError escaping is a finding. A scene that
// loads is played: a fresh engine (nothing kept from the last input) switches to it as the game
// does and runs a few frames of its hooks, its physics and its navigation.
#include <unistd.h>

#include <cstdint>

#include <spdlog/spdlog.h>

#include "fuzz/fuzz_support.h"
#include "platform/base/log.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/world/navigation.h"

#if defined(FUZZ_SCENE)
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/base/file_read.h"
#include "platform/base/json_read.h"
#endif

using namespace prairie;

namespace {

#if defined(FUZZ_SCENE)
const char* const kFile = "scenes/fuzz.json";
#elif defined(FUZZ_TEMPLATE)
const char* const kFile = "templates/fuzz.json";
#elif defined(FUZZ_ASSET)
const char* const kFile = "data/fuzz.json";
#else
#error "build with FUZZ_SCENE, FUZZ_TEMPLATE or FUZZ_ASSET"
#endif

#if !defined(FUZZ_SCENE)
Engine& fuzz_engine() {
  static Engine* e = [] {
    spdlog::set_level(spdlog::level::off);
    EngineOptions o;
    o.content_dir = fuzz::content_copy();
    return new Engine(o);
  }();
  return *e;
}
#endif

#if defined(FUZZ_SCENE)
// The content copy with the fuzzed scene in its build list, and a navigation cache of its own.
const std::string& scene_root() {
  static const std::string root = [] {
    const std::string& r = fuzz::content_copy();
    FileRead f = read_regular_file(r + "/build.json", size_t{1} << 20);
    if (!f.ok()) std::abort();
    nlohmann::json build = parse_json_text(f.bytes);
    build["scenes"].push_back({{"index", 99}, {"name", "Fuzz"}, {"file", kFile}});
    std::ofstream(r + "/build.json", std::ios::trunc) << build.dump();
    std::filesystem::create_directories(r + "/.navcache");
    return r;
  }();
  return root;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_SCENE)
  spdlog::set_level(spdlog::level::off);
  const std::string& root = scene_root();
  fuzz::write_file(root + "/" + kFile, data, size);
  EngineOptions o;
  o.content_dir = root;
  Engine e(o);
  spdlog::set_level(spdlog::level::off);  // the engine installs the game's logger
  e.system<NavigationSystem>()->set_cache_dir(root + "/.navcache");
  try {
    e.load_scene_now("Fuzz");
  } catch (const ContentError&) {
    return 0;
  } catch (const std::exception& ex) {
    fuzz::unexpected(ex);
  }
  // Hooks that throw are logged by the engine, as in the game: only a crash is a finding.
  for (int i = 0; i < 4; ++i) e.step(1.0f / 30);
  return 0;
#else
  fuzz_engine();
  const std::string& root = fuzz::content_copy();
  fuzz::write_file(root + "/" + kFile, data, size);
  Content c(root);
  try {
    c.load_build_list();
#if defined(FUZZ_TEMPLATE)
    Template* t = c.load<Template>(kFile);
    c.build_from_template(*t);
#else
    c.load_asset(kFile, typeid(Asset));
#endif
  } catch (const ContentError&) {
  } catch (const std::exception& e) {
    fuzz::unexpected(e);
  }
  return 0;
#endif
}
