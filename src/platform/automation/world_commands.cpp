// Automation commands for the world: moving objects, touching colliders, the network and the
// device's vibrations. Documented in the README under "Script commands: world".
#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/world/physics.h"

namespace prairie {
namespace {

float number(ScriptRunner& r, const ScriptToken& t) {
  Value v = r.parse_value(t);
  if (!v.is_number()) r.syntax("expected a number, got '" + t.text + "'");
  return static_cast<float>(v.as_double());
}

std::string vec(glm::vec3 v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

void load(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3 || a[1].text != "scene") r.syntax("usage: load scene NAME|INDEX");
  const std::string& s = a[2].text;
  bool index = !a[2].quoted && !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  if (index)
    r.engine().load_scene_now(std::stoi(s));
  else
    r.engine().load_scene_now(s);
}

void move(ScriptRunner& r, const ScriptRunner::Args& a) {
  bool to = a.size() == 4 && a[2].text == "to";
  bool by = a.size() == 6 && a[2].text == "by";
  if (!to && !by) r.syntax("usage: move REF to REF | move REF by X Y Z");
  GameObject* g = r.resolve_ref(a[1].text);
  glm::vec3 target =
      to ? r.resolve_ref(a[3].text)->position()
         : g->position() + glm::vec3(number(r, a[3]), number(r, a[4]), number(r, a[5]));
  r.engine().run_as_input([&] { g->set_position(target); });
  r.note("move", fmt::format("{} to {}", g->path(), vec(target)));
}

void touch(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2) r.syntax("usage: touch REF");
  GameObject* g = r.resolve_ref(a[1].text);
  if (!g->active_in_hierarchy()) r.fail(a[1].text + " is not active");
  Collider* col = nullptr;
  for (auto& c : g->components())
    if (auto* k = dynamic_cast<Collider*>(c.get()); k && k->in_world()) {
      col = k;
      break;
    }
  if (!col) r.fail(a[1].text + " has no collider in the world");
  auto* world = r.engine().system<PhysicsWorld>();
  auto screen = main_camera_screen_point(g->transform_point(col->center));
  if (!screen)
    r.fail(a[1].text + " is not in front of the main camera (or there is no main camera)");
  auto hit = world->pick(*screen);
  if (!hit || hit->game_object() != g)
    r.fail(fmt::format("the pointer at ({:.0f}, {:.0f}) finds {}", screen->x, screen->y,
                       hit ? hit->game_object()->path() : std::string("nothing")));
  r.engine().input().queue_pointer(*screen, true);
  r.engine().input().queue_pointer(*screen, false);
  r.note("touch", fmt::format("{} at ({:.0f}, {:.0f})", g->path(), screen->x, screen->y));
  r.frames(1);
}

void net(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2 || (a[1].text != "on" && a[1].text != "off")) r.syntax("usage: net on|off");
  r.engine().device().set_reachable(a[1].text == "on");
  r.note("net", a[1].text);
}

void expect_vibrations(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.syntax("usage: expect vibrations N");
  Value v = r.parse_value(a[2]);
  if (!std::holds_alternative<int64_t>(v.v)) r.syntax("expected a whole number of vibrations");
  int have = r.engine().device().vibrations();
  if (have != v.as_int()) r.fail(fmt::format("found {}", have));
}

void expect_near(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 5) r.syntax("usage: expect near REF REF D");
  float d = number(r, a[4]);
  glm::vec3 p = r.resolve_ref(a[2].text)->position(), q = r.resolve_ref(a[3].text)->position();
  float have = glm::distance(p, q);
  if (!(have < d))
    r.fail(fmt::format("found them {:.3f} apart, at {} and {}", have, vec(p), vec(q)));
}

[[maybe_unused]] const bool world_commands_registered = [] {
  ScriptRunner::add_command("load", load);
  ScriptRunner::add_command("move", move);
  ScriptRunner::add_command("touch", touch);
  ScriptRunner::add_command("net", net, true);
  ScriptRunner::add_expect("vibrations", expect_vibrations, true);
  ScriptRunner::add_expect("near", expect_near);
  return true;
}();

}  // namespace
}  // namespace prairie
