// The content loader on a fuzzed file: a scene (FUZZ_SCENE), a template (FUZZ_TEMPLATE) or a
// data asset (FUZZ_ASSET), loaded next to the game's own content so that references to real
// templates and assets resolve. Anything but a ContentError escaping is a finding.
#include <unistd.h>

#include <cstdint>

#include <spdlog/spdlog.h>

#include "fuzz/fuzz_support.h"
#include "platform/base/log.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"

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

Engine& fuzz_engine() {
  static Engine* e = [] {
    spdlog::set_level(spdlog::level::off);
    EngineOptions o;
    o.content_dir = fuzz::content_copy();
    return new Engine(o);
  }();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_engine();
  const std::string& root = fuzz::content_copy();
  fuzz::write_file(root + "/" + kFile, data, size);
  Content c(root);
  try {
    c.load_build_list();
#if defined(FUZZ_SCENE)
    BuildEntry entry{99, "Fuzz", kFile};
    c.load_scene(entry);
#elif defined(FUZZ_TEMPLATE)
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
}
