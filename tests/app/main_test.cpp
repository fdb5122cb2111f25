// The executable's start: what stops it, with which status and which words, and what it leaves
// of the saved progress.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/run_game.h"
#include "platform/base/progress_store.h"

namespace prairie::testing {
namespace {

namespace fs = std::filesystem;

class GameStart : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() /
            ("prairie-start-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }
  fs::path data() const { return work_ / "data"; }
  std::string args(const std::string& more = " --seconds 0.5") const {
    return "--headless --content " + std::string(PRAIRIE_CONTENT_DIR) + " --data-dir " +
           data().string() + more;
  }
  static std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path work_;
};

TEST_F(GameStart, AnEmptyDataDirIsABadFlag) {
  GameRun r = run_game("--headless --data-dir \"\" --seconds 0.1");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--data-dir"), std::string::npos) << r.err;
}

TEST_F(GameStart, ASecondCopyOnTheSameDataDirRefusesToStart) {
  ProgressStore first;  // a copy already playing on the folder
  first.open(data().string());
  first.set_int("Coins", 300);
  GameRun r = run_game(args());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("another copy"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(data().string()), std::string::npos) << r.err;
  EXPECT_EQ(run_game(args().replace(args().find(data().string()), data().string().size(),
                                    (work_ / "elsewhere").string()))
                .status,
            0);
  EXPECT_EQ(first.get_int("Coins"), 300);
  first.close();
  EXPECT_EQ(run_game(args()).status, 0);
}

// A full disk: the file size limit of the game's process is 0 bytes, so SQLite's side file
// cannot grow. The store is healthy and must stay where it is.
TEST_F(GameStart, AFullDiskStopsTheStartAndKeepsTheStore) {
  {
    ProgressStore store;
    store.open(data().string());
    store.set_int("Coins", 300);
  }
  std::string before = bytes(data() / "progress.db");
  GameRun r = run_game(args(), "trap \"\" XFSZ; ulimit -f 0;");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find((data() / "progress.db").string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("disk I/O error"), std::string::npos) << r.err;
  EXPECT_EQ(bytes(data() / "progress.db"), before);
  for (auto& e : fs::directory_iterator(data()))
    EXPECT_EQ(e.path().string().find(".damaged-"), std::string::npos) << e.path();
  ProgressStore store;
  EXPECT_FALSE(store.open(data().string()).recovered);
  EXPECT_EQ(store.get_int("Coins"), 300);
}

// Something other than a file where the player's settings go is reported, never waited on.
TEST_F(GameStart, AFifoOrADirectoryForTheSettingsIsReported) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "directory");
    fs::remove_all(data());
    fs::create_directories(data());
    fs::path settings = data() / "settings.json";
    if (fifo)
      ASSERT_EQ(::mkfifo(settings.c_str(), 0644), 0);
    else
      fs::create_directories(settings);
    GameRun r = run_game(args());  // a wait on the FIFO would end in the test's time limit
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(settings.string()), std::string::npos) << r.err;
  }
}

// No seconds of play and no script: the game starts, plays no frame and ends (a hang here is
// ended by the time limit, status 124).
TEST_F(GameStart, ZeroSecondsWithoutAScriptStartsAndEnds) {
  GameRun r = run_game(args(" --seconds 0"), "", "timeout 60");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(data() / "progress.db"));
}

// A later launch whose menu scene is broken: the boot scene loads it after 3 s, the load fails,
// and the run, headless or in a window, says so on stderr and ends with status 1.
TEST_F(GameStart, EveryRunThatLoggedAnErrorExitsOne) {
  fs::copy(PRAIRIE_CONTENT_DIR, work_ / "content", fs::copy_options::recursive);
  std::ofstream(work_ / "content/scenes/menu.json", std::ios::trunc) << "{\"objects\": [}";
  {
    ProgressStore store;  // the privacy panel was accepted on an earlier launch
    store.open(data().string());
    store.set_int("Onetimeprivacy", 1);
  }
  std::string base = "--content " + (work_ / "content").string() + " --data-dir " +
                     data().string() + " --seconds 4";
  struct Way {
    const char* name;
    std::string prefix, wrapper, args;
  };
  std::vector<Way> ways = {{"headless", "", "", "--headless " + base}};
  // The status is the game's own: the display runs it and passes its status on unchanged.
  if (fs::exists("/usr/bin/Xvfb")) {
    ways.push_back({"window",
                    "XDG_CONFIG_HOME=" + (work_ / "config").string() +
                        " LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy"
                        // the display's system libraries keep allocations to the end
                        " LSAN_OPTIONS=suppressions=" PRAIRIE_CONTENT_DIR
                        "/../cmake/window_lsan.supp:print_suppressions=0",
                    "sh " PRAIRIE_CONTENT_DIR "/../cmake/virtual_display.sh",
                    "--windowed " + base});
  }
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    GameRun r = run_game(w.args, w.prefix, w.wrapper);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("scene load of 1 \"Menu\" failed: scenes/menu.json"), std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace prairie::testing
