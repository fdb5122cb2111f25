// Hostile content: nesting past the depth limit, templates that refer back to themselves, a
// template fan-out into millions of objects, numbers that would wrap, and files that are not
// files. Each is an error naming the file and the JSON path, never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/content.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// Repeats `open` and `close` `depth` times around a single `inner`: "[", "0", "]" and 3 give
// "[[[0]]]", and depth 0 gives `inner` alone. The text is built in a loop, so great depths cost
// the test no stack.
std::string nested_text(const std::string& open, const std::string& inner, const std::string& close,
                        int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Scene children `depth` objects deep.
std::string deep_children_scene(int depth) {
  // Depth 1 gives one object with one empty child. Each further level adds two levels of JSON, an
  // object and its "children" array, so the JSON depth limit is met at about half as many objects.
  return "{\"objects\": [" + nested_text("{\"children\": [", "{}", "]}", depth) + "]}";
}

// Templates t0..tN where each holds two instances of the one before: 2^N objects.
std::map<std::string, std::string> template_fan_out(int n) {
  // Each template is one object plus two copies of the one before, so with the holders counted the
  // sizes run 1, 3, 7 and in general 2^(n+1) - 1: 32,767 for t14 and 2,097,151 for t20. The files
  // stay tiny and shallow; only expanding them is costly.
  std::map<std::string, std::string> files{{"templates/t0.json", R"({"object": {}})"}};
  for (int i = 1; i <= n; ++i) {
    std::string prev = "templates/t" + std::to_string(i - 1) + ".json";
    files["templates/t" + std::to_string(i) + ".json"] =
        R"({"object": {"children": [{"template": ")" + prev + R"("}, {"template": ")" + prev +
        R"("}]}})";
  }
  return files;
}

// A chain of templates, each holding the next as its one child.
std::map<std::string, std::string> template_chain(int n) {
  // cN expands to N + 1 objects, each inside the last. The count stays small and each file is
  // shallow, so the chain tries the limit on object levels apart from those on object count and
  // JSON nesting.
  std::map<std::string, std::string> files{{"templates/c0.json", R"({"object": {}})"}};
  for (int i = 1; i <= n; ++i)
    files["templates/c" + std::to_string(i) + ".json"] =
        R"({"object": {"children": [{"template": "templates/c)" + std::to_string(i - 1) +
        R"(.json"}]}})";
  return files;
}

// A content directory that lives as long as the object and starts out valid, with one empty scene.
// A test replaces just the files it wants broken. It can be made only while a test is running,
// because its name comes from the current test.
class LimitsContentDir {
 public:
  LimitsContentDir() {
    // Process id and test name keep tests that run side by side apart. The name of a parameterised
    // test holds a slash, which adds a directory level; create_directories() below makes that
    // level too.
    dir_ = fs::temp_directory_path() /
           ("prairie-limits-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "templates");
    fs::create_directories(dir_ / "data");
    // These defaults let a case leave out whatever it does not test: one with a bad build.json
    // needs no scene, and one with a bad scene needs no build list.
    write("build.json", R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})");
    write("scenes/s.json", R"({"objects": []})");
  }
  // remove_all() deletes a symbolic link itself and does not follow it, so the link to /dev/zero
  // made below is cleaned up like an ordinary file.
  ~LimitsContentDir() { fs::remove_all(dir_); }
  // Replaces any file already there, which is how a case overrides the defaults. It makes no
  // directories: `rel` must lie in the root or in scenes, templates or data.
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ / rel, std::ios::trunc) << text;
  }
  void write_all(const std::map<std::string, std::string>& files) {
    for (auto& [rel, text] : files) write(rel, text);
  }
  fs::path path(const std::string& rel) const { return dir_ / rel; }
  std::string root() const { return dir_.string(); }

 private:
  fs::path dir_;
};

// Runs `load` and returns the content error it throws ("" if it throws none).
template <class F>
std::string content_error_of(F&& load) {
  try {
    load();
  } catch (const ContentError& e) {
    // Only ContentError is turned into text. An exception of another type passes through and fails
    // the test, so a stray parser or library error does not count as a proper report.
    return e.what();
  }
  return "";
}

// One hostile tree. `name` becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores. The pieces in `expect` are searched for one by one, so their
// order in the message is not checked.
struct HostileCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> expect;  // pieces of the message: the file, the path, the fault
};

class HostileScene : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileScene, IsAnErrorNamingFileAndPath) {
  LimitsContentDir d;
  d.write_all(GetParam().files);
  Content c(d.root());
  // The build list is loaded inside the guarded call because some cases break build.json itself.
  // It has to come before the scene, since scene_by_index() looks the scene up in that list.
  std::string err = content_error_of([&] {
    c.load_build_list();
    c.load_scene(*c.scene_by_index(0));
  });
  // Stops here when nothing was thrown, rather than failing once more for each expected piece
  // against an empty message.
  ASSERT_FALSE(err.empty()) << "loaded without an error";
  for (auto& piece : GetParam().expect) EXPECT_NE(err.find(piece), std::string::npos) << err;
}

// Takes the map by value and adds the scene to that copy, so a generated set of templates can be
// passed straight in.
std::map<std::string, std::string> with_scene_file(std::map<std::string, std::string> files,
                                                   const std::string& scene) {
  files["scenes/s.json"] = scene;
  return files;
}

// The numbers are picked to look harmless once narrowed. 4294967296 is 2^32, which cut to 32 bits
// is 0, a valid layer or scene index; 4294967446 would become the price 150 and 4294967312 the
// limit 16. 1e39 fits a double but not a float, whose largest value is about 3.4e38, and 1e400
// fits neither, so the parser itself refuses it. The template cases each aim at one limit: t20
// expands to 2,097,151 objects against 100,000, and c200 to 201 levels against 128, though its
// files stay far below 256 levels of JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileScene,
    ::testing::Values(
        HostileCase{
            "children_20000_deep",
            {{"scenes/s.json", deep_children_scene(20000)}},
            {"scenes/s.json", "/objects/0/children/0/children/0/", "nested deeper than 256"}},
        HostileCase{"layer_value_100000_deep",
                    {{"scenes/s.json",
                      R"({"objects": [{"layer": )" + nested_text("[", "0", "]", 100000) + "}]}"}},
                    {"scenes/s.json", "/objects/0/layer/0/0/", "nested deeper than 256"}},
        HostileCase{"template_holding_a_deep_array",
                    {{"scenes/s.json", R"({"objects": [{"template": "templates/t.json"}]})"},
                     {"templates/t.json", R"({"object": {"name": "x", "position": )" +
                                              nested_text("[", "1", "]", 5000) + "}}"}},
                    {"templates/t.json", "/object/position/0/", "nested deeper than 256"}},
        HostileCase{"build_list_deep",
                    {{"build.json",
                      R"({"scenes": [], "layers": )" + nested_text("[", "", "]", 3000) + "}"}},
                    {"build.json", "/layers/0/0", "nested deeper than 256"}},
        HostileCase{"template_refers_to_itself",
                    {{"scenes/s.json", R"({"objects": [{"template": "templates/a.json"}]})"},
                     {"templates/a.json",
                      R"({"object": {"children": [{"template": "templates/a.json"}]}})"}},
                    {"templates/a.json", "/object/children/0/template",
                     "refers back to itself: templates/a.json -> templates/a.json"}},
        HostileCase{
            "templates_in_a_cycle",
            {{"scenes/s.json", R"({"objects": [{"template": "templates/a.json"}]})"},
             {"templates/a.json",
              R"({"object": {"children": [{"template": "templates/b.json"}]}})"},
             {"templates/b.json",
              R"({"object": {"children": [{"template": "templates/a.json"}]}})"}},
            {"templates/b.json", "templates/a.json -> templates/b.json -> templates/a.json"}},
        HostileCase{"template_fan_out_into_a_million_objects",
                    with_scene_file(template_fan_out(20),
                                    R"({"objects": [{"template": "templates/t20.json"}]})"),
                    {"more than 100000 objects"}},
        HostileCase{"templates_nested_200_deep",
                    with_scene_file(template_chain(200),
                                    R"({"objects": [{"template": "templates/c200.json"}]})"),
                    {"nested deeper than 128 levels"}},
        HostileCase{"layer_number_that_wraps_to_zero",
                    {{"scenes/s.json", R"({"objects": [{"layer": 4294967296}]})"}},
                    {"scenes/s.json", "/objects/0/layer", "unknown layer 4294967296"}},
        HostileCase{"layer_number_with_a_fraction",
                    {{"scenes/s.json", R"({"objects": [{"layer": 0.5}]})"}},
                    {"/objects/0/layer", "unknown layer 0.5"}},
        HostileCase{
            "build_index_that_wraps_to_zero",
            {{"build.json",
              R"({"scenes": [{"index": 4294967296, "name": "S", "file": "scenes/s.json"}]})"}},
            {"build.json", "/scenes/0/index", "4294967296"}},
        HostileCase{"build_index_with_a_fraction",
                    {{"build.json",
                      R"({"scenes": [{"index": 0.5, "name": "S", "file": "scenes/s.json"}]})"}},
                    {"build.json", "/scenes/0/index", "0.5"}},
        HostileCase{"layer_key_with_letters_after_the_number",
                    {{"build.json",
                      R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}],
                          "layers": {"12abc": "Twelve"}})"}},
                    {"build.json", "/layers/12abc", "layer index 0-31"}},
        HostileCase{
            "horse_price_that_wraps",
            {{"scenes/s.json", R"({"objects": [{"components": [{"type": "HorseSelectionManager",
                        "fields": {"HorsePrices": [150, 4294967446]}}]}]})"}},
            {"/objects/0/components/0/fields/HorsePrices/1",
             "expected an integer from -2147483648 to 2147483647, got 4294967446"}},
        HostileCase{"negative_price",
                    {{"scenes/s.json", R"({"objects": [{"components": [{"type": "ShopManager",
                        "fields": {"RewardPrices": [10, -5]}}]}]})"}},
                    {"/objects/0/components/0/fields/RewardPrices/1",
                     "expected a number of at least 0, got -5"}},
        HostileCase{"character_limit_that_wraps",
                    {{"scenes/s.json", R"({"objects": [{"components": [{"type": "InputField",
                        "fields": {"characterLimit": 4294967312}}]}]})"}},
                    {"/fields/characterLimit", "got 4294967312"}},
        HostileCase{"negative_character_limit",
                    {{"scenes/s.json", R"({"objects": [{"components": [{"type": "InputField",
                        "fields": {"characterLimit": -1}}]}]})"}},
                    {"/fields/characterLimit", "at least 0"}},
        HostileCase{"float_past_a_float",
                    {{"scenes/s.json", R"({"objects": [{"position": [0, -1e39, 0]}]})"}},
                    {"/objects/0/position/1", "-1e+39 is past the range of this number"}},
        HostileCase{"colour_past_a_float",
                    {{"scenes/s.json", R"({"objects": [{"components": [{"type": "Image",
                        "fields": {"color": [1, 1, 1e39]}}]}]})"}},
                    {"/fields/color/2", "past the range"}},
        HostileCase{
            "event_argument_past_an_int",
            {{"scenes/s.json", R"({"objects": [{"id": "x", "components": [{"type": "Recorder"}]},
                        {"components": [{"type": "EventHolder", "fields": {"onFire": [
                          {"target": "#x", "call": "Recorder.FireWith", "arg": 1e308}]}}]}]})"}},
            {"/objects/1/components/0/fields/onFire/0/arg",
             "does not fit the whole-number parameter of FireWith"}},
        HostileCase{
            "event_argument_past_an_int64",
            {{"scenes/s.json", R"({"objects": [{"id": "x", "components": [{"type": "Recorder"}]},
                        {"components": [{"type": "EventHolder", "fields": {"onFire": [
                          {"target": "#x", "call": "Recorder.FireWith", "arg": 18446744073709551615}]}}]}]})"}},
            {"/onFire/0/arg", "18446744073709551615 is too large"}},
        HostileCase{"number_past_a_double",
                    {{"scenes/s.json", R"({"objects": [{"position": [1e400, 0, 0]}]})"}},
                    {"scenes/s.json", "not valid JSON"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers inside an animation asset get the same range checks as scene fields, and the error
// path has to lead through the nested lists down to the single value.
TEST(ContentLimits, AnimationNumbersOutOfRangeAreErrors) {
  struct Case {
    const char* fields;
    // Path and message as one piece, so the complaint must belong to that very value. The event
    // case gives only the end of its path.
    const char* expect;
  };
  for (const Case& c :
       {Case{R"({"parameters": [{"name": "Lives", "type": "int", "default": 4294967296}]})",
             "/fields/parameters/0/default: expected an integer from -2147483648"},
        Case{R"({"parameters": [{"name": "Speed", "type": "float", "default": 1e39}]})",
             "/fields/parameters/0/default: 1e+39 is past the range"},
        Case{R"({"defaultState": "A", "states": [{"name": "A", "clip": {"name": "a", "length": 1,
               "events": [{"time": 1e39, "function": "Fire"}]}}]})",
             "/events/0/time: 1e+39 is past the range"}}) {
    SCOPED_TRACE(c.fields);
    LimitsContentDir d;
    // Each case holds just the "fields" object; the asset type around it is the same for all
    // three.
    d.write("data/anim.json",
            std::string(R"({"type": "AnimatorController", "fields": )") + c.fields + "}");
    Content content(d.root());
    std::string err =
        content_error_of([&] { content.load_asset("data/anim.json", typeid(Asset)); });
    // The file is checked on its own, as `expect` starts only at the JSON path.
    EXPECT_NE(err.find("data/anim.json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
}

// Puts three things that are not files where the scene should be, one after another, using one
// Content whose build list is loaded once. Each failed load must leave it able to try the same
// path again and see what is there now.
TEST(ContentLimits, ContentFilesThatAreNotFilesAreRefusedWithoutWaiting) {
  LimitsContentDir d;
  // The constructor wrote a regular file here, which has to go before a directory can take its
  // name.
  fs::remove(d.path("scenes/s.json"));
  fs::create_directory(d.path("scenes/s.json"));
  Content c(d.root());
  c.load_build_list();
  std::string err = content_error_of([&] { c.load_scene(*c.scene_by_index(0)); });
  EXPECT_NE(err.find("scenes/s.json"), std::string::npos) << err;
  EXPECT_NE(err.find("is a directory"), std::string::npos) << err;

  fs::remove(d.path("scenes/s.json"));
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
  // does here. The loader therefore has to check the kind of file first, or this test would hang.
  // Creating it is asserted, since a missing file would give a different error.
  ASSERT_EQ(::mkfifo(d.path("scenes/s.json").c_str(), 0600), 0);
  err = content_error_of([&] { c.load_scene(*c.scene_by_index(0)); });
  EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;

  fs::remove(d.path("scenes/s.json"));
  // /dev/zero never reaches an end, so reading it whole would not finish. It is reached through a
  // link, which shows that a link in the content directory does not get round the check.
  fs::create_symlink("/dev/zero", d.path("scenes/s.json"));
  err = content_error_of([&] { c.load_scene(*c.scene_by_index(0)); });
  EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
}

// A template is found to refer to itself while it is still being loaded. If that half-made entry
// stayed behind, the second load could return it without an error, so both attempts use the same
// Content and must fail alike.
TEST(ContentLimits, ABrokenTemplateIsNotKeptForTheNextUse) {
  LimitsContentDir d;
  d.write("templates/a.json", R"({"object": {"children": [{"template": "templates/a.json"}]}})");
  Content c(d.root());
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::string err = content_error_of([&] { c.load<Template>("templates/a.json"); });
    EXPECT_NE(err.find("refers back to itself"), std::string::npos) << err;
  }
}

// The other side of the limits: large content that keeps within them has to load, so a limit set
// too low or counted twice shows up here.
TEST(ContentLimits, TemplatesUpToTheLimitsStillLoad) {
  LimitsContentDir d;
  d.write_all(template_fan_out(14));  // 32,767 objects
  d.write_all(template_chain(100));
  // The scene comes to 65,636 objects: two t14 trees of 32,767, the 101 of c100 and the one object
  // holding the second tree. That is under 100,000, and the deepest branch, c100 with 101 levels,
  // is under 128. Using t14 twice also shows that repeating a template is not taken for a cycle.
  d.write("scenes/s.json",
          R"({"objects": [{"template": "templates/t14.json"}, {"template": "templates/c100.json"},
                          {"children": [{"template": "templates/t14.json"}]}]})");
  Content c(d.root());
  c.load_build_list();
  std::unique_ptr<Scene> s;
  ASSERT_NO_THROW(s = c.load_scene(*c.scene_by_index(0)));
  // Instances at run time have a budget of their own.
  auto* t = c.load<Template>("templates/t14.json");
  // Four builds make 131,068 objects, more than the 100,000 one scene may hold. They pass only if
  // the count does not carry over from one build to the next, or from the scene loaded before;
  // otherwise a long game that keeps creating instances would run into the limit.
  for (int i = 0; i < 4; ++i) EXPECT_NO_THROW(c.build_from_template(*t));
}

}  // namespace
}  // namespace prairie
