// Template instances with overrides: fields of the template's components (by type and index),
// added components and children, the template's objects reached by name path (also through a
// template nested in another), and each mistake named by file, JSON path and problem.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/content.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

namespace fs = std::filesystem;

// A rider with two recorders (body, hat) and a quiet one, a horse with a saddle, two wheels.
const char* kRider = R"({"object": {"name": "Rider",
  "components": [{"type": "Recorder", "fields": {"label": "body"}},
                 {"type": "Recorder", "fields": {"label": "hat"}}, {"type": "Quiet"}],
  "children": [
    {"name": "Horse", "children": [
      {"name": "Saddle", "components": [{"type": "Recorder", "fields": {"label": "saddle"}}]}]},
    {"name": "Wheel"}, {"name": "Wheel"}]}})";

// A posse: a leader and a rider, the rider's hat changed by the posse itself.
const char* kPosse = R"({"object": {"name": "Posse", "children": [
  {"name": "Leader"},
  {"template": "templates/rider.json", "components": [{"type": "Recorder", "index": 1,
    "fields": {"label": "posse hat"}}]}]}})";

// Writes a small content directory to disk, made of a build list with one scene, the rider and
// posse templates and the scene text given by the test, and reads it through the real Content. The
// object owns the directory and its destructor deletes it, so it has to stay alive until load()
// has read the files.
class OverrideContent {
 public:
  explicit OverrideContent(const std::string& scene) {
    // Counts the fixtures of this process. Together with the process id it gives each one its own
    // directory, so two fixtures alive at once, or two test processes running side by side, don't
    // overwrite each other's scene. The first fixture's name ends in "-1", the second's in "-2".
    static int n = 0;
    dir_ = fs::temp_directory_path() /
           ("prairie-override-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    // A run that was killed never reached its destructor, and process ids come round again, so a
    // directory of this name may still hold old files.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "templates");
    // Each stream is a temporary that dies at the end of its statement, which flushes and closes
    // the file. All four are therefore complete on disk before Content looks at them.
    std::ofstream(dir_ / "build.json")
        << R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})";
    std::ofstream(dir_ / "templates/rider.json") << kRider;
    std::ofstream(dir_ / "templates/posse.json") << kPosse;
    std::ofstream(dir_ / "scenes/s.json") << scene;
    content_ = std::make_unique<Content>(dir_.string());
    // load() takes its entry from the build list, so the list has to be read first. The scene and
    // its templates are not asked for until load(), which is why a broken scene throws there and
    // not in this constructor.
    content_->load_build_list();
  }
  ~OverrideContent() { fs::remove_all(dir_); }
  std::unique_ptr<Scene> load() { return content_->load_scene(*content_->scene_by_index(0)); }

 private:
  fs::path dir_;
  std::unique_ptr<Content> content_;
};

// Takes the Recorders on the object itself, not those of its children, in component order and
// skipping other types. A position in the result thus counts the same way as "index" in an
// override of type Recorder: on a rider, 0 is the body and 1 the hat.
std::vector<Recorder*> recorders(const GameObject& g) {
  std::vector<Recorder*> out;
  for (auto& c : g.components())
    if (auto* r = dynamic_cast<Recorder*>(c.get())) out.push_back(r);
  return out;
}

// A missing child is recorded as a failure with both names but doesn't stop the test, and null
// comes back. Check the result before using it where the child may be absent.
GameObject* child(const GameObject& g, std::string_view name) {
  GameObject* c = g.find_child(name);
  EXPECT_NE(c, nullptr) << g.name() << " has no " << name;
  return c;
}

// Loads one heavily overridden rider, one untouched rider from the same template and a plain
// object that refers into the first. The untouched copy shows that overrides stay with their
// instance and don't alter the shared template.
TEST(ContentOverrides, ChangeFieldsAddComponentsAndReachChildrenByNamePath) {
  OverrideContent c(R"({"objects": [
    {"template": "templates/rider.json", "name": "R1", "position": [1, 2, 3],
     "components": [{"type": "Recorder", "index": 1, "fields": {"label": "big hat",
                                                                "other": "#target"}},
                    {"type": "Quiet", "enabled": false}],
     "addComponents": [{"type": "Recorder", "id": "added", "fields": {"label": "extra"}}],
     "children": {"Horse/Saddle": {"active": false, "id": "saddle",
                                   "components": [{"type": "Recorder", "fields": {"fired": 4}}]},
                  "Wheel[1]": {"name": "RearWheel", "addChildren": [{"name": "Spoke"}]}}},
    {"template": "templates/rider.json"},
    {"name": "Target", "id": "target", "components": [{"type": "Recorder",
      "fields": {"label": "points", "other": "#saddle"}}]}]})");
  auto scene = c.load();
  // Fatal, because the three references below index into the roots.
  ASSERT_EQ(scene->roots().size(), 3u);
  GameObject& r1 = *scene->roots()[0];
  GameObject& plain = *scene->roots()[1];
  GameObject& target = *scene->roots()[2];

  EXPECT_EQ(r1.name(), "R1");
  EXPECT_EQ(r1.local_position(), glm::vec3(1, 2, 3));
  auto rs = recorders(r1);
  // The template's two Recorders and the added one. The Quiet between them isn't counted here,
  // though it does take a place in components().
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0]->label, "body");  // index 0 untouched
  EXPECT_EQ(rs[1]->label, "big hat");
  // The reference stands in the first object and the id in the third, so this also covers a
  // reference to an object that comes later in the file.
  EXPECT_EQ(rs[1]->other.get(), &target);  // an override's "#id" is the scene's
  EXPECT_EQ(rs[2]->label, "extra");
  // The full component order is body, hat, Quiet, extra. Adding at the end keeps the indices of
  // the template's own components unchanged, so existing overrides by index still hit what they
  // meant.
  EXPECT_EQ(r1.components().back().get(), rs[2]);  // added after the template's own
  EXPECT_FALSE(r1.components()[2]->enabled());     // the Quiet

  GameObject* saddle = child(*child(r1, "Horse"), "Saddle");
  ASSERT_NE(saddle, nullptr);
  EXPECT_FALSE(saddle->active_self());
  ASSERT_EQ(recorders(*saddle).size(), 1u);
  // The override sets only "fired". Fields it doesn't mention keep the template's value, so the
  // label must survive.
  EXPECT_EQ(recorders(*saddle)[0]->label, "saddle");  // kept
  EXPECT_EQ(recorders(*saddle)[0]->fired, 4);
  EXPECT_EQ(recorders(target)[0]->other.get(), saddle);  // an id given by an override

  // The count stays at three because "Wheel[1]" changes an existing child and adds none. The index
  // counts from 0 among siblings of that name only: the children are Horse, Wheel, Wheel, so
  // Wheel[1] is child 2, not child 1.
  ASSERT_EQ(r1.children().size(), 3u);
  EXPECT_EQ(r1.child(1)->name(), "Wheel");
  EXPECT_EQ(r1.child(2)->name(), "RearWheel");
  ASSERT_EQ(r1.child(2)->children().size(), 1u);
  EXPECT_EQ(r1.child(2)->child(0)->name(), "Spoke");

  // The other copy is the template as written.
  EXPECT_EQ(plain.name(), "Rider");
  // The same component that reads "big hat" on the first instance.
  EXPECT_EQ(recorders(plain)[1]->label, "hat");
  EXPECT_EQ(recorders(plain).size(), 2u);
  EXPECT_TRUE(child(*child(plain, "Horse"), "Saddle")->active_self());
  EXPECT_EQ(plain.child(2)->name(), "Wheel");
  EXPECT_TRUE(plain.child(2)->children().empty());
}

// The rider sits inside the posse without a name of its own there, so it is reached by the name
// its template gives it, "Rider". Two posses are loaded: the first is overridden on the rider and
// deeper down, the second on a component the posse already overrides.
TEST(ContentOverrides, ReachIntoATemplateNestedInAnother) {
  OverrideContent c(R"({"objects": [
    {"template": "templates/posse.json",
     "children": {"Rider": {"name": "Second"},
                  "Rider/Horse/Saddle": {"components": [{"type": "Recorder",
                                                         "fields": {"label": "scene saddle"}}]}}},
    {"template": "templates/posse.json", "children": {"Rider": {"components": [
      {"type": "Recorder", "index": 1, "fields": {"fired": 2}}]}}}]})");
  auto scene = c.load();
  GameObject& a = *scene->roots()[0];
  // Name paths name the objects as the template does, whatever another override renames.
  ASSERT_EQ(a.children().size(), 2u);
  // The first key renames the rider, and the second key still has to find it as "Rider". If paths
  // were looked up by current names, the saddle override would fail once the rename had been
  // applied.
  EXPECT_EQ(a.child(1)->name(), "Second");
  EXPECT_EQ(recorders(*a.child(1))[1]->label, "posse hat");
  EXPECT_EQ(recorders(*child(*child(*a.child(1), "Horse"), "Saddle"))[0]->label, "scene saddle");
  GameObject& b = *scene->roots()[1];
  // Two layers meet on one component here. The posse sets the label and the scene sets "fired",
  // and the outer layer adds to the inner one without replacing it as a whole.
  EXPECT_EQ(recorders(*b.child(1))[1]->label, "posse hat");  // the posse's own override stays
  EXPECT_EQ(recorders(*b.child(1))[1]->fired, 2);
}

// One wrong scene and the error expected from it. The file and path must match exactly, while the
// problem only has to occur somewhere in the message, so the wording around it may change.
struct BadOverride {
  const char* kind;
  const char* instance;  // the one object of the scene
  // The path is a JSON Pointer, in which a slash inside a key is written "~1". The key
  // "Horse/Sadle" therefore appears as "Horse~1Sadle", one step of the path and not two.
  std::string file, path, problem;
};

// Each case holds a single instance, so every expected path starts with /objects/0. To add a
// mistake, append an entry; the loop needs no change.
TEST(ContentOverrides, MistakesNameTheFilePathAndProblem) {
  const std::vector<BadOverride> cases = {
      {"index past the components of a type",
       R"({"template": "templates/rider.json", "components": [{"type": "Quiet", "index": 1}]})",
       "scenes/s.json", "/objects/0/components/0/index", "has 1 'Quiet' component, so no index 1"},
      {"a type the object does not have",
       R"({"template": "templates/rider.json", "children": {"Horse": {"components": [
          {"type": "Quiet"}]}}})",
       "scenes/s.json", "/objects/0/children/Horse/components/0/type",
       "'Horse' has no 'Quiet' component to override (list a new one under \"addComponents\")"},
      {"a negative index",
       R"({"template": "templates/rider.json", "components": [{"type": "Quiet", "index": -1}]})",
       "scenes/s.json", "/objects/0/components/0/index", "expected a whole number from 0"},
      {"a name path that reaches nothing",
       R"({"template": "templates/rider.json", "children": {"Horse/Sadle": {}}})", "scenes/s.json",
       "/objects/0/children/Horse~1Sadle", "'Horse' has no child named 'Sadle'"},
      {"a name shared by siblings",
       R"({"template": "templates/rider.json", "children": {"Wheel": {"active": false}}})",
       "scenes/s.json", "/objects/0/children/Wheel", "has 2 children named 'Wheel'; write"},
      {"an index past the siblings of a name",
       R"({"template": "templates/rider.json", "children": {"Wheel[2]": {}}})", "scenes/s.json",
       "/objects/0/children/Wheel[2]", "has 2 children named 'Wheel', so no 'Wheel[2]'"},
      {"a malformed step",
       R"({"template": "templates/rider.json", "children": {"Horse//Saddle": {}}})",
       "scenes/s.json", "/objects/0/children/Horse~1~1Saddle", "an empty step"},
      {"children as a list on an instance",
       R"({"template": "templates/rider.json", "children": [{"name": "New"}]})", "scenes/s.json",
       "/objects/0/children", "new objects go under \"addChildren\""},
      {"a template inside an override",
       R"({"template": "templates/rider.json", "children": {"Horse": {"template": "x"}}})",
       "scenes/s.json", "/objects/0/children/Horse/template",
       "unknown key 'template' of an override"},
      {"a misspelt key of an instance", R"({"template": "templates/rider.json", "compnents": []})",
       "scenes/s.json", "/objects/0/compnents", "unknown key 'compnents' of a template instance"},
      {"an unknown field",
       R"({"template": "templates/rider.json", "components": [{"type": "Recorder",
          "fields": {"lable": "x"}}]})",
       "scenes/s.json", "/objects/0/components/0/fields/lable", "has no field 'lable'"},
      {"a dangling reference",
       R"({"template": "templates/rider.json", "children": {"Horse/Saddle": {"components": [
          {"type": "Recorder", "fields": {"other": "#nobody"}}]}}})",
       "scenes/s.json", "/objects/0/children/Horse~1Saddle/components/0/fields/other", "nobody"},
      {"an added component of an unknown type",
       R"({"template": "templates/rider.json", "addComponents": [{"type": "Nope"}]})",
       "scenes/s.json", "/objects/0/addComponents/0/type", "unknown type 'Nope'"},
      {"an added child that is broken",
       R"({"template": "templates/rider.json", "children": {"Horse": {"addChildren": [
          {"nmae": "x"}]}}})",
       "scenes/s.json", "/objects/0/children/Horse/addChildren/0/nmae", "unknown key 'nmae'"},
      {"an id the file already has",
       R"({"template": "templates/rider.json", "id": "a", "children": {"Horse": {"id": "a"}}})",
       "scenes/s.json", "/objects/0/children/Horse/id", "id 'a' used twice"},
      {"components on an added component's key",
       R"({"template": "templates/rider.json", "components": [{"type": "Quiet", "add": true}]})",
       "scenes/s.json", "/objects/0/components/0/add", "unknown key 'add' of a component override"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    // Stands outside the try, since the fixture's own files are valid and only load() is expected
    // to throw.
    OverrideContent c(std::string(R"({"objects": [)") + k.instance + "]}");
    try {
      c.load();
      // Reached only if nothing was thrown. It is not fatal, so the remaining cases still run and
      // one run lists every mistake that went unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      // Prints the whole message on a mismatch, as the file or path alone rarely shows which check
      // fired.
      EXPECT_EQ(e.file(), k.file) << e.what();
      EXPECT_EQ(e.json_path(), k.path) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.problem), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace prairie::testing
