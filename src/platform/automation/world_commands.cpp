// Automation commands for the world: moving objects, touching colliders, the network and the
// device's vibrations. Documented in the README under "Script commands: world".
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/base/parse_number.h"
#include "platform/world/physics.h"

namespace prairie {
namespace {

// A world coordinate or distance.
float number(ScriptRunner& r, const ScriptToken& t) {
  // The value is checked as a double and then narrowed. Beyond 16,777,216 a float can no longer
  // hold every whole number, so very large coordinates are rounded.
  return static_cast<float>(r.number_arg(t, -1e9, 1e9));
}

std::string vec(glm::vec3 v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

// An unquoted whole number is a scene index and anything else a name. Quoting forces a name: load
// scene 3 takes index 3, load scene "3" the scene called 3.
void load(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  if (!a[2].quoted && looks_like_integer(a[2].text))
    r.engine().load_scene_now(
        static_cast<int>(r.whole_arg(a[2], 0, std::numeric_limits<int>::max())));
  else
    r.engine().load_scene_now(a[2].text);
}

// The token count and the keyword together pick the form: four tokens with "to", or six with "by".
// Any other mix is a usage error before an object is looked up.
void move(ScriptRunner& r, const ScriptRunner::Args& a) {
  bool to = a.size() == 4 && a[2].text == "to";
  bool by = a.size() == 6 && a[2].text == "by";
  if (!to && !by) r.bad_usage();
  GameObject* g = r.resolve_ref(a[1].text);
  // With "by", an object at (1, 0, 0) moved by 2 0 0 ends at (3, 0, 0). With "to", only the other
  // object's position is taken, not its rotation.
  glm::vec3 target =
      to ? r.resolve_ref(a[3].text)->position()
         : g->position() + glm::vec3(number(r, a[3]), number(r, a[4]), number(r, a[5]));
  r.engine().run_as_input([&] { g->set_position(target); });
  r.note("move", fmt::format("{} to {}", g->path(), vec(target)));
}

// Goes through the pointer instead of calling the object directly: it projects the collider's
// centre to the screen, checks that a pick there finds this object, and only then queues the press
// and release.
void touch(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2) r.bad_usage();
  GameObject* g = r.resolve_ref(a[1].text);
  if (!g->active_in_hierarchy()) r.fail(a[1].text + " is not active");
  Collider* col = nullptr;
  // The first collider in component order that is in the physics world decides where to touch;
  // later ones are not tried.
  for (auto& c : g->components())
    if (auto* k = dynamic_cast<Collider*>(c.get()); k && k->in_world()) {
      col = k;
      break;
    }
  if (!col) r.fail(a[1].text + " has no collider in the world");
  auto* world = r.engine().system<PhysicsWorld>();
  // The collider's centre is relative to its object, so it is turned into a world point before
  // being projected.
  auto screen = main_camera_screen_point(g->transform_point(col->center));
  if (!screen)
    r.fail(a[1].text + " is not in front of the main camera (or there is no main camera)");
  // Without this check a touch on a covered object would land on whatever is in front of it and
  // the script would carry on. A collider on a child object also counts as something else here.
  auto hit = world->pick(*screen);
  if (!hit || hit->game_object() != g)
    r.fail(fmt::format("the pointer at ({:.0f}, {:.0f}) finds {}", screen->x, screen->y,
                       hit ? hit->game_object()->path() : std::string("nothing")));
  // Both events are queued before the frame runs. Input applies the press in that frame and puts
  // the release off to the following one, so the pointer is seen held for a frame.
  r.engine().input().queue_pointer(*screen, true);
  r.engine().input().queue_pointer(*screen, false);
  r.note("touch", fmt::format("{} at ({:.0f}, {:.0f})", g->path(), screen->x, screen->y));
  r.frames(1);
}

void net(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2 || (a[1].text != "on" && a[1].text != "off")) r.bad_usage();
  // set_reachable also fixes the value, so from here on the device stops polling the machine's
  // interfaces.
  r.engine().device().set_reachable(a[1].text == "on");
  r.note("net", a[1].text);
}

// The counter runs from the start of the program and is not reset by a check, so a script that has
// already seen two vibrations expects 3 after the next.
void expect_vibrations(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  int64_t want = r.whole_arg(a[2], 0, std::numeric_limits<int>::max());
  int have = r.engine().device().vibrations();
  if (have != want) r.fail(fmt::format("found {}", have));
}

void expect_gone(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3 || a[2].text.empty() || a[2].text[0] != '/') r.bad_usage();
  // Uses find, not resolve_ref, because a missing object is the success here. An object that is
  // merely inactive still exists and fails the check.
  if (GameObject* g = r.engine().find(a[2].text))
    r.fail(fmt::format("found it, {}", g->active_in_hierarchy() ? "active" : "inactive"));
}

void expect_near(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 5) r.bad_usage();
  float d = number(r, a[4]);
  glm::vec3 p = r.resolve_ref(a[2].text)->position(), q = r.resolve_ref(a[3].text)->position();
  float have = glm::distance(p, q);
  // Written as a negated "less than" so that a NaN distance fails too. The limit is strict:
  // objects exactly 2 apart fail for D = 2.
  if (!(have < d))
    r.fail(fmt::format("found them {:.3f} apart, at {} and {}", have, vec(p), vec(q)));
}

[[maybe_unused]] const bool world_commands_registered = [] {
  // The commands registered with this flag, net and expect vibrations, touch only the device and
  // so need no scene.
  constexpr bool kPre = ScriptRunner::kPreScene;
  ScriptRunner::add_command(
      "load scene", load,
      {{"load scene NAME|INDEX",
        "replace the scene at once (a test scene; \"TestWorld\" shows the world)"}});
  ScriptRunner::add_command("move", move,
                            {{"move REF to REF", "place an object at another object's position"},
                             {"move REF by X Y Z", "move an object by a world offset"}});
  ScriptRunner::add_command(
      "touch", touch,
      {{"touch REF", "pointer down and up on the object's collider, then one frame"}});
  ScriptRunner::add_command(
      "net", net, {{"net on|off", "the device's network reachability (may come before the scene)"}},
      kPre);
  ScriptRunner::add_command(
      "expect gone", expect_gone,
      {{"expect gone /PATH", "no object at the path (destroyed, or never there)"}});
  ScriptRunner::add_command("expect vibrations", expect_vibrations,
                            {{"expect vibrations N", "the device vibrated N times since start"}},
                            kPre);
  ScriptRunner::add_command(
      "expect near", expect_near,
      {{"expect near REF REF D", "the two objects' positions are less than D apart"}});
  return true;
}();

}  // namespace
}  // namespace prairie
