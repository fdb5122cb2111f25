// prairie: the game. Opens the window, or runs headless for automated play.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "app/options.h"
#include "platform/automation/automation.h"
#include "platform/core/engine.h"

using namespace prairie;

namespace {

// Counts the error lines of a run, which then exits 1, and prints them when the log is not
// echoed, so a scene that fails to load says so without --verbose.
class ErrorTally : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit ErrorTally(bool echo) : echo_(echo) {}
  size_t count() const { return count_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& m) override {
    if (m.level < spdlog::level::err) return;
    ++count_;
    if (echo_)
      std::cerr << "prairie: error: " << std::string_view(m.payload.data(), m.payload.size())
                << "\n";
  }
  void flush_() override {}

 private:
  bool echo_;
  size_t count_ = 0;
};

int cannot_start(const std::exception& e) {
  std::cerr << "prairie: cannot start: " << e.what() << "\n";
  return 1;
}

int run_headless(const AppOptions& o) {
  EngineOptions eo;
  eo.content_dir = o.content_dir;
  eo.data_dir = o.data_dir;
  eo.seed = o.seed;
  eo.headless = true;
  std::unique_ptr<Engine> engine;
  try {
    engine = std::make_unique<Engine>(eo);
    for (auto& kv : o.settings) engine->settings().set_from_flag(kv);
  } catch (const std::exception& e) {
    return cannot_start(e);
  }
  ScriptRunner::Options so;
  so.dt = o.dt;
  so.verbose = o.verbose;
  so.out = &std::cout;
  ScriptRunner runner(*engine, so);
  int rc = 0;
  if (!o.script.empty()) {
    rc = runner.run(o.script_text, o.script == "-" ? "<stdin>" : o.script);
    if (rc != 0) {
      std::cerr << runner.error_message() << "\n";
      return rc;
    }
    std::cout << "script passed: " << (o.script == "-" ? "<stdin>" : o.script) << "\n";
  } else {
    try {
      runner.ensure_booted();  // the first scene: bad content stops the start here
    } catch (const std::exception& e) {
      return cannot_start(e);
    }
  }
  if (o.seconds > 0) {
    runner.advance(o.seconds);
  } else if (o.seconds < 0 && o.script.empty()) {
    // No script and no time limit: play in real time until the game quits.
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (!engine->device().quit_requested()) {
      engine->step(o.dt);
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(o.dt));
      std::this_thread::sleep_until(next);
    }
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  AppOptions o;
  try {
    o = parse_app_options(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "prairie: " << e.what() << "\nTry 'prairie --help'.\n";
    return 2;
  }
  if (o.help) {
    std::cout << app_usage();
    return 0;
  }
  if (o.version) {
    std::cout << "prairie " << PRAIRIE_VERSION << "\n";
    return 0;
  }
  if (o.list_types) {
    print_types(std::cout);
    return 0;
  }
  // A script command registered twice (or without its usage) is a fault of the program itself.
  if (const auto& problems = ScriptCommands::global().problems(); !problems.empty()) {
    for (const std::string& p : problems) std::cerr << "prairie: " << p << "\n";
    return 1;
  }
  if (o.script_help) {
    std::cout << ScriptCommands::global().help_text();
    return 0;
  }
  if (!o.script.empty()) {
    try {
      o.script_text = read_script_source(o.script);
    } catch (const std::exception& e) {
      std::cerr << "prairie: --script: " << e.what() << "\nTry 'prairie --help'.\n";
      return 2;
    }
  }
  bool echo = o.verbose || !o.headless;
  LogCapture::install(echo);
  auto tally = std::make_shared<ErrorTally>(!echo);
  spdlog::default_logger()->sinks().push_back(tally);
  int rc = kNoWindow;
  // Without a display the window has said so, naming --headless; play on without it.
  if (!o.headless) rc = run_window(o);
  if (rc == kNoWindow) rc = run_headless(o);
  if (rc == 0 && tally->count() > 0) {
    std::cerr << "prairie: the game logged " << tally->count()
              << (tally->count() == 1 ? " error\n" : " errors\n");
    rc = 1;
  }
  return rc;
}
