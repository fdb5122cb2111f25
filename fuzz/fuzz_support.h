#pragma once
// Shared by the fuzz targets: a private copy of the game's content to load fuzzed files
// next to, and the rule for what counts as a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace prairie::fuzz {

// A copy of content/ in a fresh temporary folder, made once per process.
inline const std::string& content_copy() {
  static const std::string root = [] {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("prairie-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(PRAIRIE_CONTENT_DIR, dir, fs::copy_options::recursive);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("prairie-fuzz-" + std::to_string(::getpid())),
                     ec);
    });
    return dir.string();
  }();
  return root;
}

inline void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// An error that escapes as anything but the reader's own error type is a finding: bad input
// must be reported as such, naming where it is.
[[noreturn]] inline void unexpected(const std::exception& e) {
  std::fprintf(stderr, "unexpected exception: %s\n", e.what());
  std::abort();
}

}  // namespace prairie::fuzz
