#pragma once
// Logging through spdlog, with a capture of every line that tests and the runner read.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace prairie {

struct LogLine {
  double real_time = 0;
  spdlog::level::level_enum level = spdlog::level::info;
  std::string text;
};

class LogCapture {
 public:
  static LogCapture& get();
  // Installs the game's logger (stderr when echo is on, and always the capture) as the default.
  static void install(bool echo_to_stderr);
  // Installs it (echoing to stderr) unless the game's logger is already the default.
  static void ensure_installed();
  std::vector<LogLine> lines() const;
  bool contains(std::string_view text) const;
  void clear();
  void add(LogLine l);
  // Called for each line as it arrives (the runner's transcript); main thread only.
  void set_listener(std::function<void(const LogLine&)> fn);

 private:
  mutable std::mutex mu_;
  std::vector<LogLine> lines_;
  std::function<void(const LogLine&)> listener_;
};

// The game's debug messages: fixed texts with no effect on play.
void debug_log(std::string_view text);
void warn_log(std::string_view text);
void error_log(std::string_view text);

}  // namespace prairie
