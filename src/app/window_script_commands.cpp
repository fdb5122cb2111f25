#include <regex>
#include <string>

#include <fmt/format.h>

#include "app/ui_layout.h"
#include "app/window_script.h"
#include "platform/automation.h"
#include "platform/engine.h"

namespace prairie {

namespace {

WindowScriptHost* g_host = nullptr;

using Args = ScriptRunner::Args;

bool is_within(const GameObject* g, const GameObject* root) {
  for (; g; g = g->parent())
    if (g == root) return true;
  return false;
}

void locate(ScriptRunner& r, const Args& a) {
  if (a.size() != 2) r.syntax("usage: locate REF");
  GameObject* g = r.resolve_ref(a[1].text);
  glm::vec2 screen = g_host ? g_host->screen_size() : glm::vec2(1280, 720);
  UiLayout l = layout_canvases(r.engine(), screen);
  const UiNode* node = nullptr;
  for (const UiNode& n : l.nodes)
    if (n.object == g) node = &n;
  if (!node) r.fail(a[1].text + " is not on screen");
  glm::vec2 c = glm::vec2(node->rotation * glm::vec3((node->rect.min + node->rect.max) * 0.5f, 1));
  // The pointer must find this control there, not something drawn over it.
  const UiNode* hit = hit_test(l, c);
  if (!hit || !is_within(hit->object, g))
    r.fail(fmt::format("{} is covered at its centre by {}", a[1].text,
                       hit ? hit->object->name() : std::string("nothing that takes presses")));
  glm::vec2 px = l.to_screen(c);
  r.note("locate",
         fmt::format("{} at {} {}", a[1].text, static_cast<int>(px.x), static_cast<int>(px.y)));
}

void await(ScriptRunner& r, const Args& a) {
  const char* usage = "usage: await active|inactive REF SECONDS | await scene INDEX|NAME SECONDS";
  if (a.size() != 4) r.syntax(usage);
  const std::string& kind = a[1].text;
  const std::string& what = a[2].text;
  Value limit = r.parse_value(a[3]);
  if (!limit.is_number() || limit.as_double() <= 0)
    r.syntax("the time limit is a number of seconds");
  Engine& e = r.engine();
  static const std::regex index_re("^[0-9]+$");
  bool by_index = !a[2].quoted && std::regex_match(what, index_re);
  auto holds = [&] {
    if (kind == "scene") {
      Scene* s = e.active_scene();
      return s && (by_index ? s->build_index() == std::stoi(what) : s->name() == what);
    }
    GameObject* g = e.find(what);  // not there yet counts as inactive
    return (g && g->active_in_hierarchy()) == (kind == "active");
  };
  if (kind != "scene" && kind != "active" && kind != "inactive") r.syntax(usage);
  if (kind != "scene" && (what.empty() || what[0] != '/'))
    r.syntax("await active|inactive takes an object path");
  double until = e.real_time() + limit.as_double();
  while (!holds()) {
    if (e.real_time() >= until || e.device().quit_requested())
      r.fail(fmt::format("{} {} did not come within {} s", kind, what, limit.as_double()));
    r.frames(1);
  }
  r.note("await", fmt::format("{} {}", kind, what));
}

void input(ScriptRunner& r, const Args& a) {
  if (a.size() != 2 || (a[1].text != "live" && a[1].text != "watch"))
    r.syntax("usage: input live|watch");
  if (!g_host) r.fail("live input needs the game window (this run is headless)");
  g_host->set_live_input(a[1].text == "live");
}

const bool kRegistered = [] {
  ScriptRunner::add_command("locate", locate);
  ScriptRunner::add_command("await", await);
  ScriptRunner::add_command("input", input, /*pre_scene=*/true);
  return true;
}();

}  // namespace

void set_window_script_host(WindowScriptHost* host) {
  g_host = host;
}

}  // namespace prairie
