// Writing the game's own files where something else may stand in their place: a link is
// replaced (never written through), a FIFO never waited on, a directory reported.
#include "platform/base/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace prairie {
namespace {

namespace fs = std::filesystem;

// Opening follows links and a missing file reads as empty, so the tests check the kind of an entry
// separately.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileWrite : public ::testing::Test {
 protected:
  // Lays out one entry of each kind the writer may meet: a plain file, a link to a file, a link to
  // nothing, a FIFO and a directory. "target" holds known text so that a write through the link
  // would show.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("prairie-filewrite-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dir");
    std::ofstream(dir_ / "plain") << "old";
    std::ofstream(dir_ / "target") << "untouched";
    fs::create_symlink(dir_ / "target", dir_ / "link");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const char* name) const { return (dir_ / name).string(); }
  // Nothing but what the test made, and no temporary file left behind.
  void expect_no_temporaries() const {
    for (auto& f : fs::directory_iterator(dir_))
      EXPECT_EQ(f.path().filename().string().find(".tmp-"), std::string::npos) << f.path();
  }
  fs::path dir_;
};

TEST_F(FileWrite, ReplacesWhatStandsAtThePathWithoutFollowingOrWaiting) {
  struct Case {
    const char* name;
    bool ok;
    const char* error;
  };
  for (const Case& c : {Case{"new", true, ""}, Case{"plain", true, ""}, Case{"link", true, ""},
                        Case{"dangling", true, ""}, Case{"fifo", true, ""},
                        Case{"dir", false, "it is a directory"}}) {
    SCOPED_TRACE(c.name);
    // The first pass meets the entry as it was set up. Where that write succeeds, the second pass
    // replaces the regular file it left.
    for (bool durable : {true, false}) {
      std::string error;
      EXPECT_EQ(write_file_atomically(at(c.name), "new bytes", &error, {durable}), c.ok);
      // An empty expected text is found in any string, so this line only tests the message of the
      // directory case.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      if (c.ok) {
        // The status is taken without following links; a plain status would report a regular file
        // for a link that was still in place.
        EXPECT_EQ(fs::symlink_status(at(c.name)).type(), fs::file_type::regular);
        EXPECT_EQ(contents(at(c.name)), "new bytes");
      }
    }
  }
  EXPECT_TRUE(fs::is_directory(at("dir")));
  EXPECT_EQ(contents(at("target")), "untouched");
  // Had the dangling link been followed, the write would have created this file.
  EXPECT_FALSE(fs::exists(at("nowhere")));
  expect_no_temporaries();
}

// Unlike the replacing write, appending refuses links, FIFOs and directories, and leaves them as
// they are.
TEST_F(FileWrite, AppendOpensOnlyAFileOfItsOwn) {
  struct Case {
    const char* name;
    const char* error;  // "" when it opens
  };
  for (const Case& c :
       {Case{"new", ""}, Case{"plain", ""}, Case{"link", "is a link"},
        Case{"dangling", "is a link"}, Case{"fifo", "is a FIFO"}, Case{"dir", "is a directory"}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    int fd = open_for_append(at(c.name), &error);
    // An empty expected error marks the names that must open.
    if (*c.error) {
      EXPECT_EQ(fd, -1);
      EXPECT_NE(error.find(at(c.name) + " " + c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(write_all(fd, "+line\n"));
    // Writes block as usual once open: the descriptor is no longer non-blocking.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
  }
  EXPECT_EQ(contents(at("new")), "+line\n");
  // The old bytes stay in front, which shows that opening does not truncate the file.
  EXPECT_EQ(contents(at("plain")), "old+line\n");
  EXPECT_EQ(contents(at("target")), "untouched");
  EXPECT_FALSE(fs::exists(at("nowhere")));
}

TEST(FileWriteTemporaries, OnlyThoseOfWritersNoLongerRunningAreStale) {
  // No file is created here: the verdict rests on the name and on whether the process in it is
  // running.
  const std::string target = "/cache/navmesh-1.bin";
  const std::string self = std::to_string(::getpid());
  // The child exists only to supply a process id known to have ended. It leaves through _exit so
  // that it runs none of the test program's exit handlers.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // reaped: no such process any more
  const std::string gone = std::to_string(child);
  struct Case {
    std::string name;
    bool stale;
  };
  // A temporary's name is the target, ".tmp-", a process id, a dash and a number. Suffixes that
  // lack one of these parts are not stale, and neither is a dead writer's file for another target.
  for (const Case& c :
       {Case{target + ".tmp-" + gone + "-0", true}, Case{target + ".tmp-" + gone + "-17", true},
        Case{target + ".tmp-" + self + "-0", false},  // this process writes it
        Case{target + ".tmp-1-0", false},             // a process that runs
        Case{target, false}, Case{target + ".tmp-", false}, Case{target + ".tmp--3", false},
        Case{target + ".tmp-x1-0", false},
        Case{"/cache/navmesh-2.bin.tmp-" + gone + "-0", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_stale_temporary(c.name, target), c.stale);
  }
}

}  // namespace
}  // namespace prairie
