// Each kind of content error names its file, JSON path and problem; at a later scene load the
// game logs it and stays in the scene it was in. The executable exits 1 on one at start and
// leaves saved progress alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/run_game.h"
#include "platform/core/engine.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

namespace fs = std::filesystem;

// One row of the table: the files to write and what the resulting error must say. An empty `path`
// stands for the document root, which the message prints as "/", and `problem` need only occur
// somewhere in the text.
struct BadContent {
  const char* kind;
  std::map<std::string, std::string> files;  // besides build.json and the good start scene
  std::string file, path, problem;           // what the error must name
};

// The broken scene is scene 1, "Broken"; scene 0 "Start" is sound.
const std::vector<BadContent>& cases() {
  // Built once and never resized, so a row's address stays fixed; `write_content` works out a
  // row's index from that address.
  static const std::vector<BadContent> all = {
      {"unknown type",
       {{"scenes/broken.json", R"({"objects": [{"name": "A", "components": [{"type": "Recorder"},
          {"type": "Recordr"}]}]})"}},
       "scenes/broken.json",
       "/objects/0/components/1/type",
       "unknown type 'Recordr'"},
      {"unknown field",
       {{"scenes/broken.json",
         R"({"objects": [{"components": [{"type": "Recorder", "fields": {"lable": "x"}}]}]})"}},
       "scenes/broken.json",
       "/objects/0/components/0/fields/lable",
       "lable"},
      {"wrong value type",
       {{"scenes/broken.json",
         R"({"objects": [{"components": [{"type": "Recorder", "fields": {"label": 5}}]}]})"}},
       "scenes/broken.json",
       "/objects/0/components/0/fields/label",
       "string"},
      {"wrong shape of an object",
       {{"scenes/broken.json", R"({"objects": [{"name": "A", "position": [1, 2]}]})"}},
       "scenes/broken.json",
       "/objects/0/position",
       ""},
      {"unknown key of an object",
       {{"scenes/broken.json", R"({"objects": [{"name": "A", "children": [{"nmae": "B"}]}]})"}},
       "scenes/broken.json",
       "/objects/0/children/0/nmae",
       "unknown key 'nmae'"},
      {"dangling reference",
       {{"scenes/broken.json",
         R"({"objects": [{"components": [{"type": "Recorder", "fields": {"other": "#nobody"}}]}]})"}},
       "scenes/broken.json",
       "/objects/0/components/0/fields/other",
       "nobody"},
      {"unknown layer",
       {{"scenes/broken.json", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})"}},
       "scenes/broken.json",
       "/objects/0/layer",
       "unknown layer"},
      {"bad template path",
       {{"scenes/broken.json", R"({"objects": [{"template": "templates/gone.json"}]})"}},
       "scenes/broken.json",
       "/objects/0/template",
       "templates/gone.json"},
      {"broken template",
       {{"scenes/broken.json", R"({"objects": [{"template": "templates/bad.json"}]})"},
        {"templates/bad.json", R"({"object": {"components": [{"type": "Nope"}]}})"}},
       "templates/bad.json",
       "/object/components/0/type",
       "unknown type 'Nope'"},
      {"bad asset path in a field",
       {{"scenes/broken.json",
         R"({"objects": [{"components": [{"type": "EventHolder", "fields": {"numbers": "data/gone.json"}}]}]})"}},
       "scenes/broken.json",
       "/objects/0/components/0/fields/numbers",
       "data/gone.json"},
      {"bad event call",
       {{"scenes/broken.json", R"({"objects": [{"id": "x", "components": [{"type": "EventHolder",
          "fields": {"onFire": [{"target": "#x", "call": "Recorder.Nope"}]}}]}]})"}},
       "scenes/broken.json",
       "/objects/0/components/0/fields/onFire/0/call",
       "Nope"},
      {"malformed JSON",
       {{"scenes/broken.json", "{\"objects\": [\n  {\"name\": \"A\",}\n"}},
       "scenes/broken.json",
       "",
       "not valid JSON at line 2"},
      {"missing scene file", {}, "scenes/broken.json", "", "cannot read the file"},
  };
  return all;
}

// Writes a content directory for one case and returns its path; the caller removes it. `c` must be
// a reference to an element of `cases()`, not a copy, because the pointer subtraction below is
// only defined inside that vector.
std::string write_content(const BadContent& c) {
  // The process id keeps parallel test processes apart and the index keeps the cases apart: the
  // third row gets a name ending in "-2".
  fs::path root = fs::temp_directory_path() / ("prairie-bad-content-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(&c - cases().data()));
  // Leftovers of an earlier run with the same process id must go: an old scenes/broken.json would
  // let the "missing scene file" case find a file. Removing a directory that isn't there is no
  // error.
  fs::remove_all(root);
  fs::create_directories(root / "scenes");
  // Each stream here is a temporary, closed at the end of its statement, so the text is on disk
  // before an engine reads it. Scene 1 is listed even when the case supplies no file for it.
  std::ofstream(root / "build.json") << R"({"scenes": [
    {"index": 0, "name": "Start", "file": "scenes/start.json"},
    {"index": 1, "name": "Broken", "file": "scenes/broken.json"}]})";
  std::ofstream(root / "scenes/start.json")
      << R"({"objects": [{"name": "Here", "components": [{"type": "Recorder"}]}]})";
  for (auto& [rel, text] : c.files) {
    // A case may put files outside scenes/, such as templates/bad.json, and opening a stream does
    // not create the directory.
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
  return root.string();
}

// Looks for "file: path: " as one piece, for example "scenes/broken.json: /objects/0/position: ",
// so the right file with a wrong path fails. It is a substring search, so a log line may carry
// other text around it.
void expect_names(const std::string& text, const BadContent& c) {
  std::string where = c.file + ": " + (c.path.empty() ? "/" : c.path) + ": ";
  EXPECT_NE(text.find(where), std::string::npos) << text << "\n  should name " << where;
  EXPECT_NE(text.find(c.problem), std::string::npos) << text;
}

TEST(ContentErrors, EachKindNamesFilePathAndProblemAndALaterLoadStaysInTheScene) {
  for (const BadContent& c : cases()) {
    SCOPED_TRACE(c.kind);
    std::string root = write_content(c);
    EngineOptions o;
    o.content_dir = root;
    Engine e(o);

    // As a first scene: the error reaches the caller (the executable stops the start).
    try {
      // Returning normally is the failure here. An exception of another type passes the catch
      // below and fails the test through gtest.
      e.load_scene_now(1);
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& err) {
      EXPECT_EQ(err.file(), c.file);
      // The accessor gives the raw path, empty for the root; only the printed text turns that into
      // "/".
      EXPECT_EQ(err.json_path(), c.path);
      expect_names(err.what(), c);
    }

    // As a later load: logged, and play goes on in the scene it was in.
    e.load_scene_now(0);
    e.step(0.02f);
    auto* here = e.find("/Here")->get_component<Recorder>();
    // Marked after the direct load and before the request, so the lines read below come from this
    // later load alone.
    uint64_t before = LogCapture::get().mark();
    e.run_as_input([&] { e.load_scene(1); });
    e.step(0.02f);
    EXPECT_EQ(e.active_scene()->name(), "Start");
    EXPECT_EQ(e.find("/Here")->get_component<Recorder>(), here);
    // A failed request must be dropped, not left pending to be tried again on later frames.
    EXPECT_FALSE(e.load_pending());
    auto lines = LogCapture::get().lines_since(before);
    std::string errors;
    // Only errors and above are gathered; a warning that named the file would not satisfy the
    // check.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].level >= LogLevel::kError) errors += lines[i].text + "\n";
    expect_names(errors, c);
    // The hook log is shared, so it is emptied first. The next frame must then record exactly one
    // update and one late update from the surviving Recorder, with no sign of teardown or a fresh
    // start.
    hook_log().clear();
    e.step(0.02f);
    EXPECT_EQ(hook_log(), (std::vector<std::string>{"r:update", "r:late"}));

    // The same for a load in the background.
    auto op = e.load_scene_async(1);
    e.step(0.02f);
    e.step(0.02f);
    EXPECT_EQ(e.active_scene()->name(), "Start");
    // Even after two frames the operation must not report itself done, since the scene was never
    // loaded.
    EXPECT_FALSE(op->is_done());
    fs::remove_all(root);
  }
}

// Reads in binary so that a file put back from this string is the same byte for byte. A file that
// cannot be opened gives an empty string.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The real game on its real content: a misspelt type in the boot scene stops the start with
// status 1; a broken menu reached later is reported on stderr, the game stays in the boot
// scene and the run ends with status 1; the progress of the first launch survives both.
TEST(ContentErrors, TheGameStopsOnBadContentAtStartAndReportsItLaterWithoutLosingProgress) {
  // The test works on a copy, so breaking scenes never touches the real content. All runs share
  // one data directory, which is how the first launch's progress reaches the later ones.
  fs::path work = fs::temp_directory_path() / ("prairie-bad-start-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(PRAIRIE_CONTENT_DIR, work / "content", fs::copy_options::recursive);
  std::string base = "--headless --content " + (work / "content").string() + " --data-dir " +
                     (work / "data").string();
  // Returns the option with a leading space, ready to append to `base`.
  auto script = [&](const std::string& name, const std::string& text) {
    std::ofstream(work / name) << text;
    return " --script " + (work / name).string();
  };
  auto first = script("first.txt",
                      "frames 1\nclick /Canvas/PrivacyPolicyPanel/AcceptButton\n"
                      "click /Canvas/ContinuePanel/ContinueButton\nadvance 3.2\nexpect scene 1\n");
  GameRun r0 = run_game(base + first);
  // Everything after this relies on the progress saved by this launch, so a failure ends the test.
  ASSERT_EQ(r0.status, 0) << r0.err;

  fs::path boot = work / "content/scenes/boot.json";
  std::string good = file_bytes(boot);
  std::string bad = good;
  auto at = bad.find("\"type\": \"Canvas\"");
  ASSERT_NE(at, std::string::npos);
  // The text replaced is 16 characters long, quotes included. Its closing quote keeps the search
  // from hitting a longer type name that merely begins with Canvas.
  bad.replace(at, 16, "\"type\": \"Canvass\"");
  std::ofstream(boot, std::ios::trunc) << bad;
  // Both ways of running are tried, by time and by script, as each must report the error and exit
  // with 1.
  for (std::string how : {std::string(" --seconds 1"), script("one.txt", "frames 1\n")}) {
    SCOPED_TRACE(how);
    GameRun r = run_game(base + how);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("scenes/boot.json: /objects/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/type: unknown type 'Canvass'"), std::string::npos) << r.err;
    // The GNU C++ runtime prints "terminate called" for an uncaught exception, so this word would
    // mean the error was not handled.
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
  }

  // The boot scene has to be sound again, or the run would stop there and never reach the broken
  // menu.
  std::ofstream(boot, std::ios::trunc) << good;
  fs::path menu = work / "content/scenes/menu.json";
  std::string menu_good = file_bytes(menu);
  std::ofstream(menu, std::ios::trunc) << "{\"objects\": [}";
  // 3.5 seconds, like the 4 of the timed run, outlasts the 3 second wait, so the menu load is
  // attempted and scene 0 afterwards means it was refused.
  auto stays = script("stays.txt", "frames 1\nadvance 3.5\nexpect scene 0\n");
  for (std::string how : {std::string(" --seconds 4"), stays}) {
    SCOPED_TRACE(how);
    GameRun r = run_game(base + how);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("scenes/menu.json: /: not valid JSON at line 1"), std::string::npos)
        << r.err;
  }

  // A later launch, as the first one left it: no privacy panel, the menu after 3 s.
  std::ofstream(menu, std::ios::trunc) << menu_good;
  // No clicks this time: the panel is inactive only if the first launch's acceptance is still
  // stored, and 3.2 seconds just passes the wait before the menu.
  auto later = script("later.txt",
                      "frames 1\nexpect inactive /Canvas/PrivacyPolicyPanel\nadvance 3.2\n"
                      "expect scene 1\n");
  GameRun r3 = run_game(base + later);
  EXPECT_EQ(r3.status, 0) << r3.err;
  fs::remove_all(work);
}

}  // namespace
}  // namespace prairie::testing
