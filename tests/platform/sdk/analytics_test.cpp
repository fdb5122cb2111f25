// Analytics events: one JSON line each in the data directory, memory only without one, and
// dropped while the services' dependencies are unavailable.
#include "platform/sdk/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/automation/automation.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// The engine lives in an inner block so that it is gone before the file is read back. The test
// then sees what is on disk once the run has ended.
TEST(Analytics, EventsGoToTheDataDirectoryOneJsonObjectALine) {
  // The process id keeps runs that share the temp directory apart. Removing the directory first
  // drops what an earlier process with the same id may have left.
  fs::path dir = fs::temp_directory_path() / ("prairie-analytics-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    EngineOptions o;
    o.content_dir = "";
    o.data_dir = dir.string();
    Engine e(o);
    Analytics& a = *e.system<Analytics>();
    a.log_event("Level_1_completed");
    a.log_event("Level_1_completed");
    // This name needs escaping. Written raw, its line break would split the record, and getline
    // would hand half an object to the parser, which throws.
    a.log_event("odd \"name\"\nwith a break");
    EXPECT_EQ(a.count("Level_1_completed"), 2);
  }
  std::ifstream in(dir / "analytics.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["name"], "Level_1_completed");
  EXPECT_EQ(lines[2]["name"], "odd \"name\"\nwith a break");
  std::string time = lines[0]["time"];
  // Ten characters of date, the T, twelve of time down to the millisecond and the Z make 24.
  EXPECT_EQ(time.size(), 24u) << time;  // 2026-01-02T03:04:05.678Z
  EXPECT_EQ(time.back(), 'Z');
  fs::remove_all(dir);
}

TEST(Analytics, AFifoOrALinkInPlaceOfTheFileIsNeitherWaitedOnNorWrittenThrough) {
  fs::path dir =
      fs::temp_directory_path() / ("prairie-analytics-odd-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the text is on disk before any
  // link points at it.
  std::ofstream(dir / "elsewhere") << "keep\n";
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link");
    // Clears the way for the second round. Removing a link takes away the link itself and leaves
    // its target.
    fs::remove(dir / "analytics.jsonl");
    if (fifo)
      ASSERT_EQ(::mkfifo((dir / "analytics.jsonl").c_str(), 0600), 0);
    else
      fs::create_symlink(dir / "elsewhere", dir / "analytics.jsonl");
    EngineOptions o;
    o.content_dir = "";
    o.data_dir = dir.string();
    Engine e(o);
    Analytics& a = *e.system<Analytics>();
    a.log_event("Level_1_completed");  // returns: a FIFO would have held it here for good
    EXPECT_EQ(a.count("Level_1_completed"), 1) << "the event still counts in this run";
  }
  // The link round logged an event too, so a write that followed the link would show here as extra
  // text.
  std::ifstream in(dir / "elsewhere");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "keep\n");
  fs::remove_all(dir);
}

TEST(Analytics, WithoutADataDirectoryEventsStayInMemory) {
  EngineOptions o;
  o.content_dir = "";
  Engine e(o);
  Analytics& a = *e.system<Analytics>();
  a.log_event("Level_2_completed");
  EXPECT_EQ(a.count("Level_2_completed"), 1);
  EXPECT_TRUE(a.file_path().empty());
}

TEST(Analytics, EventsFailInsideTheServiceWhileItsDependenciesAreUnavailable) {
  EngineOptions o;
  o.content_dir = "";
  Engine e(o);
  e.settings().set("services_dependency_status", "UnavailableUpdateRequired");
  Analytics& a = *e.system<Analytics>();
  a.log_event("before the check");
  // Starts at a value other than the expected one, so a callback that never comes fails the test.
  DependencyStatus got = DependencyStatus::kAvailable;
  a.check_and_fix_dependencies([&](DependencyStatus s) { got = s; });
  e.step(0.02f);
  EXPECT_EQ(got, DependencyStatus::kUnavailableUpdateRequired);
  a.log_event("after the check");
  EXPECT_EQ(a.count("before the check"), 1);
  // The setting was in place before both events, yet the first one counted: it is the finished
  // check that makes later events drop out.
  EXPECT_EQ(a.count("after the check"), 0);
}

TEST(Analytics, TheScriptCountsEventsOfThisRun) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e(o);
  e.system<Analytics>()->log_event("Level_5_completed");
  ScriptRunner r(e, {});
  // A run gives 0 when its expectations hold and 1 when one fails. One logged event satisfies both
  // the bare form and the count 1, but not the count 2 below.
  EXPECT_EQ(r.run("expect event Level_5_completed\nexpect event Level_5_completed 1\nexpect event "
                  "Level_6_completed 0\n",
                  "t"),
            0)
      << r.error_message();
  EXPECT_EQ(r.run("expect event Level_5_completed 2\n", "t"), 1);
  EXPECT_EQ(r.run("expect event Level_6_completed\n", "t"), 1);
}

}  // namespace
}  // namespace prairie
