/*
 * Turns the command line into an AppOptions and works out where saved progress and game content
 * live by default. The parser first fills in both directories from the environment and the file
 * system, then walks the arguments once from left to right, letting flags overwrite those
 * defaults. Bad input leaves as an exception, so a caller never receives half-filled options. The
 * usage text is a separate literal that must be kept in step with the parser by hand.
 */
#include "app/options.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/base/parse_number.h"

namespace prairie {

// A variable that is set but empty counts as unset, so the result never becomes a path at the file
// system root such as "/prairie". With neither variable usable the path is relative, and so
// depends on the working directory.
std::string default_data_dir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/prairie";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/prairie";
  return "prairie-data";
}

std::string default_content_dir() {
  if (const char* c = std::getenv("PRAIRIE_CONTENT"); c && *c) return c;
  // Next to the executable when installed, else the source tree it was built from.
  std::error_code ec;
  // The error_code overload keeps a failed link read from throwing; the search then falls through
  // to the compiled-in path.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / "content";
    if (std::filesystem::exists(beside / "build.json")) return beside.string();
    // For an executable at /opt/p/bin/prairie this looks in /opt/p/share/prairie/content. A folder
    // counts only if it holds build.json.
    auto share = exe.parent_path().parent_path() / "share" / "prairie" / "content";
    if (std::filesystem::exists(share / "build.json")) return share.string();
  }
  return PRAIRIE_CONTENT_DIR;
}

std::string app_usage() {
  return R"(Usage: prairie [OPTIONS]

Plays Prairie in a window, or headless for automated play.

  --headless           run without a window
  --data-dir DIR       where the saved progress lives (default $XDG_DATA_HOME/prairie,
                       or ~/.local/share/prairie)
  --content DIR        the game's content folder (default: the installed content)
  --seed N             seed of the game's random source (default 1)
  --dt S               length of one frame in seconds when headless (default 1/60)
  --script FILE|-      play an automation script (- reads it from standard input)
  --script-help        list every script command and what it does
  --seconds S          run S seconds of game frames (after the script, if any; 0: none)
  --set KEY=VALUE      override a setting (links, ad network, ...)
  --verbose            print log lines (and, with a script, put them in the transcript)
  --resolution WxH     window size (default 1280x720)
  --fullscreen         fullscreen window
  --windowed           windowed
  --screenshot-after S FILE
                       write a PNG of the window after S seconds of play, then exit
  --help               this text
  --version            the version
  --list-types         every type content can name, with its fields and operations

Exit status: 0 when the run (and every expectation of its script) held, 1 when an
expectation failed, the game logged an error or could not start (bad content, saved
progress it cannot open, another copy on the same data directory), 2 for bad flags or a
malformed script.
)";
}

// When a flag is repeated the last one wins, except --set, which accumulates in order. Flags such
// as --help do not stop the walk, so a bad flag after them still throws.
AppOptions parse_app_options(int argc, char** argv) {
  AppOptions o;
  o.data_dir = default_data_dir();
  o.content_dir = default_content_dir();
  // Takes the loop's index by reference and moves it on, so the loop does not read the value as a
  // flag. The next argument is taken whatever it looks like: "--script --verbose" names a script
  // called "--verbose".
  auto value = [&](int& i, std::string_view flag) -> std::string {
    if (i + 1 >= argc) throw std::runtime_error(std::string(flag) + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--headless")
      o.headless = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--list-types")
      o.list_types = true;
    else if (a == "--verbose" || a == "-v")
      o.verbose = true;
    else if (a == "--data-dir") {
      o.data_dir = value(i, a);
      if (o.data_dir.empty()) throw std::runtime_error("--data-dir needs a directory, got ''");
    } else if (a == "--content")
      o.content_dir = value(i, a);
    else if (a == "--script")
      o.script = value(i, a);
    else if (a == "--script-help")
      o.script_help = true;
    else if (a == "--set") {
      std::string kv = value(i, a);
      // The find test comes first, so front() is reached only for a non-empty string. "KEY="
      // passes with an empty value; "=x" does not.
      if (kv.find('=') == std::string::npos || kv.front() == '=')
        throw std::runtime_error("--set expects KEY=VALUE, got '" + kv + "'");
      o.settings.push_back(std::move(kv));
    } else if (a == "--seed") {
      o.seed = parse_integer<uint64_t>(value(i, a), a);
    } else if (a == "--dt") {
      // The lower bound also keeps dt above zero for the division after the loop.
      o.dt = static_cast<float>(parse_number(value(i, a), a, kMinDt, 1));
    } else if (a == "--seconds") {
      o.seconds = parse_number(value(i, a), a, 0, ScriptRunner::kMaxSeconds);
    } else if (a == "--resolution") {
      std::string v = value(i, a);
      auto x = v.find('x');
      if (x == std::string::npos)
        throw std::runtime_error("--resolution expects WxH, got '" + v + "'");
      // "1280x720" splits at index 4 into "1280" and "720".
      o.width = parse_integer<int>(v.substr(0, x), "--resolution width", 320, 16384);
      o.height = parse_integer<int>(v.substr(x + 1), "--resolution height", 200, 16384);
      o.resolution_given = true;
    } else if (a == "--fullscreen")
      o.fullscreen = 1;
    else if (a == "--windowed")
      o.fullscreen = 0;
    else if (a == "--screenshot-after") {
      // Two values are consumed in this order, seconds and then file; each call moves the index on
      // by one.
      o.screenshot_after = parse_number(value(i, a), a, 0, ScriptRunner::kMaxSeconds);
      o.screenshot_file = value(i, a);
    } else {
      throw std::runtime_error("unknown flag '" + std::string(a) + "'");
    }
  }
  // Checked after the loop because --seconds and --dt may come in either order. With 0.9 seconds
  // and a dt of 0.25, 3.6 rounds up to 4 frames. The default of -1 seconds gives a negative count,
  // which passes.
  double frames = std::ceil(o.seconds / o.dt);
  if (frames > static_cast<double>(ScriptRunner::kMaxFrames))
    throw std::runtime_error(fmt::format(
        "--seconds {} of {} s frames is {:.0f} frames, more than {} (give a longer --dt)",
        o.seconds, o.dt, frames, ScriptRunner::kMaxFrames));
  return o;
}

}  // namespace prairie
