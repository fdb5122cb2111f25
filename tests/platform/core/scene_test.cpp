// Scene loads, survivors, templates, handles and content errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/scene_event.h"
#include "platform/test_support.h"

namespace prairie::testing {

// A single-instance behaviour that survives loads; later copies destroy themselves.
class Survivor : public Behaviour {
 public:
  // The handle is static, so it outlives an Engine as well as a scene. SetUp resets it before it
  // builds the next engine.
  static Handle<Survivor> Instance;
  // Counts awake calls, including those of copies that then destroy themselves. A value of 2 after
  // a reload therefore proves that the second copy did wake up.
  static int created;
  std::string note;
  int fired = 0;
  static void bind(ClassBuilder<Survivor>& b) {
    b.field("note", &Survivor::note)
        .static_field("Instance", &Survivor::Instance)
        .op("Fire", &Survivor::Fire);
  }
  // The first copy finds Instance unset, claims it and asks the engine to keep its object. A later
  // copy finds another live behaviour there and destroys its own object instead. The count goes up
  // before the check so that rejected copies are counted too.
  void awake() override {
    ++created;
    if (Instance && Instance.get() != this) {
      engine().destroy(&game_object());
      // Destroying the object does not leave this function. Without the return, the rejected copy
      // would go on to overwrite Instance and ask to be kept.
      return;
    }
    Instance = this;
    engine().keep_across_loads(&game_object());
  }
  void Fire() { ++fired; }
};
Handle<Survivor> Survivor::Instance;
int Survivor::created = 0;

// A plain value type, neither behaviour nor asset. Its own bind lets content fill the elements of
// TestNumbers::entries field by field.
struct TestEntry {
  std::string name;
  float speed = 0;
  static void bind(ClassBuilder<TestEntry>& b) {
    b.field("name", &TestEntry::name).field("speed", &TestEntry::speed);
  }
};
class TestNumbers : public Asset {
 public:
  std::vector<int> prices;
  std::vector<TestEntry> entries;
  static void bind(ClassBuilder<TestNumbers>& b) {
    b.field("prices", &TestNumbers::prices).field("entries", &TestNumbers::entries);
  }
};
class EventHolder : public Behaviour {
 public:
  // Content gives this as the path of an asset file. The holder never frees it, and it stays null
  // when the field is not set.
  TestNumbers* numbers = nullptr;
  SceneEvent onFire;
  static void bind(ClassBuilder<EventHolder>& b) {
    b.field("numbers", &EventHolder::numbers).field("onFire", &EventHolder::onFire);
  }
};

}  // namespace prairie::testing

// The quoted names are what a scene file writes under "type"; a name that is not registered is a
// content error, as the 'Nope' case further down shows.
PRAIRIE_TYPE_NAMED(prairie::testing::Survivor, "Survivor")
PRAIRIE_TYPE_NAMED(prairie::testing::TestEntry, "TestEntry")
PRAIRIE_TYPE_NAMED(prairie::testing::TestNumbers, "TestNumbers")
PRAIRIE_TYPE_NAMED(prairie::testing::EventHolder, "EventHolder")

namespace prairie::testing {
namespace {

class Scenes : public ::testing::Test {
 protected:
  // The statics are cleared first because loading scene 0 already wakes a Survivor. Each test thus
  // begins with created at 1 and Instance set, which is why one reload is expected to give 2.
  void SetUp() override {
    hook_log().clear();
    Survivor::Instance.reset();
    Survivor::created = 0;
    EngineOptions o;
    o.content_dir = fixture_content();
    e = std::make_unique<Engine>(o);
    // Loads at once, without a step, so the test bodies can look objects up straight away.
    e->load_scene_now(0);
  }
  std::unique_ptr<Engine> e;
};

TEST_F(Scenes, ContentBuildsObjectsComponentsReferencesTemplatesAndAssets) {
  GameObject* thing = e->find("/Thing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->tag(), "Player");
  EXPECT_EQ(thing->layer(), 8);
  EXPECT_EQ(thing->position(), glm::vec3(1, 2, 3));
  auto* rec = thing->get_component<Recorder>();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->label, "first");
  EXPECT_EQ(rec->other.get(), e->find("/Thing/Child"));
  // The child must start inactive, or the check after onFire.invoke() would prove nothing.
  EXPECT_FALSE(rec->other->active_in_hierarchy());

  GameObject* crate = e->find("/Crate");
  ASSERT_TRUE(crate);
  EXPECT_EQ(crate->position(), glm::vec3(5, 0, 0));
  // The reference has to lead to the Lid under this same crate. The run-time copy below makes the
  // same check with a second Lid in the scene.
  EXPECT_EQ(crate->get_component<Recorder>()->other.get(), e->find("/Crate/Lid"))
      << "template ids are local to the copy";

  auto* holder = e->find("/Button")->get_component<EventHolder>();
  ASSERT_TRUE(holder->numbers);
  EXPECT_EQ(holder->numbers->prices, (std::vector<int>{0, 150, 300}));
  ASSERT_EQ(holder->numbers->entries.size(), 2u);
  EXPECT_FLOAT_EQ(holder->numbers->entries[1].speed, 2);

  // One invoke has two visible effects: the recorder's count becomes 7 and the inactive child is
  // switched on.
  holder->onFire.invoke();
  EXPECT_EQ(rec->fired, 7);
  EXPECT_TRUE(rec->other->active_in_hierarchy());

  // A template can be copied again at run time, each copy with its own references.
  auto* t = e->content().load<Template>("templates/crate.json");
  // The quaternion takes w first, so this is no rotation. The Lid is then checked at z = 9, which
  // shows that placing the root carries its children along.
  GameObject* copy = e->instantiate(*t, glm::vec3(0, 0, 9), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(copy->get_component<Recorder>()->other.get(), copy->find_child("Lid"));
  EXPECT_NEAR(copy->find_child("Lid")->position().z, 9, 1e-5);
}

TEST_F(Scenes, LoadTakesEffectAfterTheFrameAndTheLastRequestWins) {
  struct Loader : Behaviour {
    bool after = false;
    // Both requests are made within one update. The second replaces the first, so a single load
    // follows, and it goes to "Second".
    void update() override {
      if (after) return;
      engine().load_scene(0);
      engine().load_scene("Second");
      after = true;  // code after the request still runs
    }
  };
  e->find("/Thing")->add_component<Loader>();
  int loads = 0;
  // Registered after SetUp has loaded scene 0, so the counter sees just the loads made by the step
  // below.
  e->on_scene_loaded([&](Scene&) { ++loads; });
  e->step(0.02f);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(e->active_scene()->name(), "Second");
  EXPECT_FALSE(e->find("/Thing"));
  EXPECT_TRUE(e->find("/Other"));
}

// Work is left pending on both sides of a load: a delayed call and a sequence on an ordinary
// behaviour, and a delayed call on the survivor. The ordinary side must vanish with its scene
// while the survivor's call keeps its remaining time.
TEST_F(Scenes, SurvivorsStayStaticsOutliveLoadsAndLateCopiesDestroyThemselves) {
  Handle<Survivor> original = Survivor::Instance;
  ASSERT_TRUE(original);
  auto* thing_rec = e->find("/Thing")->get_component<Recorder>();
  Handle<Recorder> thing_handle(thing_rec);
  thing_rec->call_later("Fire", 1);
  original->call_later("Fire", 1);
  thing_rec->start_sequence("Ticks");

  e->load_scene(1);
  e->step(0.02f);
  EXPECT_FALSE(thing_handle) << "the unloaded scene's behaviours are gone";
  EXPECT_TRUE(original) << "the survivor is kept";
  EXPECT_EQ(e->find("/Keeper"), &original->game_object());
  // The sequence started on /Thing has ended with its behaviour, though nothing stopped it by
  // hand.
  EXPECT_EQ(e->running_sequence_count(), 0u);

  // Reloading the first scene brings a second copy, which removes itself.
  e->load_scene(0);
  // This step carries out the load at its end, which wakes the second copy. The next one is a full
  // frame in the reloaded scene.
  e->step(0.02f);
  e->step(0.02f);
  EXPECT_EQ(Survivor::created, 2);
  EXPECT_EQ(Survivor::Instance, original);
  EXPECT_EQ(e->find_all<Survivor>().size(), 1u);
  // 60 steps of 0.02 s add 1.2 s to the three steps already made, about 1.26 s in all and past the
  // 1 s delay. The count must be exactly 1, so the call was neither lost nor repeated by the
  // loads.
  for (int i = 0; i < 60; ++i) e->step(0.02f);
  EXPECT_EQ(original->fired, 1) << "the survivor's delayed call still fired";
}

TEST_F(Scenes, ACopyThatDestroysItselfInAwakeDuringALoadOutsideAFrameIsGoneAfterTheLoad) {
  Handle<Survivor> original = Survivor::Instance;
  // Outside a frame (a script's `load scene`): the second copy's awake destroys its object
  // while the scene is being activated.
  e->load_scene_now(0);
  EXPECT_EQ(Survivor::created, 2);
  EXPECT_EQ(Survivor::Instance, original);
  EXPECT_EQ(e->find_all<Survivor>().size(), 1u) << "the copy is gone once the load returns";
  ASSERT_TRUE(e->find("/Thing"));
  EXPECT_TRUE(e->find("/Thing")->active_in_hierarchy()) << "the rest of the scene is active";
}

// An async load takes two steps here. After the first, progress stands at 0.9 and the old scene is
// still active; the second switches scenes, marks the operation done and runs the callback.
TEST_F(Scenes, AsyncLoadReportsProgressAndCompletion) {
  auto op = e->load_scene_async("Second");
  bool completed = false;
  op->on_completed([&] { completed = true; });
  EXPECT_FLOAT_EQ(op->progress(), 0);
  e->step(0.02f);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(e->active_scene()->name(), "First");
  e->step(0.02f);
  EXPECT_TRUE(op->is_done());
  EXPECT_TRUE(completed);
  EXPECT_EQ(e->active_scene()->name(), "Second");

  // A survivor's sequence can wait for a load.
  struct Awaiter : Behaviour {
    bool done = false;
    // The wait spans a scene change, so the behaviour that runs it must itself survive the load.
    // On an ordinary object the sequence would end with the old scene and done would stay false.
    Task go() {
      co_await wait_for(engine().load_scene_async(0));
      done = true;
    }
  };
  auto* keeper = e->find("/Keeper");
  auto* aw = keeper->add_component<Awaiter>();
  aw->start_sequence(aw->go());
  // Two steps for the load, as above, and one to spare for the sequence to resume.
  for (int i = 0; i < 3; ++i) e->step(0.02f);
  EXPECT_TRUE(aw->done);
  EXPECT_EQ(e->active_scene()->name(), "First");
}

TEST_F(Scenes, HandleToADestroyedObjectStaysUnsetAfterItsSlotIsReused) {
  GameObject* a = e->create_object("A");
  Handle<GameObject> ha(a);
  // Index and generation are saved before the destroy so that they can be compared with those of
  // later objects.
  HandleId old = ha.id();
  e->destroy(a);
  EXPECT_FALSE(ha);
  // Make objects until the slot comes round again.
  bool reused = false;
  // The engine may hand out other slots first, so the loop tries up to ten objects and stops at
  // the first that has the old index.
  for (int i = 0; i < 10 && !reused; ++i) {
    GameObject* b = e->create_object("B");
    reused = b->handle_id().index == old.index;
    if (reused) {
      // Same index but a different generation: this is how an old handle can tell that its slot
      // now holds something else.
      EXPECT_NE(b->handle_id().gen, old.gen);
    }
  }
  // Without this check the test could pass with no slot ever reused and the generation never
  // compared.
  EXPECT_TRUE(reused);
  EXPECT_FALSE(ha) << "the old handle does not see the new object";
  EXPECT_FALSE(Handle<GameObject>());
}

// ---- content errors -------------------------------------------------------------------------

struct BadCase {
  // The whole text of the scene file, written to disk as it stands, so it may also be malformed
  // JSON.
  const char* scene;
  const char* expect;  // a piece of the message: the JSON path and the fault
};

// These cases need no Engine: they drive Content directly on a directory written for the purpose.
class ContentErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ContentErrors, NameTheFileAndThePath) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run side by side apart. Cases within one process
  // share the directory, so it is emptied before use.
  fs::path dir = fs::temp_directory_path() / ("prairie-content-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  // The real templates and data are needed so that a case fails for its own reason:
  // templates/crate.json must exist to be refused as not a data asset.
  fs::copy(fs::path(fixture_content()) / "templates", dir / "templates");
  fs::copy(fs::path(fixture_content()) / "data", dir / "data");
  std::ofstream(dir / "build.json")
      << R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Content reads the file.
  std::ofstream(dir / "scenes/s.json") << GetParam().scene;
  Content c(dir.string());
  c.load_build_list();
  try {
    c.load_scene(*c.scene_by_index(0));
    FAIL() << "loaded without an error";
  } catch (const ContentError& err) {
    EXPECT_NE(std::string(err.what()).find("scenes/s.json"), std::string::npos) << err.what();
    // A substring match, so a case may give just the tail of the path, such as "/fields/label:
    // expected a string".
    EXPECT_NE(std::string(err.what()).find(GetParam().expect), std::string::npos) << err.what();
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentErrors,
    ::testing::Values(
        BadCase{R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "/objects/0/components/0/type: unknown type 'Nope'"},
        BadCase{
            R"({"objects": [{"components": [{"type": "Recorder", "fields": {"lable": "x"}}]}]})",
            "/objects/0/components/0/fields/lable: Recorder has no field 'lable'"},
        BadCase{R"({"objects": [{"components": [{"type": "Recorder", "fields": {"label": 3}}]}]})",
                "/fields/label: expected a string"},
        BadCase{
            R"({"objects": [{"components": [{"type": "Recorder", "fields": {"fired": "many"}}]}]})",
            "/fields/fired: expected an integer"},
        BadCase{
            R"({"objects": [{"children": [{"components": [{"type": "Recorder", "fields": {"other": "#ghost"}}]}]}]})",
            "/objects/0/children/0/components/0/fields/other: dangling reference #ghost"},
        BadCase{
            R"({"objects": [{"components": [{"type": "EventHolder", "fields": {"onFire": [{"target": "#x", "call": "Recorder.Nope"}]}}]}]})",
            "Recorder has no operation 'Nope'"},
        BadCase{
            R"({"objects": [{"components": [{"type": "EventHolder", "fields": {"numbers": "data/missing.json"}}]}]})",
            "/fields/numbers: missing asset file data/missing.json"},
        BadCase{
            R"({"objects": [{"components": [{"type": "EventHolder", "fields": {"numbers": "templates/crate.json"}}]}]})",
            "/fields/numbers: templates/crate.json is not a data asset"},
        BadCase{R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae: unknown key"},
        BadCase{R"({"objects": [{"layer": "Nowhere"}]})", "/objects/0/layer: unknown layer"},
        BadCase{"{\"objects\": [\n  {\"name\": \"A\",}\n]}", "line 2"}));

}  // namespace
}  // namespace prairie::testing
