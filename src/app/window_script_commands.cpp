/*
 * Implements the script commands input, locate and await and registers them with ScriptRunner.
 * locate works out the centre of a panel control, an interface control or a world object, then
 * checks what lies over that point, and notes the position only if nothing else would take the
 * press. await plays frames until a condition holds or its time runs out. All three consult
 * g_host, where null means a headless run without window panels. Errors go through fail, syntax
 * and bad_usage, and the code after those calls relies on them not returning.
 */
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/ui_layout.h"
#include "app/window_script.h"
#include "platform/automation/automation.h"
#include "platform/base/parse_number.h"
#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/world/physics.h"

namespace prairie {

namespace {

// Borrowed, not owned: the host has to be unregistered before it is destroyed, or the next command
// would call into a dead object.
WindowScriptHost* g_host = nullptr;

using Args = ScriptRunner::Args;

// Climbs the parents from g, counting g itself, and gives false for null. This lets a hit on a
// child, such as a label inside a button, count as a hit on the button.
bool is_within(const GameObject* g, const GameObject* root) {
  for (; g; g = g->parent())
    if (g == root) return true;
  return false;
}

// "overlay:close", "consent:accept": a button of the window's own panels, not a scene object.
bool is_panel_control(const std::string& ref) {
  // The slash test comes first because an object path may hold a colon too: "/Menu/a:b" is an
  // object, "overlay:close" is a panel control.
  return !ref.empty() && ref[0] != '/' && ref.find(':') != std::string::npos;
}

const ScreenPanels& panels_for(ScriptRunner& r, const std::string& ref) {
  // A misspelt name would otherwise read as a button that is never drawn.
  if (ref != "overlay:close" && ref != "consent:accept" && ref != "consent:decline")
    r.syntax("the window's panel controls are overlay:close, consent:accept and consent:decline");
  // Checked after the name, so a misspelt control is reported as a syntax error even in a headless
  // run.
  if (!g_host) r.fail(ref + " is a control of the window's panels (this run is headless)");
  return g_host->screen_panels();
}

void note_located(ScriptRunner& r, const std::string& ref, glm::vec2 px) {
  r.note("locate", fmt::format("{} at {} {}", ref, static_cast<int>(px.x), static_cast<int>(px.y)));
}

void locate_panel_control(ScriptRunner& r, const std::string& ref) {
  const ScreenPanels& p = panels_for(r, ref);
  const ScreenPanels::Control* c = p.find(ref);
  if (!c) r.fail(ref + " is not on screen");
  if (!c->enabled) r.fail(ref + " is on screen but does not take presses yet");
  glm::vec2 centre = (c->rect.min + c->rect.max) * 0.5f;
  // The search starts one above the control's own panel, which would otherwise count as covering
  // it. A control of panel 0 is tested against panels 1 and up.
  if (int over = p.covering(centre, c->panel); over >= 0)
    r.fail(fmt::format("{} is covered at its centre by {}", ref, p.panels[over].name));
  note_located(r, ref, centre);
}

// An object of the world: the centre of its collider through the main camera, where a press
// must find that object first and no control of the interface lies over it.
void locate_in_world(ScriptRunner& r, const std::string& ref, GameObject* g, const UiLayout& l) {
  // Takes the first collider component that is in the world; further colliders on the object are
  // not tried.
  const Collider* col = nullptr;
  for (auto& c : g->components())
    if (auto* k = dynamic_cast<Collider*>(c.get()); k && k->in_world()) {
      col = k;
      break;
    }
  if (!col) r.fail(ref + " is not on screen (neither a control nor a collider in the world)");
  // Pixels from the bottom left, on the device's screen (the window's size).
  auto px = main_camera_screen_point(g->transform_point(col->center));
  glm::vec2 screen(static_cast<float>(r.engine().device().screen_width()),
                   static_cast<float>(r.engine().device().screen_height()));
  if (!px || px->x < 0 || px->y < 0 || px->x > screen.x || px->y > screen.y)
    r.fail(ref + " is not on the screen of the main camera");
  auto* world = r.engine().system<PhysicsWorld>();
  auto hit = world ? world->pick(*px) : std::nullopt;
  // pick takes the point counted from the bottom left, before the flip below. A collider on a
  // child of g is accepted as g.
  if (!hit || !is_within(hit->game_object(), g))
    r.fail(fmt::format("{} is covered at its centre by {}", ref,
                       hit ? hit->game_object()->path() : std::string("nothing")));
  // Turns y to count from the top and scales from device pixels to the layout's screen. With a
  // 1920x1080 device and a 1280x720 layout, (960, 270) becomes (640, 540), as (1080 - 270) * 720 /
  // 1080 is 540.
  glm::vec2 top_left(px->x * l.screen.x / screen.x, (screen.y - px->y) * l.screen.y / screen.y);
  if (const UiNode* over = hit_test(l, l.to_canvas(top_left)))
    r.fail(fmt::format("{} is covered at its centre by {}", ref, over->object->name()));
  if (g_host) {
    const ScreenPanels& p = g_host->screen_panels();
    if (int over = p.covering(top_left, -1); over >= 0)
      r.fail(fmt::format("{} is covered at its centre by {}", ref, p.panels[over].name));
  }
  note_located(r, ref, top_left);
}

void locate(ScriptRunner& r, const Args& a) {
  if (a.size() != 2) r.bad_usage();
  // Panel controls leave here, since they are not scene objects that resolve_ref could look up.
  if (is_panel_control(a[1].text)) return locate_panel_control(r, a[1].text);
  GameObject* g = r.resolve_ref(a[1].text);
  glm::vec2 screen = g_host ? g_host->screen_size() : glm::vec2(1280, 720);
  UiLayout l = layout_canvases(r.engine(), screen);
  const UiNode* node = nullptr;
  // There is no break, so the last node of the object wins if it has several. node points into
  // l.nodes, so l must stay unchanged while it is used.
  for (const UiNode& n : l.nodes)
    if (n.object == g) node = &n;
  // An object without a node in the interface layout is looked for in the world instead.
  if (!node) return locate_in_world(r, a[1].text, g, l);
  // The middle is taken from the unrotated rectangle and then turned, which gives the point in
  // canvas units that hit_test expects; to_screen makes pixels of it later.
  glm::vec2 c = glm::vec2(node->rotation * glm::vec3((node->rect.min + node->rect.max) * 0.5f, 1));
  // The pointer must find this control there, not something drawn over it.
  const UiNode* hit = hit_test(l, c);
  if (!hit || !is_within(hit->object, g))
    r.fail(fmt::format("{} is covered at its centre by {}", a[1].text,
                       hit ? hit->object->name() : std::string("nothing that takes presses")));
  glm::vec2 px = l.to_screen(c);
  // The window's panels (the ad, the consent form) lie over the whole game interface.
  if (g_host) {
    const ScreenPanels& p = g_host->screen_panels();
    if (int over = p.covering(px, -1); over >= 0)
      r.fail(fmt::format("{} is covered at its centre by {}", a[1].text, p.panels[over].name));
  }
  note_located(r, a[1].text, px);
}

void await(ScriptRunner& r, const Args& a) {
  if (a.size() != 4) r.bad_usage();
  const std::string& kind = a[1].text;
  const std::string& what = a[2].text;
  double limit = r.seconds_arg(a[3]);
  if (limit <= 0) r.syntax("the time limit is a number of seconds above 0");
  Engine& e = r.engine();
  // A bare 2 means the scene with build index 2, while a quoted "2" means the scene named 2.
  bool by_index = !a[2].quoted && looks_like_integer(what);
  int index =
      by_index ? static_cast<int>(r.whole_arg(a[2], 0, std::numeric_limits<int>::max())) : 0;
  bool panel = is_panel_control(what);
  std::optional<AdFormat> format = parse_ad_format(what);
  // Defined ahead of the argument checks but first called after them. Reading *format depends on
  // this order: by then, overlay text that is neither a format, none nor finished has been
  // refused.
  auto holds = [&] {
    if (kind == "scene") {
      Scene* s = e.active_scene();
      return s && (by_index ? s->build_index() == index : s->name() == what);
    }
    if (kind == "overlay") {
      auto* ads = e.system<AdNetwork>();
      auto ov = ads ? ads->overlay() : std::nullopt;
      // Also true when the engine has no AdNetwork, as ov is then empty.
      if (what == "none") return !ov;
      if (what == "finished") return ov && ov->seconds_left <= 0;
      return ov && ov->format == *format;
    }
    if (panel) {  // a panel's control is active while drawn and taking presses
      const ScreenPanels::Control* c = panels_for(r, what).find(what);
      // A control that is absent or disabled makes the left side false, which satisfies "inactive"
      // and fails "active".
      return (c && c->enabled) == (kind == "active");
    }
    GameObject* g = e.find(what);  // not there yet counts as inactive
    return (g && g->active_in_hierarchy()) == (kind == "active");
  };
  if (kind != "scene" && kind != "active" && kind != "inactive" && kind != "overlay") r.bad_usage();
  if (kind == "overlay" && what != "none" && what != "finished" &&
      (!format || *format == AdFormat::kBanner))
    r.syntax("await overlay takes a full-screen ad format, none or finished");
  if ((kind == "active" || kind == "inactive") && !panel && (what.empty() || what[0] != '/'))
    r.syntax("await active|inactive takes an object path or a panel control");
  if (panel) panels_for(r, what);
  double until = e.real_time() + limit;
  // The condition is tested before the clock, so one that already holds plays no frame, and one
  // that comes true in the last frame still counts.
  while (!holds()) {
    if (e.real_time() >= until || e.device().quit_requested())
      r.fail(fmt::format("{} {} did not come within {} s", kind, what, limit));
    r.frames(1);
  }
  r.note("await", fmt::format("{} {}", kind, what));
}

void input(ScriptRunner& r, const Args& a) {
  if (a.size() != 2 || (a[1].text != "live" && a[1].text != "watch")) r.bad_usage();
  if (!g_host) r.fail("live input needs the game window (this run is headless)");
  g_host->set_live_input(a[1].text == "live");
}

// The bool is there to give the lambda an initialiser to run in, so no other code has to call it.
// add_command therefore has to work during static initialisation.
const bool kRegistered = [] {
  ScriptRunner::add_command(
      "input", input, {{"input live|watch", "the window's mouse and keys play too, or only watch"}},
      ScriptRunner::kPreScene);
  ScriptRunner::add_command(
      "locate", locate,
      {{"locate REF",
        "notes where a control is: \"REF at X Y\" (window pixels from the top left, its centre; "
        "1280x720 when headless); for an object of the world, the centre of its collider as the "
        "main camera sees it"}});
  ScriptRunner::add_command(
      "await", await,
      {{"await active|inactive REF SECONDS",
        "plays frames until the object is (in)active; fails after SECONDS of play"},
       {"await scene INDEX|NAME SECONDS", "plays frames until that scene is the active one"},
       {"await overlay FORMAT|none|finished SECONDS",
        "plays frames until the full-screen ad on screen is of FORMAT, is gone, or has played "
        "to the end"}});
  return true;
}();

}  // namespace

// Passing null puts the commands back to headless behaviour: locate lays out 1280x720, and input
// and panel controls fail.
void set_window_script_host(WindowScriptHost* host) {
  g_host = host;
}

}  // namespace prairie
