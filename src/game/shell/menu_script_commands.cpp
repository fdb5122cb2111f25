// Script expectations about the menu's world: `expect volume X` checks the game's listener
// volume, which the sound switch sets.
#include <cmath>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/media/audio.h"

namespace prairie {
namespace {

const bool kRegistered = [] {
  ScriptRunner::add_command(
      "expect volume",
      [](ScriptRunner& r, const ScriptRunner::Args& a) {
        if (a.size() != 3) r.bad_usage();
        double want = r.number_arg(a[2], 0, 1);
        float have = AudioListener::volume();
        if (std::fabs(have - want) > 1e-4) r.fail(fmt::format("found volume {}", have));
      },
      {{"expect volume X", "the game's listener volume is X (0 to 1)"}}, ScriptRunner::kPreScene);
  return true;
}();

}  // namespace
}  // namespace prairie
