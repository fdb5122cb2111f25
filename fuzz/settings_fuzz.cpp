// The settings files on fuzzed bytes: DATA_DIR/settings.json as the game merges it, and the
// window's own settings file. Malformed files are reported, never crash.
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/window_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/settings.h"

using namespace prairie;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::content_copy() + "/fuzz-settings.json";
  fuzz::write_file(path, data, size);
  Settings s;
  try {
    s.merge_file(path);
    // What the game reads back out of it.
    for (auto& [k, v] : s.all().items()) {
      (void)s.get_string(k);
      (void)s.get_number(k);
      (void)s.get_bool(k);
    }
  } catch (const std::runtime_error&) {
  }
  std::string problem;
  WindowSettings w = load_window_settings(path, &problem);
  (void)window_settings_json(w);
  return 0;
}
