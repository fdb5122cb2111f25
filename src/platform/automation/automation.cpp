#include "platform/automation/automation.h"

#include <cmath>
#include <ostream>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/transcript.h"
#include "platform/media/ui.h"

namespace prairie {

std::map<std::string, ScriptRunner::Entry>& ScriptRunner::commands() {
  static std::map<std::string, Entry> m;
  return m;
}
std::map<std::string, ScriptRunner::Entry>& ScriptRunner::expects() {
  static std::map<std::string, Entry> m;
  return m;
}
void ScriptRunner::add_entry(std::map<std::string, Entry>& table, const std::string& name, Entry e,
                             const char* what) {
  auto [it, added] = table.try_emplace(name, std::move(e));
  if (!added)
    registration_clashes().push_back(
        fmt::format("the script {} '{}' is registered twice: by {} and by {}", what, name,
                    it->second.file, e.file));
}

void ScriptRunner::add_command(const std::string& name, Command c, bool pre_scene,
                               std::source_location where) {
  add_entry(commands(), name, {std::move(c), pre_scene, where.file_name()}, "command");
}
void ScriptRunner::add_expect(const std::string& kind, Command c, bool pre_scene,
                              std::source_location where) {
  add_entry(expects(), kind, {std::move(c), pre_scene, where.file_name()}, "expectation");
}

ScriptRunner::ScriptRunner(Engine& e, Options o) : e_(e), o_(o) {
  e_.store().on_change = [this](std::string_view kind, std::string_view key,
                                std::string_view value) {
    if (kind == "set")
      note("store", fmt::format("{} = {}", key, value));
    else if (kind == "delete")
      note("store", fmt::format("{} deleted", key));
    else
      note("store", "all keys deleted");
  };
  e_.on_scene_loaded([this](Scene& s) {
    note("scene", fmt::format("{} \"{}\" loaded", s.build_index(), s.name()));
  });
  set_transcript_listener([this](std::string_view c, std::string_view t) { note(c, t); });
  LogCapture::get().set_listener([this](const LogLine& l) {
    if (o_.verbose) note("log", l.text);
  });
}

ScriptRunner::~ScriptRunner() {
  e_.store().on_change = nullptr;
  set_transcript_listener(nullptr);
  LogCapture::get().set_listener(nullptr);
}

void ScriptRunner::note(std::string_view category, std::string_view text) {
  if (o_.out)
    *o_.out << fmt::format("[{:8.3f}] {:<6} {}\n", e_.real_time(), category, text) << std::flush;
}

void ScriptRunner::ensure_booted() {
  if (booted_) return;
  booted_ = true;
  e_.load_scene_now(0);
}

void ScriptRunner::advance(double seconds) {
  ensure_booted();
  if (seconds <= 0) return;
  long n = static_cast<long>(std::ceil(seconds / o_.dt - 1e-6));
  for (long i = 0; i < n && !e_.device().quit_requested(); ++i) e_.step(o_.dt);
}

void ScriptRunner::frames(int n) {
  ensure_booted();
  for (int i = 0; i < n && !e_.device().quit_requested(); ++i) e_.step(o_.dt);
}

// ---- tokens and values ----------------------------------------------------------------------

std::vector<ScriptToken> ScriptRunner::tokenize(const std::string& line) {
  std::vector<ScriptToken> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    ScriptToken t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          t.text += e == 'n' ? '\n' : e;
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          t.text += d;
        }
      }
      if (!closed) throw ScriptSyntaxError("a quoted text is not closed");
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return out;
}

Value ScriptRunner::parse_value(const ScriptToken& t) const {
  if (t.quoted) return Value(t.text);
  if (t.text == "true") return Value(true);
  if (t.text == "false") return Value(false);
  if (t.text == "none") return Value();
  static const std::regex int_re("^[-+]?[0-9]+$"),
      float_re("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$");
  if (std::regex_match(t.text, int_re)) return Value(static_cast<int64_t>(std::stoll(t.text)));
  if (std::regex_match(t.text, float_re)) return Value(std::stod(t.text));
  syntax("expected a value (an integer, a number, true, false, \"text\" or none), got '" + t.text +
         "'");
}

// ---- references -----------------------------------------------------------------------------

Component* ScriptRunner::single_instance(const TypeInfo& t) {
  auto all = e_.find_all_of(t, true);
  if (all.empty()) fail(fmt::format("no live {} in the scene", t.name));
  if (all.size() > 1) {
    // Prefer the one on an active object: an inactive copy is usually a spare in the content.
    std::vector<Component*> active;
    for (auto* c : all)
      if (c->owner()->active_in_hierarchy()) active.push_back(c);
    if (active.size() == 1) return active[0];
    fail(
        fmt::format("{} live instances of {}; address one by its object path", all.size(), t.name));
  }
  return all[0];
}

Object* ScriptRunner::resolve_target(const std::string& target) {
  if (!target.empty() && target[0] == '/') {
    GameObject* g = e_.find(target);
    if (!g) fail("no object at " + target);
    return g;
  }
  const TypeInfo* t = TypeRegistry::get().find(target);
  if (!t) fail("no type or object named '" + target + "'");
  if (t->kind != TypeInfo::kComponent) fail("'" + target + "' is not a behaviour type");
  return single_instance(*t);
}

namespace {
struct FieldRef {
  std::string type, field;
  long index = -1;
};
FieldRef split_field(const std::string& s, ScriptRunner& r) {
  static const std::regex re(
      "^([A-Za-z_][A-Za-z0-9_]*)\\.([A-Za-z_][A-Za-z0-9_]*)(\\[([0-9]+)\\])?$");
  std::smatch m;
  if (!std::regex_match(s, m, re))
    r.syntax("expected TYPE.FIELD or TYPE.FIELD[i], got '" + s + "'");
  FieldRef f{m[1], m[2]};
  if (m[4].matched) f.index = std::stol(m[4]);
  return f;
}
}  // namespace

const FieldInfo* ScriptRunner::find_static(const std::string& type, const std::string& field,
                                           const TypeInfo** owner) {
  const TypeInfo* t = TypeRegistry::get().find(type);
  if (!t) return nullptr;
  const FieldInfo* f = t->find_field(field, owner);
  return f && f->is_static ? f : nullptr;
}

Value ScriptRunner::read_field(const std::string& s) {
  FieldRef fr = split_field(s, *this);
  const TypeInfo* owner = nullptr;
  const FieldInfo* f = find_static(fr.type, fr.field, &owner);
  void* self = nullptr;
  if (!f) {
    const TypeInfo* t = TypeRegistry::get().find(fr.type);
    if (!t) fail("no type named '" + fr.type + "'");
    f = t->find_field(fr.field, &owner);
    if (!f) fail(fmt::format("{} has no field '{}'", fr.type, fr.field));
    Component* c = single_instance(*t);
    self = owner->cast ? owner->cast(c) : nullptr;
  }
  if (fr.index < 0) return f->get(self);
  if (!f->size) fail(fmt::format("{}.{} is not a list", fr.type, fr.field));
  size_t n = f->size(self);
  if (static_cast<size_t>(fr.index) >= n)
    fail(fmt::format("{} is out of range: the list has {} entries", s, n));
  return f->at(self, static_cast<size_t>(fr.index));
}

GameObject* ScriptRunner::resolve_ref(const std::string& ref) {
  if (!ref.empty() && ref[0] == '/') {
    GameObject* g = e_.find(ref);
    if (!g) fail("no object at " + ref);
    return g;
  }
  Value v = read_field(ref);
  Object* o = HandleTable::lookup(v.as_handle());
  if (!o) fail(ref + " refers to no object (it is unset)");
  if (auto* g = dynamic_cast<GameObject*>(o)) return g;
  if (auto* c = dynamic_cast<Component*>(o)) return c->owner();
  fail(ref + " does not refer to an object");
}

// ---- running --------------------------------------------------------------------------------

int ScriptRunner::run(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  error_lines_seen_ = LogCapture::get().mark();
  while (std::getline(in, line)) {
    ++lineno;
    try {
      Args args = tokenize(line);
      if (args.empty()) continue;
      exec(args);
    } catch (const ScriptSyntaxError& e) {
      error_ = fmt::format("{}:{}: malformed line: {}\n  {}", name, lineno, e.what(), line);
      return 2;
    } catch (const ScriptFailure& e) {
      error_ = fmt::format("{}:{}: {}\n  {}", name, lineno, line, e.what());
      return 1;
    } catch (const std::exception& e) {
      error_ = fmt::format("{}:{}: {}\n  {}", name, lineno, line, e.what());
      return 1;
    }
    if (e_.device().quit_requested()) {
      note("device", "the game asked to quit");
      break;
    }
  }
  ensure_booted();
  // Errors the game logged (a hook that threw, a failed load) fail the run.
  auto errors = LogCapture::get().errors_since(error_lines_seen_);
  if (!errors.empty()) {
    error_ = fmt::format("{}: the game logged an error: {}", name, errors.front().text);
    return 1;
  }
  return 0;
}

void ScriptRunner::exec(const Args& a) {
  const std::string& cmd = a[0].text;
  auto need = [&](size_t n, const char* usage) {
    if (a.size() != n) syntax(std::string("usage: ") + usage);
  };
  // A command of two words ("hold action") comes before the one-word command it extends.
  if (a.size() >= 2)
    if (auto it = commands().find(cmd + " " + a[1].text); it != commands().end()) {
      if (!it->second.pre_scene) ensure_booted();
      it->second.fn(*this, a);
      return;
    }
  if (cmd == "advance") {
    need(2, "advance SECONDS");
    advance(parse_value(a[1]).as_double());
  } else if (cmd == "frames") {
    need(2, "frames N");
    frames(static_cast<int>(parse_value(a[1]).as_int()));
  } else if (cmd == "call") {
    if (a.size() != 2 && a.size() != 3) syntax("usage: call TARGET.OP [ARG]");
    ensure_booted();
    const std::string& s = a[1].text;
    auto dot = s.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size())
      syntax("expected TARGET.OP, got '" + s + "'");
    std::string target = s.substr(0, dot), op = s.substr(dot + 1);
    Value arg = a.size() == 3 ? parse_value(a[2]) : Value();
    // A static operation of a type needs no instance.
    if (target[0] != '/') {
      const TypeInfo* t = TypeRegistry::get().find(target);
      const OpInfo* o = t ? t->find_op(op) : nullptr;
      if (o && o->is_static) {
        e_.run_as_input([&] { o->call(nullptr, arg); });
        return;
      }
    }
    Object* o = resolve_target(target);
    if (auto* g = dynamic_cast<GameObject*>(o)) {
      // An object path: the first of its components (or the object) that has the operation.
      Object* found = nullptr;
      for (auto& c : g->components())
        if (c->type() && c->type()->find_op(op)) {
          found = c.get();
          break;
        }
      if (!found && type_info<GameObject>().find_op(op)) found = g;
      if (!found) fail(fmt::format("nothing on {} has an operation '{}'", target, op));
      o = found;
    }
    e_.run_as_input([&] { call_op(*o, op, arg); });
  } else if (cmd == "click") {
    need(2, "click REF");
    ensure_booted();
    GameObject* g = resolve_ref(a[1].text);
    if (!g->active_in_hierarchy()) fail(a[1].text + " is not active");
    auto* b = g->get_component<Button>();
    if (!b) fail(a[1].text + " has no button");
    if (!b->interactable) fail(a[1].text + " is not interactable");
    bool ran = false;
    e_.run_as_input([&] { ran = b->click(); });
    if (!ran) fail(a[1].text + " could not be clicked (disabled)");
    note("click", g->path());
  } else if (cmd == "hold") {
    need(3, "hold REF SECONDS");
    ensure_booted();
    GameObject* g = resolve_ref(a[1].text);
    if (!g->active_in_hierarchy()) fail(a[1].text + " is not active");
    Handle<GameObject> h(g);
    e_.run_as_input([&] { send_pointer_down(*g); });
    advance(parse_value(a[2]).as_double());
    if (GameObject* still = h.get()) e_.run_as_input([&] { send_pointer_up(*still); });
  } else if (cmd == "type") {
    need(3, "type REF \"TEXT\"");
    if (!a[2].quoted) syntax("the text to type must be quoted");
    ensure_booted();
    GameObject* g = resolve_ref(a[1].text);
    auto* f = g->get_component<InputField>();
    if (!f) fail(a[1].text + " has no text input");
    if (!g->active_in_hierarchy() || !f->interactable) fail(a[1].text + " cannot be typed into");
    e_.run_as_input([&] {
      f->set_text(Text16::from_utf8(a[2].text));
      f->end_edit();
    });
  } else if (cmd == "key") {
    need(2, "key NAME");
    e_.input().queue_key_tap(a[1].text);
  } else if (cmd == "set" && a.size() >= 2 && a[1].text == "store") {
    need(4, "set store KEY VALUE");
    Value v = parse_value(a[3]);
    if (v.is_string())
      e_.store().set_string(a[2].text, v.as_string());
    else if (std::holds_alternative<int64_t>(v.v))
      e_.store().set_int(a[2].text, static_cast<int32_t>(v.as_int()));
    else if (std::holds_alternative<double>(v.v))
      e_.store().set_float(a[2].text, static_cast<float>(v.as_double()));
    else
      syntax("a store value is an integer, a number or \"text\"");
  } else if (cmd == "delete" && a.size() >= 2 && a[1].text == "store") {
    need(3, "delete store KEY");
    e_.store().delete_key(a[2].text);
  } else if (cmd == "set" && a.size() >= 2 && a[1].text == "field") {
    need(4, "set field TYPE.FIELD VALUE");
    ensure_booted();
    FieldRef fr = split_field(a[2].text, *this);
    if (fr.index >= 0) syntax("list entries cannot be set");
    Value v = parse_value(a[3]);
    const TypeInfo* owner = nullptr;
    const FieldInfo* f = find_static(fr.type, fr.field, &owner);
    void* self = nullptr;
    if (!f) {
      const TypeInfo* t = TypeRegistry::get().find(fr.type);
      if (!t) fail("no type named '" + fr.type + "'");
      f = t->find_field(fr.field, &owner);
      if (!f) fail(fmt::format("{} has no field '{}'", fr.type, fr.field));
      self = owner->cast(single_instance(*t));
    }
    if (!f->set(self, v)) fail(fmt::format("{} cannot hold {}", a[2].text, v.describe()));
  } else if (cmd == "set" && a.size() >= 2 && a[1].text == "timescale") {
    need(3, "set timescale X");
    e_.set_time_scale(static_cast<float>(parse_value(a[2]).as_double()));
  } else if (cmd == "set" && a.size() >= 2 && a[1].text == "setting") {
    need(4, "set setting KEY VALUE");
    Value v = parse_value(a[3]);
    if (v.is_string())
      e_.settings().set(a[2].text, v.as_string());
    else if (std::holds_alternative<bool>(v.v))
      e_.settings().set(a[2].text, v.as_bool());
    else
      e_.settings().set(a[2].text, v.as_double());
  } else if (cmd == "expect") {
    if (a.size() < 2) syntax("usage: expect KIND ...");
    const std::string& kind = a[1].text;
    if (kind == "store") {
      if (a.size() == 4 && a[3].text == "absent") {
        if (e_.store().has(a[2].text)) fail(fmt::format("found {} present", a[2].text));
        return;
      }
      if (a.size() != 5 || a[3].text != "==")
        syntax("usage: expect store KEY == VALUE | expect store KEY absent");
      Value want = parse_value(a[4]);
      const std::string& key = a[2].text;
      if (!e_.store().has(key)) fail("found the key absent");
      ProgressStore& st = e_.store();
      // Reading with two different defaults tells which kind the key holds.
      Value have;
      if (st.get_int(key, 0) == st.get_int(key, 1))
        have = Value(static_cast<int64_t>(st.get_int(key)));
      else if (st.get_string(key, "a") == st.get_string(key, "b"))
        have = Value(st.get_string(key));
      else
        have = Value(static_cast<double>(st.get_float(key)));
      if (!values_equal(have, want)) fail("found " + have.describe());
    } else if (kind == "field") {
      if (a.size() != 5 || a[3].text != "==") syntax("usage: expect field TYPE.FIELD == VALUE");
      ensure_booted();
      Value want = parse_value(a[4]);
      Value have = read_field(a[2].text);
      if (!values_equal(have, want)) fail("found " + have.describe());
    } else if (kind == "active" || kind == "inactive") {
      need(3, "expect active|inactive REF");
      ensure_booted();
      GameObject* g = resolve_ref(a[2].text);
      bool want = kind == "active";
      if (g->active_in_hierarchy() != want)
        fail(fmt::format("found it {}", want ? "inactive" : "active"));
    } else if (kind == "text") {
      if (a.size() != 5 || a[3].text != "==" || !a[4].quoted)
        syntax("usage: expect text REF == \"TEXT\"");
      ensure_booted();
      GameObject* g = resolve_ref(a[2].text);
      std::string have;
      if (auto* t = g->get_component<Text>())
        have = t->utf8();
      else if (auto* f = g->get_component<InputField>())
        have = f->text.utf8();
      else
        fail(a[2].text + " has no text");
      if (have != a[4].text) fail("found \"" + have + "\"");
    } else if (kind == "scene") {
      need(3, "expect scene INDEX|NAME");
      ensure_booted();
      Scene* s = e_.active_scene();
      static const std::regex index_re("^[0-9]+$");
      bool ok = !a[2].quoted && std::regex_match(a[2].text, index_re)
                    ? s->build_index() == std::stoi(a[2].text)
                    : s->name() == a[2].text;
      if (!ok) fail(fmt::format("found scene {} \"{}\"", s->build_index(), s->name()));
    } else if (kind == "log") {
      if (a.size() != 3 || !a[2].quoted) syntax("usage: expect log \"TEXT\"");
      if (!LogCapture::get().contains(a[2].text)) fail("no log line contains it");
    } else if (kind == "url") {
      if (a.size() != 3 || !a[2].quoted) syntax("usage: expect url \"TEXT\"");
      for (auto& u : e_.device().opened_urls())
        if (u.find(a[2].text) != std::string::npos) return;
      fail(fmt::format("{} links opened, none contains it", e_.device().opened_urls().size()));
    } else if (auto it = expects().find(kind); it != expects().end()) {
      if (!it->second.pre_scene) ensure_booted();
      it->second.fn(*this, a);
    } else {
      syntax("unknown expectation '" + kind + "'");
    }
  } else if (auto it = commands().find(cmd); it != commands().end()) {
    if (!it->second.pre_scene) ensure_booted();
    it->second.fn(*this, a);
  } else {
    syntax("unknown command '" + cmd + "'");
  }
}

}  // namespace prairie
