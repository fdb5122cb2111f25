// Files a player or content author may have replaced with something else (a directory, a
// FIFO, a link to a device, a huge file) and JSON nested past what any walk of it can take.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/base/file_read.h"
#include "platform/base/json_read.h"
#include "platform/base/settings.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder with one ordinary file and several things that are not, all reached
// by name through at(). Tests may add files of their own, since TearDown removes the whole folder.
class OddFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("prairie-oddfiles-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Exactly five bytes, which the caps of 5 and 4 below depend on.
    std::ofstream(dir_ / "plain") << "12345";
    fs::create_directory(dir_ / "dir");
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing here
    // does, so a reader that opened it without looking first would hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A source with no end: reading until the file is finished would never return.
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink(dir_ / "plain", dir_ / "link");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(OddFiles, OnlyRegularFilesWithinTheCapAreRead) {
  struct Case {
    const char* name;
    size_t cap;
    FileRead::Status status;
    const char* reason;
  };
  // The cap is the largest size still allowed, so five bytes pass with a cap of 5 and are refused
  // with 4. Links are followed and judged by what they lead to: the one to plain is read, the one
  // to a device is not.
  for (const Case& c : {Case{"plain", 100, FileRead::kOk, ""}, Case{"link", 100, FileRead::kOk, ""},
                        Case{"plain", 5, FileRead::kOk, ""},
                        Case{"plain", 4, FileRead::kRefused, "larger than 4 bytes"},
                        Case{"missing", 100, FileRead::kMissing, "no such file"},
                        Case{"dir", 100, FileRead::kRefused, "is a directory"},
                        Case{"fifo", 100, FileRead::kRefused, "is not a regular file"},
                        Case{"zero", 100, FileRead::kRefused, "is not a regular file"}}) {
    SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
    FileRead r = read_regular_file(at(c.name), c.cap);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.reason, c.reason);
    // Nothing is handed back unless the read succeeded, so a caller never gets part of a file.
    EXPECT_EQ(r.bytes, c.status == FileRead::kOk ? "12345" : "");
  }
}

TEST(JsonText, NestingPastTheLimitIsNamedByItsPath) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Nesting of exactly the limit must still parse; the limit is the deepest level allowed, not the
  // first one refused.
  EXPECT_NO_THROW(parse_json_text(nested(kMaxJsonDepth)));
  try {
    // The path is a JSON pointer, in which ~ is written ~0 and / is written ~1, so the key "b~/"
    // becomes b~0~1. The 1 before it is the second element of the array, and the zeros after it
    // are the first elements of the nested arrays.
    parse_json_text(R"({"a": [1, {"b~/": )" + nested(100000) + "}]}");
    FAIL() << "parsed";
  } catch (const JsonTextError& e) {
    EXPECT_EQ(e.pointer().rfind("/a/1/b~0~1/0/0/", 0), 0u) << e.pointer();
    EXPECT_EQ(std::string(e.what()), "nested deeper than 256 levels");
  }
  try {
    // The stray bracket is on the third line after two spaces, the three characters of "b", a
    // colon and a space, which puts it in column 8. A syntax error is given by line and column and
    // leaves the pointer empty.
    parse_json_text("{\n  \"a\": 1,\n  \"b\": ]\n}");
    FAIL() << "parsed";
  } catch (const JsonTextError& e) {
    EXPECT_EQ(e.pointer(), "");
    EXPECT_NE(std::string(e.what()).find("not valid JSON at line 3, column 8"), std::string::npos)
        << e.what();
  }
  // Comments are allowed, as in every file the game reads.
  EXPECT_EQ(parse_json_text("// note\n{\"a\": 1}")["a"], 1);
}

TEST_F(OddFiles, SettingsFilesThatCannotBeReadAreReportedNotWaitedOn) {
  // Correct JSON, only nested too deeply, so the error has to come from the depth limit and name
  // the file with the path inside it.
  std::ofstream(dir_ / "deep.json")
      << "{\"k\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
  struct Case {
    const char* name;
    const char* expect;
  };
  for (const Case& c :
       {Case{"dir", "cannot read the settings: is a directory"},
        Case{"fifo", "cannot read the settings: is not a regular file"},
        Case{"zero", "is not a regular file"}, Case{"deep.json", "deep.json at /k/0/0/"}}) {
    SCOPED_TRACE(c.name);
    Settings s;
    try {
      s.merge_file(at(c.name));
      FAIL() << "merged";
    } catch (const std::runtime_error& e) {
      // The message must name the file as well as the reason, so that someone with several
      // settings files knows which one to look at.
      EXPECT_NE(std::string(e.what()).find(at(c.name)), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
  Settings s;
  // A settings file that doesn't exist is no error, unlike one that is there but can't be read.
  EXPECT_NO_THROW(s.merge_file(at("missing")));
}

}  // namespace
}  // namespace prairie
