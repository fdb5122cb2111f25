/*
 * Sends the game's log lines through spdlog and keeps the recent ones in memory. Once install()
 * has run, spdlog's default logger hands each line to CaptureSink, which stamps it with a time and
 * passes it to the one LogCapture. That object's mutex guards both deques, the line counter and
 * the listener, as lines may arrive from several threads.
 */
#include "log.h"

#include <algorithm>
#include <chrono>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace prairie {

// CaptureSink casts spdlog's level straight to LogLevel, so the numbers have to agree.
static_assert(static_cast<int>(LogLevel::kTrace) == spdlog::level::trace &&
              static_cast<int>(LogLevel::kDebug) == spdlog::level::debug &&
              static_cast<int>(LogLevel::kInfo) == spdlog::level::info &&
              static_cast<int>(LogLevel::kWarn) == spdlog::level::warn &&
              static_cast<int>(LogLevel::kError) == spdlog::level::err &&
              static_cast<int>(LogLevel::kCritical) == spdlog::level::critical &&
              static_cast<int>(LogLevel::kOff) == spdlog::level::off);

namespace {

double now_s() {
  using namespace std::chrono;
  // Set on the first call, so the first captured line is stamped at about 0 seconds.
  static const auto t0 = steady_clock::now();
  return duration<double>(steady_clock::now() - t0).count();
}

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  // base_sink holds its own mutex during this call, so a listener reached from here must not log
  // through the same logger: it would wait on itself.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    LogCapture::get().add({now_s(), static_cast<LogLevel>(msg.level),
                           std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

}  // namespace

LogCapture& LogCapture::get() {
  static LogCapture c;
  return c;
}

void LogCapture::install(bool echo_to_stderr) {
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<CaptureSink>()};
  if (echo_to_stderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  auto logger = std::make_shared<spdlog::logger>("prairie", sinks.begin(), sinks.end());
  // Trace lines stop here and reach neither sink. The pattern shapes the stderr output alone,
  // since the capture stores the bare message.
  logger->set_level(spdlog::level::debug);
  logger->set_pattern("[%l] %v");
  spdlog::set_default_logger(logger);
}

void LogCapture::ensure_installed() {
  auto current = spdlog::default_logger();
  if (!current || current->name() != "prairie") install(true);
}

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard l(mu_);
  return {lines_.begin(), lines_.end()};
}

uint64_t LogCapture::mark() const {
  std::lock_guard l(mu_);
  return next_;
}

std::vector<LogLine> LogCapture::lines_since(uint64_t mark) const {
  std::lock_guard l(mu_);
  // The kept lines are numbered without gaps up to next_ - 1. With next_ at 10050 and 10000 lines
  // kept, the first is 50: mark 60 skips 10 lines, and mark 20 skips none.
  uint64_t first_kept = next_ - lines_.size();
  size_t skip = mark > first_kept
                    ? static_cast<size_t>(std::min<uint64_t>(mark - first_kept, lines_.size()))
                    : 0;
  return {lines_.begin() + static_cast<std::ptrdiff_t>(skip), lines_.end()};
}

std::vector<LogLine> LogCapture::errors_since(uint64_t mark) const {
  std::lock_guard l(mu_);
  std::vector<LogLine> out;
  for (auto& [n, line] : errors_)
    if (n >= mark) out.push_back(line);
  return out;
}

bool LogCapture::contains(std::string_view text) const {
  std::lock_guard l(mu_);
  for (auto& line : lines_)
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

// next_ is left as it is, so marks taken before a clear still work.
void LogCapture::clear() {
  std::lock_guard l(mu_);
  lines_.clear();
  errors_.clear();
}

void LogCapture::add(LogLine line) {
  std::function<void(const LogLine&)> fn;
  {
    std::lock_guard l(mu_);
    if (line.level >= LogLevel::kError) {
      // Stored under the number the line is about to get, so errors_since() can compare it with a
      // mark.
      errors_.emplace_back(next_, line);
      if (errors_.size() > kKeepErrors) errors_.pop_front();
    }
    ++next_;
    lines_.push_back(line);
    if (lines_.size() > kKeep) lines_.pop_front();
    // Copied under the lock but called after it is released, so the listener can use LogCapture's
    // own methods without a deadlock.
    fn = listener_;
  }
  if (fn) fn(line);
}

void LogCapture::set_listener(std::function<void(const LogLine&)> fn) {
  std::lock_guard l(mu_);
  listener_ = std::move(fn);
}

void debug_log(std::string_view text) {
  // Logged at info level. The text goes in as an argument, so braces in it are not read as a
  // format.
  spdlog::info("{}", text);
}
void warn_log(std::string_view text) {
  spdlog::warn("{}", text);
}
void error_log(std::string_view text) {
  spdlog::error("{}", text);
}

}  // namespace prairie
