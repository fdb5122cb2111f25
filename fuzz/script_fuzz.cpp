// The automation script's parser on fuzzed text: every line is split into tokens and every
// token read as a value, as the runner does before it carries a line out. A malformed line is
// a ScriptSyntaxError, never a crash.
#include <cstdint>
#include <sstream>

#include <spdlog/spdlog.h>

#include "fuzz/fuzz_support.h"
#include "platform/automation/automation.h"
#include "platform/base/log.h"

using namespace prairie;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine* engine = [] {
    spdlog::set_level(spdlog::level::off);
    EngineOptions o;
    o.content_dir = fuzz::content_copy();
    return new Engine(o);
  }();
  static ScriptRunner* runner = new ScriptRunner(*engine, ScriptRunner::Options{});
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    try {
      for (const ScriptToken& t : ScriptRunner::tokenize(line)) (void)runner->parse_value(t);
    } catch (const ScriptSyntaxError&) {
    } catch (const std::exception& e) {
      fuzz::unexpected(e);
    }
  }
  return 0;
}
