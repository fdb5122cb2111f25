/*
 * Runs text scripts against the game engine, one command a line, and stops at the first line that
 * fails. Commands are put in a global registry under names of one or two words; a line is split
 * into tokens, matched to an entry and handed to its function, which drives frames or checks
 * fields and objects through the runner's helpers. Scene 0 is loaded once, before the first
 * command that needs it. Malformed lines and failed expectations travel as different exceptions up
 * to the run loop, which turns them into different exit codes. Errors the game logs meanwhile fail
 * the run too.
 */
#include "platform/automation/automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/parse_number.h"
#include "platform/base/transcript.h"
#include "platform/media/ui.h"

namespace prairie {

// ---- the registry -----------------------------------------------------------------------------

ScriptCommands& ScriptCommands::global() {
  // Built on the first call, so registrations made by static initialisers in other source files
  // find it ready whatever order those files are initialised in.
  static ScriptCommands commands;
  return commands;
}

// Problems are collected, not thrown, because registering can happen during static initialisation,
// where an exception would end the program before anything could report it.
void ScriptCommands::add(const std::string& name, Command fn, std::vector<ScriptUsage> usage,
                         bool pre_scene, SourcePlace where) {
  std::string file = where.file_name();
  std::vector<std::string>& problems = problems_sink();
  if (auto it = entries_.find(name); it != entries_.end()) {
    problems.push_back(fmt::format("the script command '{}' is registered twice: by {} and by {}",
                                   name, it->second.file, file));
    // The first registration stays in force; the second is only reported.
    return;
  }
  if (usage.empty())
    problems.push_back(fmt::format("the script command '{}' ({}) has no usage line", name, file));
  // A form must be the name alone or the name followed by a space. For 'expect sound', the form
  // 'expect sounds X' is reported, since a plain prefix test would let it pass.
  for (const ScriptUsage& u : usage)
    if (u.form != name && u.form.rfind(name + " ", 0) != 0)
      problems.push_back(
          fmt::format("the usage '{}' of the script command '{}' ({}) does not "
                      "start with its name",
                      u.form, name, file));
  entries_[name] = Entry{name, std::move(fn), std::move(usage), pre_scene, std::move(file)};
}

// The program's registry reports with the types, so a clash of either stops the start.
std::vector<std::string>& ScriptCommands::problems_sink() {
  return this == &global() ? registration_clashes() : problems_;
}

const ScriptCommands::Entry* ScriptCommands::find(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

// The space added to the word keeps whole words apart: 'expect' finds 'expect param' but not a
// name such as 'expected'. Entries are sorted by name, so those sharing the prefix are adjacent
// and the walk can stop at the first that differs. A command named by the word alone is not
// included.
std::vector<const ScriptCommands::Entry*> ScriptCommands::family(const std::string& word) const {
  std::vector<const Entry*> out;
  std::string prefix = word + " ";
  for (auto it = entries_.lower_bound(prefix);
       it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    out.push_back(&it->second);
  return out;
}

std::string ScriptCommands::help_text() const {
  constexpr size_t kColumn = 34;
  std::string out;
  for (const auto& [name, entry] : entries_)
    for (const ScriptUsage& u : entry.usage) {
      // A form of up to 33 characters shares its line with the description. From 34 on, the
      // description goes to the next line, padded so that it still starts in the same column.
      if (u.form.size() < kColumn)
        out += fmt::format("{:<{}} {}\n", u.form, kColumn, u.does);
      else
        out += fmt::format("{}\n{:<{}} {}\n", u.form, "", kColumn, u.does);
    }
  return out;
}

void ScriptRunner::add_command(const std::string& name, Command c, std::vector<ScriptUsage> usage,
                               bool pre_scene, SourcePlace where) {
  ScriptCommands::global().add(name, std::move(c), std::move(usage), pre_scene, where);
}

// ---- the runner ------------------------------------------------------------------------------

ScriptRunner::ScriptRunner(Engine& e, Options o) : e_(e), o_(o) {
  // The hooks set here capture this, so the destructor has to take them off again. Any kind other
  // than set and delete is noted as a deletion of all keys.
  e_.store().on_change = [this](std::string_view kind, std::string_view key,
                                std::string_view value) {
    if (kind == "set")
      note("store", fmt::format("{} = {}", key, value));
    else if (kind == "delete")
      note("store", fmt::format("{} deleted", key));
    else
      note("store", "all keys deleted");
  };
  // The engine keeps its listeners; this one goes quiet when the runner is gone.
  e_.on_scene_loaded([alive = alive_](Scene& s) {
    if (ScriptRunner* r = *alive)
      r->note("scene", fmt::format("{} \"{}\" loaded", s.build_index(), s.name()));
  });
  set_transcript_listener([this](std::string_view c, std::string_view t) { note(c, t); });
  // Without verbose, log lines are not echoed, but logged errors still count: run looks them up in
  // the capture itself.
  LogCapture::get().set_listener([this](const LogLine& l) {
    if (o_.verbose) note("log", l.text);
  });
}

ScriptRunner::~ScriptRunner() {
  *alive_ = nullptr;
  // These three hold a bare pointer to the runner and would call into a destroyed object if they
  // stayed set.
  e_.store().on_change = nullptr;
  set_transcript_listener(nullptr);
  LogCapture::get().set_listener(nullptr);
}

// With no output stream set, notes are dropped. Each line is flushed at once, so what was noted is
// already out if the process then dies.
void ScriptRunner::note(std::string_view category, std::string_view text) {
  if (o_.out)
    *o_.out << fmt::format("[{:8.3f}] {:<6} {}\n", e_.real_time(), category, text) << std::flush;
}

void ScriptRunner::ensure_booted() {
  if (booted_) return;
  // Set before the load, so a load that throws or leads back here is not started a second time.
  booted_ = true;
  e_.load_scene_now(0);
}

void ScriptRunner::advance(double seconds) {
  // Written as a negated range so that NaN, for which every comparison is false, is refused as
  // well.
  if (!(seconds >= 0 && seconds <= kMaxSeconds))
    syntax(fmt::format("expected seconds from 0 to {}, got {}", kMaxSeconds, seconds));
  // Part frames round up: 0.05 s at 0.02 s a frame is 2.5, so 3 frames. The small amount taken off
  // stops rounding noise from adding a frame, as when a quotient of 60 comes out as 60.0000000001.
  double n = std::ceil(seconds / o_.dt - 1e-6);
  // Checked while still a double, because converting a value too large for int64_t is undefined.
  if (n > static_cast<double>(kMaxFrames))
    syntax(fmt::format("{} s of {} s frames is {:.0f} frames, more than {} at once", seconds, o_.dt,
                       n, kMaxFrames));
  // Zero seconds still goes through frames, which loads the first scene if that has not happened.
  frames(n > 0 ? static_cast<int64_t>(n) : 0);
}

void ScriptRunner::frames(int64_t n) {
  if (n < 0 || n > kMaxFrames)
    syntax(fmt::format("expected a number of frames from 0 to {}, got {}", kMaxFrames, n));
  // A negative budget means no limit. With a budget of 100 and 80 frames played, 20 more pass and
  // 21 fail before any of them is played.
  if (o_.frame_budget >= 0 && n > o_.frame_budget - frames_played_)
    fail(fmt::format("{} more frames would pass the budget of {} for the run", n, o_.frame_budget));
  frames_played_ += n;
  ensure_booted();
  // A quit request ends the loop early, though the full n has already been counted against the
  // budget.
  for (int64_t i = 0; i < n && !e_.device().quit_requested(); ++i) e_.step(o_.dt);
}

// ---- tokens and values ----------------------------------------------------------------------

std::vector<ScriptToken> ScriptRunner::tokenize(const std::string& line) {
  std::vector<ScriptToken> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // A # starts a comment only where a token would begin; inside a word or a quoted text it is an
    // ordinary character.
    if (c == '#') break;
    // The cast is needed because isspace is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    ScriptToken t;
    if (c == '"') {
      // Kept with the token so that later steps can tell the text "5" from the number 5.
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // \n becomes a line break and any other escaped character stands for itself, which covers
        // \" and \\. A backslash that ends the line is kept as text, and the token then fails as
        // not closed.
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
    // A closing quote ends the token even without a space after it, so "a"b gives two tokens.
    out.push_back(std::move(t));
  }
  return out;
}

// Quoted tokens are text whatever they contain. Integers are tried before general numbers so that
// 5 stays an integer value; a token that looks like an integer is never retried as a floating one.
Value ScriptRunner::parse_value(const ScriptToken& t) const {
  if (t.quoted) return Value(t.text);
  if (t.text == "true") return Value(true);
  if (t.text == "false") return Value(false);
  if (t.text == "none") return Value();
  try {
    if (looks_like_integer(t.text)) return Value(parse_integer<int64_t>(t.text, ""));
    if (looks_like_number(t.text)) return Value(parse_number(t.text, ""));
  } catch (const NumberError& e) {
    syntax(e.what());
  }
  syntax("expected a value (an integer, a number, true, false, \"text\" or none), got " +
         quote_for_message(t.text));
}

double ScriptRunner::seconds_arg(const ScriptToken& t) const {
  return number_arg(t, 0, kMaxSeconds);
}

// A value that is not whole or lies outside lo to hi counts as a malformed line, not as a failed
// expectation.
int64_t ScriptRunner::whole_arg(const ScriptToken& t, int64_t lo, int64_t hi) const {
  if (t.quoted) syntax(fmt::format("expected a whole number, got the text \"{}\"", t.text));
  try {
    return parse_integer<int64_t>(t.text, "", lo, hi);
  } catch (const NumberError& e) {
    syntax(e.what());
  }
}

double ScriptRunner::number_arg(const ScriptToken& t, double lo, double hi) const {
  if (t.quoted) syntax(fmt::format("expected a number, got the text \"{}\"", t.text));
  try {
    return parse_number(t.text, "", lo, hi);
  } catch (const NumberError& e) {
    syntax(e.what());
  }
}

// ---- references -----------------------------------------------------------------------------

Component* ScriptRunner::single_instance(const TypeInfo& t) {
  // A lone instance is returned even if its object is inactive. Among several, exactly one must be
  // on an active object; two active ones, or none, fail.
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

// A leading slash means an object path; anything else is taken as a type name, which must have
// exactly one usable instance.
Object* ScriptRunner::resolve_target(const std::string& target) {
  if (!target.empty() && target[0] == '/') {
    GameObject* g = e_.find(target);
    if (!g) fail("no object at " + quote_for_message(target));
    return g;
  }
  const TypeInfo* t = TypeRegistry::get().find(target);
  if (!t) fail("no type or object named " + quote_for_message(target));
  if (t->kind != TypeInfo::kComponent) fail("'" + target + "' is not a behaviour type");
  return single_instance(*t);
}

namespace {

bool is_name_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9');
}
// Length of the name (a letter or '_', then letters, digits, '_') at the start of s; 0 if none.
size_t name_length(std::string_view s) {
  if (s.empty() || !is_name_start(s[0])) return 0;
  size_t n = 1;
  while (n < s.size() && is_name_char(s[n])) ++n;
  return n;
}

// An index of -1 means that no [i] was given.
struct FieldRef {
  std::string type, field;
  long index = -1;
};

// "TYPE.FIELD" or "TYPE.FIELD[i]", scanned by hand so a token of any length is safe.
FieldRef split_field(const std::string& s, const ScriptRunner& r) {
  // The checks below rely on this not returning: syntax throws, so the code after a bad() call can
  // trust the shape just tested.
  auto bad = [&] { r.syntax("expected TYPE.FIELD or TYPE.FIELD[i], got " + quote_for_message(s)); };
  std::string_view rest = s;
  size_t type = name_length(rest);
  if (type == 0 || type >= rest.size() || rest[type] != '.') bad();
  FieldRef f;
  f.type = std::string(rest.substr(0, type));
  rest.remove_prefix(type + 1);
  size_t field = name_length(rest);
  if (field == 0) bad();
  f.field = std::string(rest.substr(0, field));
  rest.remove_prefix(field);
  if (rest.empty()) return f;
  // The shortest index is three characters, such as [0]; an empty [] is refused here.
  if (rest.size() < 3 || rest.front() != '[' || rest.back() != ']') bad();
  std::string_view index = rest.substr(1, rest.size() - 2);
  // Signs are refused, so a written index can never collide with the -1 that marks a missing one.
  if (!looks_like_integer(index) || index[0] == '-' || index[0] == '+') bad();
  auto i = scan_int64(index);
  if (!i || *i > std::numeric_limits<long>::max())
    r.fail(quote_for_message(s) + " is out of range");
  f.index = static_cast<long>(*i);
  return f;
}

}  // namespace

ScriptRunner::FieldAt ScriptRunner::find_field(const std::string& s) {
  FieldRef fr = split_field(s, *this);
  const TypeInfo* t = TypeRegistry::get().find(fr.type);
  if (!t) fail("no type named " + quote_for_message(fr.type));
  const TypeInfo* owner = nullptr;
  const FieldInfo* f = t->find_field(fr.field, &owner);
  if (!f) fail(fmt::format("{} has no field {}", fr.type, quote_for_message(fr.field)));
  FieldAt at{f, nullptr, fr.index};
  // A static needs no instance.
  if (!f->is_static) {
    Component* c = single_instance(*t);
    // The field's accessors are given the pointer that the cast of owner returns, not the
    // Component pointer itself.
    at.self = owner->cast ? owner->cast(c) : nullptr;
  }
  return at;
}

// Without an index the whole field is returned, lists included. With one, the field must be a list
// and the index below its size: for 3 entries, [2] is the last and [3] fails.
Value ScriptRunner::read_field(const std::string& s) {
  FieldAt at = find_field(s);
  if (at.index < 0) return at.field->get(at.self);
  if (!at.field->is_list()) fail(fmt::format("{} is not a list", s.substr(0, s.find('['))));
  size_t n = at.field->size(at.self);
  if (static_cast<size_t>(at.index) >= n)
    fail(fmt::format("{} is out of range: the list has {} entries", s, n));
  return at.field->at(at.self, static_cast<size_t>(at.index));
}

GameObject* ScriptRunner::resolve_ref(const std::string& ref) {
  // After a TYPE.FIELD form, "/2" steps into child 2 and "/Hat" into the child named Hat:
  // LevelManager.LevelZone[1]/2/Target.
  if (!ref.empty() && ref[0] != '/') {
    size_t slash = ref.find('/');
    if (slash != std::string::npos) {
      // The part before the first slash has no slash left, so this call goes straight to reading
      // the field and recurses only once.
      GameObject* g = resolve_ref(ref.substr(0, slash));
      std::string_view rest(ref);
      rest.remove_prefix(slash + 1);
      while (true) {
        size_t next = rest.find('/');
        std::string_view step = rest.substr(0, next);
        GameObject* c = nullptr;
        // A step made only of digits is always a position, so a child whose name is a number
        // cannot be reached by that name here.
        bool by_index = !step.empty() && step.find_first_not_of("0123456789") == step.npos;
        // At most nine digits are converted, which fits an unsigned long, so stoul cannot throw. A
        // longer number leaves c null and is reported as a missing child.
        if (by_index && step.size() < 10)
          c = g->child(static_cast<size_t>(std::stoul(std::string(step))));
        else if (!by_index)
          c = g->find_child(step);
        if (!c)
          fail(fmt::format("{} has no child {} ({} children)", g->path(),
                           quote_for_message(std::string(step)), g->child_count()));
        g = c;
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
      }
      return g;
    }
  }
  if (!ref.empty() && ref[0] == '/') {
    GameObject* g = e_.find(ref);
    if (!g) fail("no object at " + quote_for_message(ref));
    return g;
  }
  // An empty reference also ends up here and is refused by split_field as malformed.
  Value v = read_field(ref);
  Object* o = HandleTable::lookup(v.as_handle());
  if (!o) fail(ref + " refers to no object (it is unset)");
  if (auto* g = dynamic_cast<GameObject*>(o)) return g;
  // A field that holds a component stands for the object the component sits on.
  if (auto* c = dynamic_cast<Component*>(o)) return c->owner();
  fail(ref + " does not refer to an object");
}

// ---- running --------------------------------------------------------------------------------

namespace {
// A line as an error message quotes it: whole, or its start when it is very long.
std::string shown(const std::string& line) {
  constexpr size_t kShown = 200;
  if (line.size() <= kShown) return line;
  return fmt::format("{}... ({} characters)", line.substr(0, kShown), line.size());
}
}  // namespace

// Returns 0 when the script passed, 1 for a failed expectation or a game error, and 2 for a
// malformed line; error_ then holds the message.
int ScriptRunner::run(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  // Marked before the first line, so errors logged while the first scene loads count, and those
  // from before the run do not.
  error_lines_seen_ = LogCapture::get().mark();
  while (std::getline(in, line)) {
    ++lineno;
    try {
      Args args = tokenize(line);
      if (args.empty()) continue;
      exec(args);
    } catch (const ScriptSyntaxError& e) {
      error_ = fmt::format("{}:{}: malformed line: {}\n  {}", name, lineno, e.what(), shown(line));
      return 2;
    } catch (const NumberError& e) {
      error_ = fmt::format("{}:{}: malformed line: {}\n  {}", name, lineno, e.what(), shown(line));
      return 2;
    } catch (const ScriptFailure& e) {
      error_ = fmt::format("{}:{}: {}\n  {}", name, lineno, shown(line), e.what());
      // The handlers above and this one must stay ahead of the std::exception one, which would
      // otherwise take whatever derives from it and lose the distinction between codes 1 and 2.
      return 1;
    } catch (const std::exception& e) {
      error_ = fmt::format("{}:{}: {}\n  {}", name, lineno, shown(line), e.what());
      return 1;
    }
    if (e_.device().quit_requested()) {
      note("device", "the game asked to quit");
      // Leaves the remaining lines unrun without failing; the check for logged errors below still
      // applies.
      break;
    }
  }
  // A script that is empty or uses only pre-scene commands still loads the first scene, so its
  // load errors are found.
  ensure_booted();
  // Errors the game logged (a hook that threw, a failed load) fail the run.
  auto errors = LogCapture::get().errors_since(error_lines_seen_);
  if (!errors.empty()) {
    error_ = fmt::format("{}: the game logged an error: {}", name, errors.front().text);
    return 1;
  }
  return 0;
}

// Needs at least one token, which run ensures by skipping empty lines. The two-word name is tried
// first, so it wins over a one-word command with the same first word.
void ScriptRunner::exec(const Args& a) {
  const ScriptCommands& reg = ScriptCommands::global();
  const ScriptCommands::Entry* c = nullptr;
  if (a.size() >= 2 && !a[0].quoted && !a[1].quoted) c = reg.find(a[0].text + " " + a[1].text);
  if (!c && !a[0].quoted) c = reg.find(a[0].text);
  if (!c) {
    const std::string& word = a[0].text;
    // Only reached when no command matched; the family serves to word the error. A quoted first
    // token is never a command name, so it gets no suggestions.
    auto family = a[0].quoted ? std::vector<const ScriptCommands::Entry*>{} : reg.family(word);
    if (family.empty()) syntax("unknown command " + quote_for_message(word));
    if (word == "expect" && a.size() >= 2)
      syntax("unknown expectation " + quote_for_message(a[1].text));
    // Up to eight commands have their forms listed in the message; larger families point to the
    // help option.
    if (family.size() > 8)
      syntax(fmt::format("usage: {} ... (prairie --script-help lists them)", word));
    std::string forms;
    for (const auto* e : family)
      for (const ScriptUsage& u : e->usage) forms += (forms.empty() ? "" : " | ") + u.form;
    syntax("usage: " + forms);
  }
  if (!c->pre_scene) ensure_booted();
  // Set before the call because bad_usage takes the forms it prints from here.
  current_ = c;
  c->fn(*this, a);
}

void ScriptRunner::bad_usage() const {
  std::string forms;
  if (current_)
    for (const ScriptUsage& u : current_->usage) forms += (forms.empty() ? "" : " | ") + u.form;
  syntax("usage: " + forms);
}

// ---- script files ---------------------------------------------------------------------------

std::string read_script_source(const std::string& path) {
  // Opening a pipe that has no writer would block; O_NONBLOCK makes open return, so the type check
  // below can refuse it.
  int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string name = path == "-" ? "standard input" : path;
  if (fd < 0)
    throw std::runtime_error(fmt::format("cannot read {}: {}", name, std::strerror(errno)));
  // Closes the file on each way out, including the throws below, and leaves standard input open.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};
  if (path != "-") {
    // A folder, a device or a pipe named as a script would read nothing, or without end.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
      throw std::runtime_error(fmt::format("cannot read {}: {}", name, std::strerror(errno)));
    if (S_ISDIR(st.st_mode)) throw std::runtime_error(path + " is a folder, not a script file");
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(path + " is not a regular file");
    // Refuses a file that is already too large before reading it. The loop checks again, because a
    // file can grow meanwhile and standard input is not measured here.
    if (static_cast<uint64_t>(st.st_size) > ScriptRunner::kMaxScriptBytes)
      throw std::runtime_error(fmt::format("{} is larger than a script may be ({} bytes)", path,
                                           ScriptRunner::kMaxScriptBytes));
    // The flag was only wanted for the open, so it is cleared before reading.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before it got any data, so it is simply tried again.
      if (errno == EINTR) continue;
      throw std::runtime_error(fmt::format("cannot read {}: {}", name, std::strerror(errno)));
    }
    text.append(buf, static_cast<size_t>(n));
    // Tested after each block, so the text exceeds the limit by at most one buffer before the read
    // is given up.
    if (text.size() > ScriptRunner::kMaxScriptBytes)
      throw std::runtime_error(fmt::format("{} is larger than a script may be ({} bytes)", name,
                                           ScriptRunner::kMaxScriptBytes));
  }
  return text;
}

}  // namespace prairie
