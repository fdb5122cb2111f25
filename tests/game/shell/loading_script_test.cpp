// The boot scene against the real content: first launch, later launch, the continue button
// pressed twice, and a damaged save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/common/progress_keys.h"
#include "game/shell/loading_script.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// Runs the boot scene on an engine whose data directory is named by process id and test, so that
// runs do not share a save. launch() replaces the engine but keeps the directory, which makes a
// second call act as a restart on the same progress. The tests step frames with play(), count
// scene loads in loads, and inspect the store, the log and the files left in the directory.
class Boot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("prairie-boot-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run that had the same process id would otherwise pass its
    // save on to this test.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The engine works in this directory, so it is destroyed before the directory is removed.
    e.reset();
    fs::remove_all(dir);
  }
  void launch() {
    // The old engine must be gone before the new one opens the same directory. Assigning over it
    // would build the new one while the old still lived.
    e.reset();
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    o.data_dir = dir.string();
    e = std::make_unique<Engine>(o);
    loads = 0;
    e->on_scene_loaded([this](Scene&) { ++loads; });
    e->load_scene_now(0);
    // Loading the boot scene may itself run the callback, so the count restarts here and covers
    // only later loads.
    loads = 0;
  }
  void play(double s) {
    // Adding 0.5 rounds to the nearest whole frame: 0.1 s gives 6 frames and 1 s gives 60.
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) e->step(1.0f / 60);
  }
  fs::path dir;
  std::unique_ptr<Engine> e;
  int loads = 0;
};

TEST_F(Boot, ContinuePressedTwiceLoadsTheMenuOnce) {
  launch();
  play(0.1);
  auto* boot = e->find_first<LoadingScript>(true);
  ASSERT_TRUE(boot);
  e->run_as_input([&] { boot->continuebtn(); });
  // The second press comes a second after the first, and the five seconds after it leave time for
  // a second load to show up in the count.
  play(1);
  e->run_as_input([&] { boot->continuebtn(); });
  play(5);
  EXPECT_EQ(loads, 1) << "the first load unloads the boot scene and drops the second";
  EXPECT_EQ(e->active_scene()->build_index(), 1);
}

TEST_F(Boot, FirstRunDefaultsAreWrittenInOrder) {
  launch();
  std::vector<std::string> written;
  // The hook is set after the scene has loaded but before its first frame, so the list holds the
  // writes made while stepping.
  e->store().on_change = [&](std::string_view, std::string_view key, std::string_view) {
    written.emplace_back(key);
  };
  play(0.1);
  // The whole sequence is compared, so a missing, extra, repeated or reordered write fails the
  // test.
  std::vector<std::string> want = {"Onetimeprivacy",
                                   "Mode1",
                                   "CompletedLevelIndex",
                                   "Setprofile",
                                   "Hat",
                                   "waistcoat",
                                   "waistcoatmehroon",
                                   "waistcoatblue",
                                   "jeans",
                                   "jeansmehroon",
                                   "jeansblue",
                                   "gun",
                                   "shoes",
                                   "blueshoes",
                                   "blackhat",
                                   "FirstRun",
                                   "switchscene",
                                   "LevelRestart"};
  EXPECT_EQ(written, want);
  // The callback refers to a local vector, while the engine lives on until TearDown. It is removed
  // before the vector goes out of scope.
  e->store().on_change = nullptr;
  play(10);
  EXPECT_EQ(loads, 0) << "a first launch waits on the privacy panel";
}

TEST_F(Boot, DamagedSaveIsMovedAsideAndTheGameStartsFresh) {
  // The file has to exist before launch() opens the directory. The temporary stream closes at the
  // end of this statement, which puts the text on disk.
  std::ofstream(dir / "progress.db") << "this is not a database, it is a ruined save file";
  // The mark limits the search below to lines logged by this launch.
  uint64_t before = LogCapture::get().mark();
  launch();
  play(0.1);
  EXPECT_EQ(e->store().get_int(keys::Onetimeprivacy), 1) << "a fresh store means a first launch";
  bool moved = false;
  for (auto& f : fs::directory_iterator(dir))
    moved |= f.path().filename().string().find("damaged") != std::string::npos;
  EXPECT_TRUE(moved);
  bool said = false;
  auto lines = LogCapture::get().lines_since(before);
  for (size_t i = 0; i < lines.size(); ++i)
    said |= lines[i].text.find("damaged") != std::string::npos;
  EXPECT_TRUE(said);
}

// A store that reads as a first launch but holds the player's progress (a lost first-launch mark)
// keeps a copy of that progress before the first-run defaults are written over it; a fresh store
// needs none.
TEST_F(Boot, FirstRunDefaultsNeverOverwriteProgressWithoutACopy) {
  // The directory is listed afresh on each call, so the same helper serves before and after the
  // second launch.
  auto copies = [&] {
    std::vector<fs::path> out;
    for (auto& f : fs::directory_iterator(dir))
      if (f.path().filename().string().find("before-first-run") != std::string::npos)
        out.push_back(f.path());
    return out;
  };
  launch();
  play(0.1);
  EXPECT_TRUE(copies().empty()) << "a fresh store holds nothing worth a copy";

  e->store().set_int(keys::Coins, 4850);
  e->store().set_int(keys::jeans, 1);
  // Removing this one key makes the next launch read as a first one while the coins and the jeans
  // are still stored.
  e->store().delete_key(keys::Onetimeprivacy);
  const uint64_t mark = LogCapture::get().mark();
  launch();
  play(0.1);
  EXPECT_EQ(e->store().get_int(keys::jeans), 0) << "the defaults were written";
  // The engine is destroyed before the kept file is looked up and copied, so it is no longer
  // working in the directory.
  e.reset();
  std::vector<fs::path> kept = copies();
  ASSERT_EQ(kept.size(), 1u);
  fs::path copy_dir = dir / "copy";
  fs::create_directories(copy_dir);
  // The store is opened by directory, so the kept file goes into a directory of its own under the
  // name progress.db.
  fs::copy_file(kept[0], copy_dir / "progress.db");
  {
    ProgressStore copy;
    copy.open(copy_dir.string());
    // The copy must hold the values from before the defaults: jeans is 1 here, although the live
    // store already read 0.
    EXPECT_EQ(copy.get_int(keys::Coins), 4850);
    EXPECT_EQ(copy.get_int(keys::jeans), 1);
  }
  bool said = false;
  for (const LogLine& l : LogCapture::get().lines_since(mark))
    said |= l.text.find("a copy was kept as " + kept[0].string()) != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace prairie
