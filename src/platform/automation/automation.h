#pragma once
// The automation script: one command a line, '#' starts a comment. It drives a headless (or
// windowed) run and checks expectations.
//
// Adding a script command
// -----------------------
// Every command, the runner's own (builtin_commands.cpp) and those of other modules, is one
// registration from its own source file:
//
//   void net(ScriptRunner& r, const ScriptRunner::Args& a) {
//     if (a.size() != 2 || (a[1].text != "on" && a[1].text != "off")) r.bad_usage();
//     r.engine().device().set_reachable(a[1].text == "on");
//   }
//   [[maybe_unused]] const bool world_commands_registered = [] {
//     ScriptRunner::add_command("net", net, {{"net on|off", "the device's network reachability"}},
//                               ScriptRunner::kPreScene);
//     return true;
//   }();
//
// - The name is one word ("net") or two ("set store", "expect near", "hold action"): a line is
//   given to the command named by its first two words when there is one, else by its first.
//   The function sees the whole line: a[0] is the first word, a two-word command's own
//   arguments start at a[2].
// - The usage lines are each form of the command (its words, then its arguments in capitals)
//   and what it does in one line. `prairie --script-help` prints them, `r.bad_usage()` quotes
//   the forms, and the README lists exactly these lines in its `script-commands` blocks (a test
//   compares the two both ways; a long text may wrap onto indented lines there).
// - kPreScene: the command may come before the first scene is loaded (store, settings, the
//   network, ads), so it holds from the very start; any other command loads the boot scene
//   first.
// - A name registered twice stops the program at start, naming both files.
// - Read arguments with the checked helpers (seconds_arg, whole_arg, number_arg, parse_value):
//   a value out of range or of the wrong kind is a malformed line naming the value.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/source_place.h"
#include "platform/core/engine.h"

namespace prairie {

struct ScriptToken {
  std::string text;
  bool quoted = false;
};

// A malformed line: exit code 2.
class ScriptSyntaxError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
// An expectation that did not hold, or a command that could not be carried out: exit code 1.
class ScriptFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptRunner;

// One form of a command and what it does, as the help and the README show it.
struct ScriptUsage {
  std::string form;  // "move REF by X Y Z"
  std::string does;  // "move an object by a world offset"
};

// The script commands by name. One registry serves the program (global()); tests may make
// their own.
class ScriptCommands {
 public:
  using Command = std::function<void(ScriptRunner&, const std::vector<ScriptToken>& args)>;
  struct Entry {
    std::string name;
    Command fn;
    std::vector<ScriptUsage> usage;
    bool pre_scene = false;
    std::string file;  // where it was registered
  };

  static ScriptCommands& global();

  void add(const std::string& name, Command fn, std::vector<ScriptUsage> usage, bool pre_scene,
           SourcePlace where = SourcePlace::current());
  const Entry* find(const std::string& name) const;
  // Names that start with "WORD ": the family a line's first word belongs to.
  std::vector<const Entry*> family(const std::string& word) const;
  const std::map<std::string, Entry>& entries() const { return entries_; }

  // What went wrong in registering (a name taken twice, a usage line that does not start with
  // the name, an empty usage); empty when all is well. The global registry's problems are
  // registration_clashes(), with the types': the engine does not start while there are any.
  const std::vector<std::string>& problems() { return problems_sink(); }
  // Every usage line, by name: "FORM   DOES", FORM alone on its line when it is long.
  std::string help_text() const;

 private:
  std::vector<std::string>& problems_sink();

  std::map<std::string, Entry> entries_;
  std::vector<std::string> problems_;
};

class ScriptRunner {
 public:
  struct Options {
    float dt = 1.0f / 60.0f;
    bool verbose = false;
    std::ostream* out = nullptr;  // transcript; null for none
    // The most frames a whole run may play; a line that would play more fails. The game puts
    // no budget (-1) beyond the limits of each line; a fuzzer runs many short scripts.
    int64_t frame_budget = -1;
  };
  using Args = std::vector<ScriptToken>;
  using Command = ScriptCommands::Command;
  static constexpr bool kPreScene = true;

  // The most one `advance`, `frames`, `--seconds` or time limit may ask for: a day of game time
  // and ten million frames (a day at 60 frames a second is 5.2 million).
  static constexpr double kMaxSeconds = 86'400;
  static constexpr int64_t kMaxFrames = 10'000'000;
  // A script is a text file of at most this many bytes.
  static constexpr size_t kMaxScriptBytes = 16u << 20;

  ScriptRunner(Engine& e, Options o);
  ~ScriptRunner();

  // Plays a whole script. Returns 0 when every line held, 1 on a failure, 2 on a malformed
  // line; the message names the script, the line and what was found.
  int run(const std::string& text, const std::string& script_name);
  const std::string& error_message() const { return error_; }

  // Boot: the first scene is loaded lazily, just before the first line that needs a scene, so
  // the lines before it (store, settings, network) hold from the very start.
  void ensure_booted();
  bool booted() const { return booted_; }

  // Registers a command in the global registry (see the top of this file).
  static void add_command(const std::string& name, Command c, std::vector<ScriptUsage> usage,
                          bool pre_scene = false, SourcePlace where = SourcePlace::current());

  // Helpers for commands.
  Engine& engine() { return e_; }
  // Plays frames covering that much unscaled time; a malformed line when it needs more than
  // kMaxFrames frames.
  void advance(double seconds);
  void frames(int64_t n);
  GameObject* resolve_ref(const std::string& ref);    // "/A/B" or "Type.field[i]"
  Object* resolve_target(const std::string& target);  // "Type" (single instance) or "/A/B"
  Value read_field(const std::string& type_dot_field);
  // A field named "Type.field" (a static, or the field of the type's single live instance)
  // and the object that holds it; index is the "[i]" of "Type.field[i]", or -1.
  struct FieldAt {
    const FieldInfo* field = nullptr;
    void* self = nullptr;
    long index = -1;
  };
  FieldAt find_field(const std::string& type_dot_field);
  Value parse_value(const ScriptToken& t) const;
  // Checked arguments: a value of another kind or out of range is a malformed line naming it.
  double seconds_arg(const ScriptToken& t) const;  // 0 to kMaxSeconds
  int64_t whole_arg(const ScriptToken& t, int64_t lo, int64_t hi) const;
  double number_arg(const ScriptToken& t, double lo, double hi) const;
  [[noreturn]] void fail(const std::string& msg) const { throw ScriptFailure(msg); }
  [[noreturn]] void syntax(const std::string& msg) const { throw ScriptSyntaxError(msg); }
  // A malformed line: "usage: " and the forms of the command being run.
  [[noreturn]] void bad_usage() const;
  void note(std::string_view category, std::string_view text);
  static std::vector<ScriptToken> tokenize(const std::string& line);

 private:
  void exec(const Args& args);
  Component* single_instance(const TypeInfo& t);

  Engine& e_;
  Options o_;
  std::shared_ptr<ScriptRunner*> alive_ = std::make_shared<ScriptRunner*>(this);
  bool booted_ = false;
  const ScriptCommands::Entry* current_ = nullptr;
  std::string error_;
  uint64_t error_lines_seen_ = 0;  // the log's mark when the script began
  int64_t frames_played_ = 0;
};

// Reads a script named by --script: "-" is standard input, anything else must be a regular
// file. Throws std::runtime_error naming the path and the problem (a folder, a device, a file
// past kMaxScriptBytes, unreadable).
std::string read_script_source(const std::string& path);

}  // namespace prairie
