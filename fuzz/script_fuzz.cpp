// The automation script on fuzzed text, run against a small scene of its own: a camera, ground
// and a wall for the navigation mesh, a ball that falls, a trigger, a walker, and a canvas with
// a label, a button and a name field. Every line is split into tokens and every token read as
// a value, as the runner does before it carries a line out; then the whole text is run as a
// script on a fresh engine. A malformed line is a ScriptSyntaxError, a failed one an exit of 1:
// only a crash, a sanitizer report or another exception escaping is a finding.
//
// The run plays at most 600 frames (the runner's frame budget), and lines of the map command,
// which writes a picture to the path it is given, are left out.
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "fuzz/fuzz_support.h"
#include "platform/automation/automation.h"
#include "platform/base/file_read.h"
#include "platform/base/json_read.h"
#include "platform/base/log.h"

using namespace prairie;

namespace {

constexpr const char* kSmallScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -14],
   "components": [{"type": "Camera"}]},
  {"name": "Ground", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}, {"type": "NavSurface"}]},
  {"name": "Wall", "position": [0, 1.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"size": [2, 3, 12]}},
                  {"type": "NavSurface", "fields": {"walkable": false}}]},
  {"name": "Ball", "position": [3, 4, 0],
   "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}},
                  {"type": "Rigidbody", "fields": {"mass": 2}}]},
  {"name": "Zone", "position": [-5, 1, 0],
   "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": true}}]},
  {"name": "Walker", "position": [-8, 0, 5],
   "components": [{"type": "NavAgent", "fields": {"destination": [8, 0, -5]}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Howdy"}}]},
    {"name": "Button", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Name", "components": [{"type": "RectTransform"},
                                    {"type": "InputField", "fields": {"characterLimit": 16}}]}]}
]})";

// The content copy with the small scene as the only ones of its build list.
const std::string& small_content() {
  static const std::string root = [] {
    const std::string& r = fuzz::content_copy();
    FileRead f = read_regular_file(r + "/build.json", size_t{1} << 20);
    if (!f.ok()) std::abort();
    nlohmann::json build = parse_json_text(f.bytes);
    build["scenes"] = nlohmann::json::array(
        {{{"index", 0}, {"name", "Small"}, {"file", "scenes/fuzz_small.json"}},
         {{"index", 1}, {"name", "SmallAgain"}, {"file", "scenes/fuzz_small.json"}}});
    std::ofstream(r + "/build.json", std::ios::trunc) << build.dump();
    std::ofstream(r + "/scenes/fuzz_small.json", std::ios::trunc) << kSmallScene;
    return r;
  }();
  return root;
}

bool writes_files(const std::string& line) {
  std::vector<ScriptToken> t;
  try {
    t = ScriptRunner::tokenize(line);
  } catch (const ScriptSyntaxError&) {
    return false;
  }
  return !t.empty() && t[0].text == "map";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    spdlog::set_level(spdlog::level::off);
    return true;
  }();
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);

  EngineOptions o;
  o.content_dir = small_content();
  Engine e(o);
  spdlog::set_level(spdlog::level::off);  // the engine installs the game's logger
  ScriptRunner::Options ro;
  ro.frame_budget = 600;
  std::string script;
  {
    ScriptRunner tokens(e, ScriptRunner::Options{});
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      try {
        for (const ScriptToken& t : ScriptRunner::tokenize(line)) (void)tokens.parse_value(t);
      } catch (const ScriptSyntaxError&) {
      } catch (const std::exception& ex) {
        fuzz::unexpected(ex);
      }
      if (!writes_files(line)) script += line + "\n";
    }
  }
  try {
    ScriptRunner runner(e, ro);
    (void)runner.run(script, "fuzz.txt");
  } catch (const std::exception& ex) {
    fuzz::unexpected(ex);
  }
  return 0;
}
