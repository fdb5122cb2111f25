// The runner's own commands: time, operations, the interface, the store, fields, settings and
// the general expectations. Listed in the README under "The automation script".
#include <cfloat>
#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/automation/automation.h"
#include "platform/base/parse_number.h"
#include "platform/media/ui.h"

// In a namespace of their own: the batched build compiles them beside the other command files.
namespace prairie::builtin_commands {
namespace {

using Args = ScriptRunner::Args;

// These functions turn a tokenized script line into work on the engine: they play frames, act on
// objects, write stored values or compare what is found with what the line asks. Each is handed
// the whole line and goes through the runner's helpers, which report trouble by throwing, so the
// code after a check can rely on it having passed. Bad usage or a malformed value ends the run
// with code 2, an unmet expectation or impossible action with code 1. Calls, clicks, presses and
// typing go through run_as_input. The table at the end ties the functions to their command words.
void advance(ScriptRunner& r, const Args& a) {
  if (a.size() != 2) r.bad_usage();
  r.advance(r.seconds_arg(a[1]));
}

// Counts frames, not time: with the default step of 1/60 second, "frames 120" covers the same two
// seconds as "advance 2".
void frames(ScriptRunner& r, const Args& a) {
  if (a.size() != 2) r.bad_usage();
  r.frames(r.whole_arg(a[1], 0, ScriptRunner::kMaxFrames));
}

// An operation's argument: "@REF" is the object REF names, anything else a value.
Value call_arg(ScriptRunner& r, const ScriptToken& t) {
  // A quoted "@name" stays plain text, and so does the choice for a lone "@", which is left to
  // parse_value. The object travels as its handle id, not as a pointer.
  if (!t.quoted && t.text.size() > 1 && t.text[0] == '@')
    return Value(r.resolve_ref(t.text.substr(1))->handle_id());
  return r.parse_value(t);
}

// call REF TYPE.OP [ARG]: the TYPE behaviour on the object REF names (one of many).
bool is_type_op(const ScriptToken& t) {
  // Tells the two three-word forms of call apart. In "call Door.open 1.5" the last word has a dot
  // too, but it is looked up as a type named "1" and remains an ordinary argument unless such a
  // component type exists. Quoted words and paths starting with '/' are ruled out before the
  // lookup.
  if (t.quoted) return false;
  auto dot = t.text.find('.');
  if (dot == std::string::npos || dot == 0 || t.text[0] == '/') return false;
  const TypeInfo* type = TypeRegistry::get().find(t.text.substr(0, dot));
  return type && (type->kind == TypeInfo::kComponent || type == &type_info<GameObject>());
}

// Call this only after is_type_op has accepted a[2]: the dot and the type are used here without
// another check. GameObject is not a component, so for that type the object itself is the
// receiver.
void call_on_ref(ScriptRunner& r, const Args& a) {
  GameObject* g = r.resolve_ref(a[1].text);
  const std::string& s = a[2].text;
  auto dot = s.find('.');
  std::string type_name = s.substr(0, dot), op = s.substr(dot + 1);
  const TypeInfo* t = TypeRegistry::get().find(type_name);
  Object* c = t == &type_info<GameObject>() ? static_cast<Object*>(g) : g->get_component(*t);
  if (!c) r.fail(fmt::format("{} has no {}", g->path(), type_name));
  if (!t->find_op(op)) r.fail(fmt::format("{} has no operation '{}'", type_name, op));
  // With no fourth word the operation receives an empty Value.
  Value arg = a.size() == 4 ? call_arg(r, a[3]) : Value();
  r.engine().run_as_input([&] { call_op(*c, op, arg); });
}

// Tries the narrowest reading first: a named behaviour on an object, then a static operation of a
// type, then an instance or object path.
void call(ScriptRunner& r, const Args& a) {
  if (a.size() < 2 || a.size() > 4) r.bad_usage();
  if (a.size() >= 3 && is_type_op(a[2])) {
    call_on_ref(r, a);
    return;
  }
  // Four words fit only the REF TYPE.OP form, which has been ruled out by now.
  if (a.size() == 4) r.bad_usage();
  const std::string& s = a[1].text;
  // The last dot splits the word, so names in a path may hold dots: "/Map/v1.2.open" gives the
  // target "/Map/v1.2" and the operation "open".
  auto dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == s.size())
    r.syntax("expected TARGET.OP, got " + quote_for_message(s));
  std::string target = s.substr(0, dot), op = s.substr(dot + 1);
  Value arg = a.size() == 3 ? call_arg(r, a[2]) : Value();
  Engine& e = r.engine();
  // A static operation of a type needs no instance.
  if (target[0] != '/') {
    const TypeInfo* t = TypeRegistry::get().find(target);
    const OpInfo* o = t ? t->find_op(op) : nullptr;
    // An unknown type, or an operation that needs an instance, falls through to resolve_target
    // below.
    if (o && o->is_static) {
      e.run_as_input([&] { o->call(nullptr, arg); });
      return;
    }
  }
  Object* o = r.resolve_target(target);
  if (auto* g = dynamic_cast<GameObject*>(o)) {
    // An object path: the first of its components (or the object) that has the operation.
    Object* found = nullptr;
    // Component order decides when several have the operation. The object's own operations come
    // last, so a component's operation of the same name hides them.
    for (auto& c : g->components())
      if (c->type() && c->type()->find_op(op)) {
        found = c.get();
        break;
      }
    if (!found && type_info<GameObject>().find_op(op)) found = g;
    if (!found) r.fail(fmt::format("nothing on {} has an operation '{}'", target, op));
    o = found;
  }
  e.run_as_input([&] { call_op(*o, op, arg); });
}

// The checks come one by one so that the message says which condition stopped the click.
// Button::click has the last word: if it returns false the line fails, even though the earlier
// checks passed.
void click(ScriptRunner& r, const Args& a) {
  if (a.size() != 2) r.bad_usage();
  GameObject* g = r.resolve_ref(a[1].text);
  if (!g->active_in_hierarchy()) r.fail(a[1].text + " is not active");
  auto* b = g->get_component<Button>();
  if (!b) r.fail(a[1].text + " has no button");
  if (!b->interactable) r.fail(a[1].text + " is not interactable");
  bool ran = false;
  r.engine().run_as_input([&] { ran = b->click(); });
  if (!ran) r.fail(a[1].text + " could not be clicked (disabled)");
  r.note("click", g->path());
}

void hold(ScriptRunner& r, const Args& a) {
  if (a.size() != 3) r.bad_usage();
  GameObject* g = r.resolve_ref(a[1].text);
  // Read before the pointer goes down, so a malformed duration does not leave a press without its
  // release.
  double seconds = r.seconds_arg(a[2]);
  if (!g->active_in_hierarchy()) r.fail(a[1].text + " is not active");
  // The frames played in between may destroy the object. The handle is asked again afterwards, and
  // the release is skipped if the object is gone, where a raw pointer would dangle.
  Handle<GameObject> h(g);
  Engine& e = r.engine();
  e.run_as_input([&] { send_pointer_down(*g); });
  r.advance(seconds);
  if (GameObject* still = h.get()) e.run_as_input([&] { send_pointer_up(*still); });
}

void type_text(ScriptRunner& r, const Args& a) {
  if (a.size() != 3) r.bad_usage();
  if (!a[2].quoted) r.syntax("the text to type must be quoted");
  GameObject* g = r.resolve_ref(a[1].text);
  auto* f = g->get_component<InputField>();
  if (!f) r.fail(a[1].text + " has no text input");
  if (!g->active_in_hierarchy() || !f->interactable) r.fail(a[1].text + " cannot be typed into");
  // Replaces the whole text rather than appending to it, and ends the edit in the same input step.
  r.engine().run_as_input([&] {
    f->set_text(Text16::from_utf8(a[2].text));
    f->end_edit();
  });
}

void key(ScriptRunner& r, const Args& a) {
  if (a.size() != 2) r.bad_usage();
  // A misspelt key would otherwise press nothing and let the script go on as if it had.
  if (!Input::is_key_name(a[1].text)) {
    std::string known;
    // Names holding a space are listed in quotes, the way they have to be written to be one word
    // of a script line.
    for (std::string_view k : Input::key_names())
      known += std::string(known.empty() ? "" : ", ") +
               (k.find(' ') != k.npos ? "\"" + std::string(k) + "\"" : std::string(k));
    r.syntax(fmt::format("no key named '{}' (keys: {})", a[1].text, known));
  }
  // The tap is only queued. A script must play at least one frame before it can expect any effect
  // of the key.
  r.engine().input().queue_key_tap(a[1].text);
}

void set_store(ScriptRunner& r, const Args& a) {
  if (a.size() != 4) r.bad_usage();
  // Parsed once to find the kind of the value; the numeric branches then read the same word again
  // with the limits of what the store can hold.
  Value v = r.parse_value(a[3]);
  ProgressStore& st = r.engine().store();
  // The store keeps 32-bit whole numbers and single-precision numbers: a value past them
  // would be stored as another value.
  if (v.is_string()) {
    st.set_string(a[2].text, v.as_string());
  } else if (std::holds_alternative<int64_t>(v.v)) {
    // 3000000000 parses as a 64-bit integer but is past 2147483647, so the line is malformed and
    // nothing is written.
    int32_t n = static_cast<int32_t>(r.whole_arg(a[3], std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
    st.set_int(a[2].text, n);
  } else if (std::holds_alternative<double>(v.v)) {
    st.set_float(a[2].text, static_cast<float>(r.number_arg(a[3], -FLT_MAX, FLT_MAX)));
  } else {
    r.syntax("a store value is an integer, a number or \"text\"");
  }
}

void delete_store(ScriptRunner& r, const Args& a) {
  if (a.size() != 3) r.bad_usage();
  r.engine().store().delete_key(a[2].text);
}

void set_field(ScriptRunner& r, const Args& a) {
  if (a.size() != 4) r.bad_usage();
  ScriptRunner::FieldAt at = r.find_field(a[2].text);
  // The index is -1 when the name has no "[i]", so zero or more means a single entry was named.
  if (at.index >= 0) r.syntax("list entries cannot be set");
  Value v = r.parse_value(a[3]);
  // The field itself decides whether it can take the value. A refusal is a failure (code 1), not a
  // malformed line.
  if (!at.field->set(at.self, v)) r.fail(fmt::format("{} cannot hold {}", a[2].text, v.describe()));
}

void set_timescale(ScriptRunner& r, const Args& a) {
  if (a.size() != 3) r.bad_usage();
  // Zero is allowed: advance counts unscaled time, so frames still play while the game's time
  // stands still.
  r.engine().set_time_scale(static_cast<float>(r.number_arg(a[2], 0, 100)));
}

void set_setting(ScriptRunner& r, const Args& a) {
  if (a.size() != 4) r.bad_usage();
  Value v = r.parse_value(a[3]);
  Settings& st = r.engine().settings();
  // The kind of the parsed value picks the overload of Settings::set. Numbers are handed over as
  // doubles, with no branch of their own for whole numbers.
  if (v.is_string())
    st.set(a[2].text, v.as_string());
  else if (std::holds_alternative<bool>(v.v))
    st.set(a[2].text, v.as_bool());
  else if (v.is_number())
    st.set(a[2].text, v.as_double());
  else
    r.syntax("a setting is true, false, a number or \"text\"");
}

void expect_store(ScriptRunner& r, const Args& a) {
  ProgressStore& st = r.engine().store();
  // The word count is not checked yet, so a[2] may not exist. A line that is too short gets an
  // empty key here and ends in bad_usage below.
  const std::string& key = a.size() > 2 ? a[2].text : std::string();
  if (a.size() == 4 && a[3].text == "absent" && !a[3].quoted) {
    if (st.has(key)) r.fail(fmt::format("found {} present", key));
    return;
  }
  if (a.size() != 5 || a[3].text != "==") r.bad_usage();
  Value want = r.parse_value(a[4]);
  // Must come before the probing below: for an absent key every read would give back its default,
  // and the key would pass for a number.
  if (!st.has(key)) r.fail("found the key absent");
  // Reading with two different defaults tells which kind the key holds.
  Value have;
  // If the key holds the integer 7, both reads give 7. If it holds "hi", the integer reads give
  // their defaults 0 and 1 and differ, while both string reads give "hi". What is neither is read
  // as a float.
  if (st.get_int(key, 0) == st.get_int(key, 1))
    have = Value(static_cast<int64_t>(st.get_int(key)));
  else if (st.get_string(key, "a") == st.get_string(key, "b"))
    have = Value(st.get_string(key));
  else
    have = Value(static_cast<double>(st.get_float(key)));
  if (!values_equal(have, want)) r.fail("found " + have.describe());
}

void expect_field(ScriptRunner& r, const Args& a) {
  if (a.size() != 5 || a[3].text != "==") r.bad_usage();
  Value want = r.parse_value(a[4]);
  Value have = r.read_field(a[2].text);
  if (!values_equal(have, want)) r.fail("found " + have.describe());
}

// Serves both expect active and expect inactive. An object that is itself switched on still counts
// as inactive under an inactive parent.
void expect_active_state(ScriptRunner& r, const Args& a, bool want) {
  if (a.size() != 3) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  if (g->active_in_hierarchy() != want)
    r.fail(fmt::format("found it {}", want ? "inactive" : "active"));
}

void expect_text(ScriptRunner& r, const Args& a) {
  if (a.size() != 5 || (a[3].text != "==" && a[3].text != "!=") || !a[4].quoted) r.bad_usage();
  GameObject* g = r.resolve_ref(a[2].text);
  std::string have;
  // A Text on the object takes precedence; its InputField is read only when there is none.
  if (auto* t = g->get_component<Text>())
    have = t->utf8();
  else if (auto* f = g->get_component<InputField>())
    have = f->text.utf8();
  else
    r.fail(a[2].text + " has no text");
  // Compares two truths: whether the texts match and whether a match was asked for. With "!=" and
  // equal texts, true meets false and the line fails.
  if ((have == a[4].text) != (a[3].text == "==")) r.fail("found \"" + have + "\"");
}

void expect_scene(ScriptRunner& r, const Args& a) {
  if (a.size() != 3) r.bad_usage();
  Scene* s = r.engine().active_scene();
  // Quotes force a name: 2 is the build index, "2" a scene called 2. An unquoted -1 is below the
  // range and so a malformed line.
  bool by_index = !a[2].quoted && looks_like_integer(a[2].text);
  bool ok = by_index ? s->build_index() == r.whole_arg(a[2], 0, std::numeric_limits<int>::max())
                     : s->name() == a[2].text;
  if (!ok) r.fail(fmt::format("found scene {} \"{}\"", s->build_index(), s->name()));
}

void expect_log(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 || !a[2].quoted) r.bad_usage();
  if (!LogCapture::get().contains(a[2].text)) r.fail("no log line contains it");
}

void expect_url(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 || !a[2].quoted) r.bad_usage();
  auto& urls = r.engine().device().opened_urls();
  // Looks through all the opened links, not just the latest, and is content with the first that
  // contains the text.
  for (auto& u : urls)
    if (u.find(a[2].text) != std::string::npos) return;
  r.fail(fmt::format("{} links opened, none contains it", urls.size()));
}

// Runs during static initialization; the bool exists only to trigger it. Commands that work on
// scene objects or play frames are registered without kPre, so the boot scene is loaded before
// them.
[[maybe_unused]] const bool builtin_commands_registered = [] {
  constexpr bool kPre = ScriptRunner::kPreScene;
  ScriptRunner::add_command(
      "advance", advance,
      {{"advance S", "run fixed-step frames covering S seconds of unscaled time"}});
  ScriptRunner::add_command("frames", frames, {{"frames N", "run N frames"}});
  ScriptRunner::add_command(
      "call", call,
      {{"call TARGET.OP [ARG]", "run an operation by name; ARG is an int, float or \"string\""},
       {"call REF TYPE.OP [ARG]", "run the TYPE behaviour's operation on the object REF"}});
  ScriptRunner::add_command("click", click,
                            {{"click REF", "click a button (it must be active and interactable)"}});
  ScriptRunner::add_command("hold", hold,
                            {{"hold REF S", "pointer down on REF, advance S, pointer up"}});
  ScriptRunner::add_command("type", type_text,
                            {{"type REF \"TEXT\"", "set an input field's text and end editing"}});
  ScriptRunner::add_command("key", key,
                            {{"key NAME", "that key goes down (and up) in the next frame"}}, kPre);
  ScriptRunner::add_command(
      "set store", set_store,
      {{"set store KEY VALUE", "write a store key (a 32-bit int, a number or \"text\")"}}, kPre);
  ScriptRunner::add_command("delete store", delete_store,
                            {{"delete store KEY", "remove a store key"}}, kPre);
  ScriptRunner::add_command(
      "set field", set_field,
      {{"set field TYPE.FIELD VALUE", "write a reflected field (or a static)"}});
  ScriptRunner::add_command(
      "set timescale", set_timescale,
      {{"set timescale X", "the game's time scale, 0 to 100 (1 is normal speed)"}}, kPre);
  ScriptRunner::add_command("set setting", set_setting,
                            {{"set setting KEY VALUE", "change a setting"}}, kPre);
  ScriptRunner::add_command("expect store", expect_store,
                            {{"expect store KEY == VALUE", "the store key holds VALUE"},
                             {"expect store KEY absent", "the store has no such key"}},
                            kPre);
  ScriptRunner::add_command(
      "expect field", expect_field,
      {{"expect field TYPE.FIELD == VALUE", "the reflected field (or static) holds VALUE"}});
  // A command takes just the runner and the words, so a small lambda supplies the wanted state.
  ScriptRunner::add_command("expect active",
                            [](ScriptRunner& r, const Args& a) { expect_active_state(r, a, true); },
                            {{"expect active REF", "the object is active in the hierarchy"}});
  ScriptRunner::add_command(
      "expect inactive", [](ScriptRunner& r, const Args& a) { expect_active_state(r, a, false); },
      {{"expect inactive REF", "the object is inactive (itself or a parent)"}});
  ScriptRunner::add_command(
      "expect text", expect_text,
      {{"expect text REF == \"TEXT\"", "the text or input field on REF shows TEXT"},
       {"expect text REF != \"TEXT\"", "it shows anything but TEXT"}});
  ScriptRunner::add_command("expect scene", expect_scene,
                            {{"expect scene INDEX|NAME", "the active scene"}});
  ScriptRunner::add_command(
      "expect log", expect_log,
      {{"expect log \"TEXT\"", "a log line containing TEXT since start (of the last 10,000)"}},
      kPre);
  ScriptRunner::add_command("expect url", expect_url,
                            {{"expect url \"TEXT\"", "a link opened whose address contains TEXT"}},
                            kPre);
  return true;
}();

}  // namespace
}  // namespace prairie::builtin_commands
