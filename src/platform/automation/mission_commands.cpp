// Automation commands for the mission scene: the rain over the camera and what an object's
// children are (spawned enemies in order). Documented in the README under "Script commands:
// missions".
#include <string>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/core/engine.h"
#include "platform/packages/rain_effect.h"

namespace prairie {
namespace {

// Without any rain effect the command fails for "off" as well, so a scene lacking the effect
// cannot pass as dry.
void expect_rain(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3 || (a[2].text != "on" && a[2].text != "off")) r.bad_usage();
  bool want = a[2].text == "on";
  auto all = r.engine().find_all<RainEffect>(true);
  if (all.empty()) r.fail("the scene has no rain effect");
  // One raining effect is enough for "on"; "off" needs all of them to be dry.
  bool raining = false;
  for (RainEffect* rain : all) raining = raining || rain->raining();
  if (raining != want) r.fail(raining ? "it is raining" : "it is not raining");
}

void expect_children(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 4) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  // The lower limit of 0 matters for the cast, because a negative number would become a huge
  // unsigned one.
  size_t want = static_cast<size_t>(r.whole_arg(a[3], 0, 1'000'000'000));
  if (g->child_count() != want) r.fail(fmt::format("it has {} children", g->child_count()));
}

void expect_child(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 5 || !a[4].quoted) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  size_t i = static_cast<size_t>(r.whole_arg(a[3], 0, 1'000'000'000));
  // Children count from 0. An index past the end gives null, which is reported with the real count
  // before the name is read.
  GameObject* c = g->child(i);
  if (!c) r.fail(fmt::format("it has {} children", g->child_count()));
  if (c->name() != a[4].text) r.fail("child " + std::to_string(i) + " is " + c->name());
}

// Registers during static initialisation, with none of these commands marked as usable before a
// scene, since each one looks for objects.
[[maybe_unused]] const bool mission_commands_registered = [] {
  ScriptRunner::add_command(
      "expect rain", expect_rain,
      {{"expect rain on|off", "the rain effect is drawn over a camera, or not"}});
  ScriptRunner::add_command(
      "expect children", expect_children,
      {{"expect children REF N", "the object has N children, active or not"}});
  ScriptRunner::add_command(
      "expect child", expect_child,
      {{"expect child REF I \"NAME\"", "the object's child at index I is named NAME"}});
  return true;
}();

}  // namespace
}  // namespace prairie
