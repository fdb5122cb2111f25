// Saving scenes: every scene of the game written back gives its file's bytes; a document keeps
// its layout under edits; a field edited on a live component lands where the file writes it,
// or as an override of the instance that brought it, and loads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/automation/automation.h"
#include "platform/base/json_read.h"
#include "platform/core/content_document.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, which a comparison byte by byte depends on. A file
// that can't be opened gives an empty string, not an error, so callers have to check for that.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The scene is played for half a second before it is saved, so whatever moved or changed during
// play must not reach the file. One engine goes through all scenes in turn, each save overwriting
// the last.
TEST(SceneSave, EveryScenePlayedAWhileSavesToTheBytesOfItsFile) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e(o);
  fs::path out = fs::temp_directory_path() / ("prairie-save-" + std::to_string(::getpid()));
  ASSERT_FALSE(e.content().build_list().empty());
  for (auto& entry : e.content().build_list()) {
    SCOPED_TRACE(entry.file);
    ScriptRunner r(e, {});
    ASSERT_EQ(r.run("load scene " + entry.name + "\nadvance 0.5\nsave scene " + out.string() + "\n",
                    "save.txt"),
              0)
        << r.error_message();
    std::string saved = read_file(out);
    std::string original = read_file(fs::path(PRAIRIE_CONTENT_DIR) / entry.file);
    // Without this, an unreadable original and an empty save would compare as equal.
    ASSERT_FALSE(original.empty());
    // The first differing byte, so a failure says where the layout went wrong.
    size_t at = 0;
    while (at < saved.size() && at < original.size() && saved[at] == original[at]) ++at;
    // Needed beside the next check: a save that holds the whole original plus extra bytes at the
    // end also stops at original.size(), and only the sizes tell them apart.
    EXPECT_EQ(saved.size(), original.size());
    EXPECT_EQ(at, original.size())
        << "differs at byte " << at << ": \"" << original.substr(at > 40 ? at - 40 : 0, 80) << "\"";
  }
  fs::remove(out);
}

// The text holds what parsing and printing again would lose: comments, the trailing zero of 1.50,
// an escaped letter and a mix of inline and multi-line layout.
TEST(ContentDocument, EditsKeepTheLayoutAroundThemAndAddKeysLikeTheirNeighbours) {
  const std::string text =
      "// a comment\n{\n  \"b\": 1.50,  /* kept */\n  \"a\": [1, 2],\n"
      "  \"o\": {\"x\": 1},\n  \"e\": {},\n  \"s\": \"\\u00e9\"\n}\n";
  ContentDocument d = ContentDocument::parse(text);
  EXPECT_EQ(d.write(), text);
  // Reading gives the decoded value, 1.5, while the text keeps 1.50.
  EXPECT_EQ(d.value("/b"), 1.5);
  EXPECT_EQ(d.value("/s"), "\xc3\xa9");
  EXPECT_TRUE(d.value("/nothing").is_null());

  // The order matters for the list. It starts with two elements, so index 1 replaces one, and
  // index 2, equal to the size, appends.
  d.set("/a/1", 3);         // in place
  d.set("/a/2", "x");       // appended to an inline list
  d.set("/o/y", true);      // added to an inline object
  d.set("/e/k", {1, 2});    // into an empty object
  d.set("/z", {{"p", 0}});  // added to the multi-line object, under the others
  EXPECT_EQ(d.write(),
            "// a comment\n{\n  \"b\": 1.50,  /* kept */\n  \"a\": [1, 3, \"x\"],\n"
            "  \"o\": {\"x\": 1, \"y\": true},\n  \"e\": {\"k\": [1, 2]},\n  \"s\": \"\\u00e9\",\n"
            "  \"z\": {\"p\": 0}\n}\n");
  nlohmann::json same = parse_json_text(d.write());
  EXPECT_EQ(same["a"], nlohmann::json({1, 3, "x"}));

  // A missing parent isn't created, an index beyond the end (9 in a list of three) leaves no gap
  // to fill, and a number can't take a key.
  EXPECT_THROW(d.set("/missing/x", 1), std::invalid_argument);
  EXPECT_THROW(d.set("/a/9", 1), std::invalid_argument);
  EXPECT_THROW(d.set("/b/x", 1), std::invalid_argument);
  for (const char* bad : {"{\"a\": 1", "{\"a\" 1}", "[1,]", "{} x", "/* open", "\"open"})
    EXPECT_THROW(ContentDocument::parse(bad), JsonTextError) << bad;
}

// Keeps one directory over several loads, so that a test can save a scene and load the result. Its
// name has no counter, so only one may exist at a time in a process.
class EditContent {
 public:
  EditContent() {
    dir_ = fs::temp_directory_path() / ("prairie-edit-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "templates");
    std::ofstream(dir_ / "build.json")
        << R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})";
    std::ofstream(dir_ / "templates/rider.json") << R"({"object": {"name": "Rider",
  "components": [{"type": "Recorder"}, {"type": "Recorder", "fields": {"label": "hat"}}],
  "children": [{"name": "Horse", "children": [{"name": "Saddle", "components": [
    {"type": "Recorder"}]}]}]}})";
  }
  ~EditContent() { fs::remove_all(dir_); }
  std::unique_ptr<Scene> load(const std::string& scene) {
    std::ofstream(dir_ / "scenes/s.json") << scene;
    // A fresh Content for each load, so nothing read for the earlier scene is reused. It replaces
    // the old one, so a reference from content() must not be kept across a load.
    content_ = std::make_unique<Content>(dir_.string());
    content_->load_build_list();
    return content_->load_scene(*content_->scene_by_index(0));
  }
  Content& content() { return *content_; }

 private:
  fs::path dir_;
  std::unique_ptr<Content> content_;
};

// Counts from 0 over the object's own Recorders. The cast is tested first, so other components
// don't advance the count; with too few Recorders the result is null.
Recorder* recorder(const GameObject& g, size_t nth) {
  size_t seen = 0;
  for (auto& c : g.components())
    if (auto* r = dynamic_cast<Recorder*>(c.get()); r && seen++ == nth) return r;
  return nullptr;
}

// The four edits cover the places a field can land: in a plain object, in a new override on an
// instance, in a new override of a nested child, and in an override that already exists.
TEST(SceneEdit, AFieldLandsWhereTheFileWritesItAndLoadsBack) {
  const std::string scene = R"({
  "objects": [
    {"name": "Plain", "components": [{"type": "Recorder", "fields": {"label": "p"}}]},
    {"template": "templates/rider.json", "name": "One"},
    {"template": "templates/rider.json", "name": "Two",
     "components": [{"type": "Recorder", "index": 1, "fields": {"fired": 1}}]}
  ]
}
)";
  EditContent c;
  auto s = c.load(scene);
  SceneSource& src = *s->source();
  GameObject& plain = *s->roots()[0];
  GameObject& one = *s->roots()[1];
  GameObject& two = *s->roots()[2];
  src.set_field(c.content(), *recorder(plain, 0), "label", "edited");
  // The hat is the second Recorder, so the new override needs "index": 1. The saddle's Recorder
  // below is the first of its type and is written without an index.
  src.set_field(c.content(), *recorder(one, 1), "fired", 7);
  src.set_field(c.content(), *recorder(*one.child(0)->child(0), 0), "label", "seat");
  src.set_field(c.content(), *recorder(two, 1), "fired", 2);
  EXPECT_EQ(recorder(plain, 0)->label, "edited");  // the live object too
  EXPECT_EQ(recorder(one, 1)->fired, 7);
  EXPECT_EQ(src.write(), R"({
  "objects": [
    {"name": "Plain", "components": [{"type": "Recorder", "fields": {"label": "edited"}}]},
    {"template": "templates/rider.json", "name": "One", "components": [{"type": "Recorder", "index": 1, "fields": {"fired": 7}}], "children": {"Horse/Saddle": {"components": [{"type": "Recorder", "fields": {"label": "seat"}}]}}},
    {"template": "templates/rider.json", "name": "Two",
     "components": [{"type": "Recorder", "index": 1, "fields": {"fired": 2}}]}
  ]
}
)");

  // A value that does not fit changes neither the object nor the file.
  EXPECT_THROW(src.set_field(c.content(), *recorder(plain, 0), "label", 5), ContentError);
  // An unknown field name is reported as std::invalid_argument, unlike the value of the wrong type
  // above, which is a ContentError.
  EXPECT_THROW(src.set_field(c.content(), *recorder(plain, 0), "lable", "x"),
               std::invalid_argument);
  EXPECT_EQ(recorder(plain, 0)->label, "edited");

  auto again = c.load(src.write());
  EXPECT_EQ(recorder(*again->roots()[1], 1)->fired, 7);
  // The body's Recorder stays at 0, which shows that the index was read back and the edit didn't
  // land on the first of the type.
  EXPECT_EQ(recorder(*again->roots()[1], 0)->fired, 0);
  EXPECT_EQ(recorder(*again->roots()[1]->child(0)->child(0), 0)->label, "seat");
  EXPECT_EQ(recorder(*again->roots()[2], 1)->fired, 2);
  // Saving is stable: loading the saved text and writing it again changes nothing.
  EXPECT_EQ(again->source()->write(), src.write());
}

}  // namespace
}  // namespace prairie::testing
