#pragma once
// The automation script: one command a line, '#' starts a comment. It drives a headless (or
// windowed) run and checks expectations; the README lists every command.
#include <functional>
#include <iosfwd>
#include <map>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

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

class ScriptRunner {
 public:
  struct Options {
    float dt = 1.0f / 60.0f;
    bool verbose = false;
    std::ostream* out = nullptr;  // transcript; null for none
  };
  using Args = std::vector<ScriptToken>;
  using Command = std::function<void(ScriptRunner&, const Args& args)>;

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

  // Commands of other modules. A command registered as pre-scene does not force the boot. A
  // name already taken is refused and kept in registration_clashes() with both files, so the
  // engine will not start.
  static void add_command(const std::string& name, Command c, bool pre_scene = false,
                          std::source_location where = std::source_location::current());
  static void add_expect(const std::string& kind, Command c, bool pre_scene = false,
                         std::source_location where = std::source_location::current());

  // Helpers for commands.
  Engine& engine() { return e_; }
  void advance(double seconds);
  void frames(int n);
  GameObject* resolve_ref(const std::string& ref);    // "/A/B" or "Type.field[i]"
  Object* resolve_target(const std::string& target);  // "Type" (single instance) or "/A/B"
  Value read_field(const std::string& type_dot_field);
  Value parse_value(const ScriptToken& t) const;
  [[noreturn]] void fail(const std::string& msg) const { throw ScriptFailure(msg); }
  [[noreturn]] void syntax(const std::string& msg) const { throw ScriptSyntaxError(msg); }
  void note(std::string_view category, std::string_view text);
  static std::vector<ScriptToken> tokenize(const std::string& line);

 private:
  struct Entry {
    Command fn;
    bool pre_scene;
    std::string file;  // where it was registered
  };
  static void add_entry(std::map<std::string, Entry>& table, const std::string& name, Entry e,
                        const char* what);
  static std::map<std::string, Entry>& commands();
  static std::map<std::string, Entry>& expects();
  void exec(const Args& args);
  Component* single_instance(const TypeInfo& t);
  const FieldInfo* find_static(const std::string& type, const std::string& field,
                               const TypeInfo** owner);

  Engine& e_;
  Options o_;
  bool booted_ = false;
  std::string error_;
  uint64_t error_lines_seen_ = 0;  // the log's mark when the script began
};

}  // namespace prairie
