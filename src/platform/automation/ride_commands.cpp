// Automation commands for walking and riding: the game's actions pressed and held through the
// input layer, the camera turned, and expectations on speed, gait and ground. Documented in
// the README under "Script commands: walking and riding".
#include <cmath>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "platform/automation/automation.h"
#include "platform/packages/game_actions.h"
#include "platform/packages/locomotion.h"
#include "platform/packages/riding.h"
#include "platform/world/physics.h"

namespace prairie {
namespace {

// Shared by angles, speeds and distances, so it accepts negatives; narrower limits are up to the
// caller.
float ride_number(ScriptRunner& r, const ScriptToken& t) {
  return static_cast<float>(r.number_arg(t, -1e9, 1e9));
}

const GameAction& action_named(ScriptRunner& r, const std::string& name) {
  // The result refers to the action table's own entry, and hold_action keeps pointers to such
  // entries while frames run.
  if (const GameAction* a = find_game_action(name)) return *a;
  std::string known;
  for (auto& a : game_actions()) known += std::string(known.empty() ? "" : ", ") + a.name;
  r.syntax(fmt::format("no action named '{}' (actions: {})", name, known));
}

void press_action(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  const GameAction& act = action_named(r, a[2].text);
  // The action is pressed through its default key, so the game sees it by way of the input layer
  // like a real key.
  r.engine().input().queue_key_tap(act.default_key);
  r.note("press", act.name);
}

void hold_action(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 4) r.bad_usage();
  std::vector<const GameAction*> held;
  std::stringstream names(a[2].text);
  // Names are split at each plus sign and all looked up before any key goes down. An unknown
  // second name therefore fails without leaving the first key held.
  for (std::string n; std::getline(names, n, '+');) held.push_back(&action_named(r, n));
  double s = r.seconds_arg(a[3]);
  Input& in = r.engine().input();
  for (auto* act : held) in.queue_key(act->default_key, true);
  r.note("hold", fmt::format("{} for {}", a[2].text, a[3].text));
  r.advance(s);
  // The release is only queued, so the keys come up in the first frame that runs after this
  // command.
  for (auto* act : held) in.queue_key(act->default_key, false);
}

void look(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  Input& in = r.engine().input();
  in.queue_axis("Look X", ride_number(r, a[1]));
  in.queue_axis("Look Y", ride_number(r, a[2]));
}

// What moves an object: a mount's motor, the mount of a rider on it, or its foot motor.
struct Moving {
  MountMotor* mount = nullptr;
  FootMotor* foot = nullptr;
};

// On return exactly one of the two pointers is set, and callers rely on it: when mount is null
// they use foot unchecked.
Moving moving(ScriptRunner& r, const std::string& ref) {
  GameObject* g = r.resolve_ref(ref);
  Moving m;
  // The mount comes before the foot motor, so a rider who has both is judged by what carries them.
  // The assignment inside the condition is intended.
  if ((m.mount = g->get_component<MountMotor>())) return m;
  // A rider who is not riding, or whose mount has no motor, falls through to the foot motor.
  if (Rider* rider = g->get_component<Rider>(); rider && rider->is_riding() && rider->mount())
    if ((m.mount = rider->mount()->game_object().get_component<MountMotor>())) return m;
  if ((m.foot = g->get_component<FootMotor>())) return m;
  r.fail(ref + " has no foot motor or mount motor, and rides nothing that has one");
}

void expect_speed(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 5 || (a[3].text != ">" && a[3].text != "<")) r.bad_usage();
  float x = ride_number(r, a[4]);
  Moving m = moving(r, a[2].text);
  float have = m.mount ? m.mount->ground_speed() : m.foot->ground_speed();
  // Both comparisons are strict, so a speed equal to X fails either way.
  bool ok = a[3].text == ">" ? have > x : have < x;
  if (!ok) r.fail(fmt::format("found {:.2f} m/s", have));
}

void expect_gait(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 4) r.bad_usage();
  auto want = gait_from_name(a[3].text);
  // An unknown gait is a mistake in the script, so it is reported as a syntax error before the
  // object is looked up.
  if (!want) r.syntax("no gait named '" + a[3].text + "' (stand, walk, trot, canter, gallop)");
  Moving m = moving(r, a[2].text);
  if (!m.mount) r.fail(a[2].text + " is on foot: gaits are a mount's");
  if (m.mount->gait() != *want)
    r.fail(fmt::format("found {} at {:.2f} m/s", gait_name(m.mount->gait()), m.mount->speed()));
}

void expect_grounded(ScriptRunner& r, const ScriptRunner::Args& a) {
  // Two commands share this handler, and the second word tells them apart. It can be read before
  // the size check because the command was matched by that word.
  bool want = a[1].text == "grounded";
  if (a.size() != 3) r.bad_usage();
  Moving m = moving(r, a[2].text);
  bool g = m.mount ? m.mount->grounded() : m.foot->grounded();
  if (g != want) r.fail(g ? "found it on the ground" : "found it in the air");
}

// Nothing solid straight above the point, within D metres.
void expect_above_ground(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3 && a.size() != 4) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  float d = a.size() == 4 ? ride_number(r, a[3]) : 0;
  auto* world = r.engine().system<PhysicsWorld>();
  if (!world) r.fail("there is no physics world");
  glm::vec3 p = g->position();
  // From high above, the first solid surface over the point must lie below it.
  // REF itself and what it carries (a horse's rider) are not what it stands under.
  const float top = 2000;
  // The ray starts at height 2000 and is 4000 long, so it reaches down to -2000.
  glm::vec3 from(p.x, top, p.z);
  float len = 2 * top;
  std::optional<RaycastHit> hit;
  // Each pass skips one surface belonging to REF, up to eight of them.
  for (int i = 0; i < 8; ++i) {
    hit = world->raycast(from, glm::vec3(0, -1, 0), len, kDefaultRaycastLayers,
                         QueryTriggers::kIgnore);
    bool own = false;
    // Climbs from the object hit through its parents. A rider parented to the horse leads back to
    // REF and counts as its own.
    for (GameObject* o = hit ? hit->game_object() : nullptr; o; o = o->parent())
      if (o == g) own = true;
    if (!own) break;
    // Starting just below the surface keeps the next ray from hitting it again. The length is cut
    // to match, so the ray still ends at -2000: a hit at 10 gives a start of 9.99 and a length of
    // 2009.99.
    from.y = hit->point.y - 0.01f;
    len = from.y + top;
    // Clears the skipped hit, so that if the eighth pass is still REF's own the check below does
    // not take it for an obstacle.
    hit.reset();
  }
  // With no surface found the expectation holds. Otherwise, with D = 0.5, REF must be at least
  // 0.48 m above the surface, because of the 0.02 allowance.
  if (!hit) return;
  // Feet standing on the ground count as above it.
  if (hit->point.y + d > p.y + 0.02f)
    r.fail(fmt::format("found it at height {:.2f} under {} at {:.2f}", p.y,
                       hit->game_object() ? hit->game_object()->path() : std::string("?"),
                       hit->point.y));
}

// Expect grounded and expect airborne are registered with one handler, so their second words must
// stay in step with the comparison made there.
[[maybe_unused]] const bool ride_commands_registered = [] {
  ScriptRunner::add_command(
      "press action", press_action,
      {{"press action NAME", "one press of an action, seen in the next frame"}});
  ScriptRunner::add_command(
      "hold action", hold_action,
      {{"hold action NAME[+NAME...] S", "those actions held together for S seconds of play"}});
  ScriptRunner::add_command(
      "look", look, {{"look X Y", "turn the follow camera by X degrees round, Y degrees up"}});
  ScriptRunner::add_command(
      "expect speed", expect_speed,
      {{"expect speed REF > X", "metres per second over the ground, last frame, above X"},
       {"expect speed REF < X", "the same, below X"}});
  ScriptRunner::add_command("expect gait", expect_gait,
                            {{"expect gait REF NAME", "stand, walk, trot, canter, gallop"}});
  ScriptRunner::add_command("expect grounded", expect_grounded,
                            {{"expect grounded REF", "on the ground, last frame"}});
  ScriptRunner::add_command("expect airborne", expect_grounded,
                            {{"expect airborne REF", "in the air, last frame"}});
  ScriptRunner::add_command("expect above-ground", expect_above_ground,
                            {{"expect above-ground REF [D]",
                              "nothing solid above REF's position, with D metres to spare"}});
  return true;
}();

}  // namespace
}  // namespace prairie
