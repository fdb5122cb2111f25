// Automation commands for scenes with many objects of one kind (the story's zones and
// enemies): list lengths, the minimap route and highlights, materials, and printing values.
// Documented in the README under "Script commands: story".
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/media/renderer.h"
#include "platform/packages/minimap.h"

namespace prairie {
namespace {

// The '[' is refused before the lookup because a length belongs to the whole list, not to one
// entry. Here and below, the code after r.fail() relies on that call not returning.
size_t list_length(ScriptRunner& r, const std::string& s) {
  if (s.find('[') != std::string::npos) r.syntax("expected TYPE.FIELD without [i], got " + s);
  ScriptRunner::FieldAt at = r.find_field(s);
  if (!at.field->is_list()) r.fail(s + " is not a list");
  return at.field->size(at.self);
}

// The command's own two words are a[0] and a[1], so the field is a[2] and N is a[3].
void expect_count(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 4) r.bad_usage();
  // The lower bound of 0 matters: a negative number cast to size_t would become a huge count.
  size_t want = static_cast<size_t>(r.whole_arg(a[3], 0, 1'000'000'000));
  size_t have = list_length(r, a[2].text);
  if (have != want) r.fail(fmt::format("the list has {} entries", have));
}

// Takes the first RouteGuide the engine finds, so with several in a scene the others are not
// looked at.
RouteGuide& the_route(ScriptRunner& r) {
  RouteGuide* route = r.engine().find_first<RouteGuide>();
  if (!route) r.fail("the scene has no route guide");
  return *route;
}

// Compares object pointers rather than paths, so a different object with the same path does not
// pass. A route without a destination is reported as leading to nothing.
void expect_route(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  GameObject* want = r.resolve_ref(a[2].text);
  GameObject* have = the_route(r).destination_point.get();
  if (have != want) r.fail("the route leads to " + (have ? have->path() : std::string("nothing")));
}

// A missing MinimapItem gets its own message, apart from an item that is there but not
// highlighted.
void expect_highlighted(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  auto* item = g->get_component<MinimapItem>();
  if (!item) r.fail(g->path() + " has no minimap item");
  if (!item->highlighted()) r.fail(g->path() + "'s minimap item is not highlighted");
}

// "horse_black" matches materials/horse_black.json and textures/horse_black.png.
bool names(const Asset* a, const std::string& name) {
  if (!a) return false;
  const std::string& p = a->path();
  if (p == name) return true;
  size_t slash = p.rfind('/'), dot = p.rfind('.');
  size_t from = slash == std::string::npos ? 0 : slash + 1;
  // A dot before the last slash belongs to a folder, not to an extension: in "a.b/horse" from is 4
  // and dot is 1, so the name runs to the end and is "horse".
  size_t to = dot == std::string::npos || dot < from ? p.size() : dot;
  return p.substr(from, to - from) == name;
}

// Checks drawn material 0 alone, and NAME has to be quoted in the script.
void expect_material(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 4 || !a[3].quoted) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  auto* renderer = g->get_component<MeshRenderer>();
  if (!renderer) r.fail(g->path() + " has no renderer");
  const Material* m = renderer->drawn_material(0);
  if (!m) r.fail(g->path() + " draws no material");
  const std::string& name = a[3].text;
  // One match is enough. The source or the texture may be null, which names() answers with false.
  if (names(m, name) || names(m->source(), name) || names(m->texture(Material::kMainTex), name))
    return;
  const Material* shown = m->source() ? m->source() : m;
  const Texture* tex = m->texture(Material::kMainTex);
  r.fail(fmt::format("{} draws {} with the texture {}", g->path(), shown->path(),
                     tex ? tex->path() : std::string("(none)")));
}

void expect_timescale(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  double want = r.number_arg(a[2], 0, 100);
  float have = r.engine().time_scale();
  // The engine's value is a float, so 0.1 comes back as about 0.1000000015 and an exact comparison
  // with the double would fail.
  if (std::abs(have - want) > 1e-4) r.fail(fmt::format("the time scale is {}", have));
}

// Tries the readings in order: empty text or a slash means an object reference, then a whole list,
// then a single value.
void print(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2) r.bad_usage();
  const std::string& s = a[1].text;
  if (s.empty() || s[0] == '/' || s.find('/') != std::string::npos) {
    r.note("print", s + " = " + r.resolve_ref(s)->path());
    return;
  }
  ScriptRunner::FieldAt at = r.find_field(s);
  // A negative index means no [i] was given; a single entry goes on to read_field() instead.
  if (at.index < 0 && at.field->is_list()) {
    r.note("print", fmt::format("{} has {} entries", s, at.field->size(at.self)));
    return;
  }
  Value v = r.read_field(s);
  // A handle that finds no object falls through to the last line and prints as a plain value.
  if (Object* o = v.is_handle() ? HandleTable::lookup(v.as_handle()) : nullptr) {
    if (auto* g = dynamic_cast<GameObject*>(o)) {
      r.note("print", s + " = " + g->path());
      return;
    }
    r.note("print", s + " = " + o->describe());
    return;
  }
  r.note("print", s + " = " + v.describe());
}

// Initialising this constant runs the lambda during static initialisation, which registers the
// commands. Nothing here reads the value itself.
[[maybe_unused]] const bool story_commands_registered = [] {
  ScriptRunner::add_command("expect count", expect_count,
                            {{"expect count TYPE.FIELD N", "the list field has N entries"}});
  ScriptRunner::add_command(
      "expect route", expect_route,
      {{"expect route REF", "the minimap route guide's destination is the object REF"}});
  ScriptRunner::add_command("expect highlighted", expect_highlighted,
                            {{"expect highlighted REF", "the minimap item on REF is highlighted"}});
  ScriptRunner::add_command(
      "expect material", expect_material,
      {{"expect material REF \"NAME\"",
        "the renderer on REF draws the material or main texture NAME (a path or its file name)"}});
  ScriptRunner::add_command("expect timescale", expect_timescale,
                            {{"expect timescale X", "the game's time scale is X (within 0.0001)"}});
  ScriptRunner::add_command("print", print,
                            {{"print REF|TYPE.FIELD",
                              "write the object, the value or a list's length to the transcript"}});
  return true;
}();

}  // namespace
}  // namespace prairie
