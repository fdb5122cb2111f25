// Pictures, sounds and the window's settings file replaced by a directory, a FIFO or a link
// to /dev/zero: each is refused at once (never read without end or waited on) with a reason,
// and the game goes on with its fallback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/window_settings.h"
#include "platform/base/png_codec.h"
#include "platform/core/content.h"
#include "platform/media/audio.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

struct OddKind {
  const char* name;
  const char* reason;
};
constexpr OddKind kOddKinds[] = {{"dir", "is a directory"},
                                 {"fifo", "is not a regular file"},
                                 {"zero", "is not a regular file"}};

// Makes `path` a directory, a FIFO or a link to /dev/zero.
void make_odd(const fs::path& path, const std::string& kind) {
  fs::remove_all(path);
  if (kind == "dir") fs::create_directories(path);
  if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  if (kind == "zero") fs::create_symlink("/dev/zero", path);
}

fs::path fresh_dir(const char* name) {
  fs::path d = fs::temp_directory_path() /
               (std::string("prairie-odd-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(OddMediaFiles, PicturesAreRefusedWithAReason) {
  fs::path dir = fresh_dir("png");
  for (const OddKind& k : kOddKinds) {
    SCOPED_TRACE(k.name);
    make_odd(dir / "p.png", k.name);
    RgbaImage img;
    std::string why;
    EXPECT_FALSE(read_png((dir / "p.png").string(), img, &why));
    EXPECT_EQ(why, k.reason);
  }
  fs::remove_all(dir);
}

TEST(OddMediaFiles, WindowSettingsFallBackToTheDefaults) {
  fs::path dir = fresh_dir("winsettings");
  for (const OddKind& k : kOddKinds) {
    SCOPED_TRACE(k.name);
    make_odd(dir / "settings.json", k.name);
    std::string problem;
    EXPECT_TRUE(load_window_settings((dir / "settings.json").string(), &problem) ==
                WindowSettings{});
    EXPECT_NE(problem.find(k.reason), std::string::npos) << problem;
  }
  fs::remove(dir / "settings.json");
  std::ofstream(dir / "settings.json")
      << R"({"bindings": )" << std::string(100000, '[') << std::string(100000, ']') << "}";
  std::string problem;
  EXPECT_TRUE(load_window_settings((dir / "settings.json").string(), &problem) == WindowSettings{});
  EXPECT_NE(problem.find("at /bindings/0/0/"), std::string::npos) << problem;
  EXPECT_NE(problem.find("nested deeper than 256"), std::string::npos) << problem;
  fs::remove_all(dir);
}

TEST(OddMediaFiles, SoundsReadAsSilentClips) {
  fs::path dir = fresh_dir("wav");
  fs::create_directories(dir / "audio");
  for (const OddKind& k : kOddKinds) {
    SCOPED_TRACE(k.name);
    make_odd(dir / "audio/s.wav", k.name);
    Content c(dir.string());
    AudioClip* clip = nullptr;
    ASSERT_NO_THROW(clip = c.load<AudioClip>("audio/s.wav"));
    EXPECT_EQ(clip->length, 0);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace prairie
