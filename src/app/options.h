#pragma once
// The executable's flags.
#include <cstdint>
#include <string>
#include <vector>

namespace prairie {

struct AppOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool list_types = false;  // --list-types
  bool verbose = false;
  std::string data_dir;
  std::string content_dir;
  uint64_t seed = 1;
  float dt = 1.0f / 60.0f;
  std::string script;
  bool script_help = false;           // --script-help: print every script command
  std::string script_text;            // the script itself, read by main before the game starts
  double seconds = -1;                // --seconds; -1 when not given (0 is a run of no frames)
  std::vector<std::string> settings;  // --set KEY=VALUE
  // Window (desktop client)
  int width = 1280, height = 720;
  bool resolution_given = false;  // --resolution: this run only, the settings file keeps its own
  int fullscreen = -1;            // -1: from the settings file
  std::string screenshot_file;
  double screenshot_after = -1;
};

// The shortest frame --dt accepts: shorter ones would need millions of frames a second.
inline constexpr double kMinDt = 1e-4;

// Throws std::runtime_error naming the bad flag.
AppOptions parse_app_options(int argc, char** argv);
std::string app_usage();
std::string default_data_dir();
std::string default_content_dir();

// Opens the game window and plays until it closes. Returns kNoWindow when no window can be
// had (no display), after saying so.
inline constexpr int kNoWindow = -100;
int run_window(const AppOptions& o);

}  // namespace prairie
