#pragma once
// Logging through spdlog, with a capture of the recent lines that tests and the runner read.
// The logging library stays out of this header (most files include it through engine.h and it
// compiles slowly): files that log with formatted text include <spdlog/spdlog.h> themselves.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prairie {

// The logging library's levels, in its order (log.cpp checks that they match).
enum class LogLevel { kTrace, kDebug, kInfo, kWarn, kError, kCritical, kOff };

struct LogLine {
  double real_time = 0;
  LogLevel level = LogLevel::kInfo;
  std::string text;
};

// The capture keeps the last kKeep lines (and, apart, the last kKeepErrors error lines, so a
// flood of ordinary lines cannot hide an error from the runner). Lines are numbered from the
// start of the run: mark() is the number the next line gets.
class LogCapture {
 public:
  static constexpr size_t kKeep = 10000;
  static constexpr size_t kKeepErrors = 1000;

  static LogCapture& get();
  // Installs the game's logger (stderr when echo is on, and always the capture) as the default.
  static void install(bool echo_to_stderr);
  // Installs it (echoing to stderr) unless the game's logger is already the default.
  static void ensure_installed();
  std::vector<LogLine> lines() const;  // the lines kept, oldest first
  uint64_t mark() const;
  std::vector<LogLine> lines_since(uint64_t mark) const;   // those kept of them
  std::vector<LogLine> errors_since(uint64_t mark) const;  // error lines and worse
  bool contains(std::string_view text) const;              // among the lines kept
  void clear();
  void add(LogLine l);
  // Called for each line as it arrives (the runner's transcript); main thread only.
  void set_listener(std::function<void(const LogLine&)> fn);

 private:
  mutable std::mutex mu_;
  std::deque<LogLine> lines_;
  std::deque<std::pair<uint64_t, LogLine>> errors_;
  uint64_t next_ = 0;  // the number of the next line
  std::function<void(const LogLine&)> listener_;
};

// The game's debug messages: fixed texts with no effect on play.
void debug_log(std::string_view text);
void warn_log(std::string_view text);
void error_log(std::string_view text);

}  // namespace prairie
