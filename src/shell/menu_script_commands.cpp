// Script expectations about the menu's world: `expect volume X` checks the game's listener
// volume, which the sound switch sets.
#include <cmath>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/media/audio.h"

namespace prairie {
namespace {

const bool kRegistered = [] {
  ScriptRunner::add_expect(
      "volume",
      [](ScriptRunner& r, const ScriptRunner::Args& a) {
        if (a.size() != 3) r.syntax("usage: expect volume X");
        Value want = r.parse_value(a[2]);
        if (!want.is_number()) r.syntax("expect volume takes a number, got '" + a[2].text + "'");
        float have = AudioListener::volume();
        if (std::fabs(have - want.as_double()) > 1e-4) r.fail(fmt::format("found volume {}", have));
      },
      /*pre_scene=*/true);
  return true;
}();

}  // namespace
}  // namespace prairie
