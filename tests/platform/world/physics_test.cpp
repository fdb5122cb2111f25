/*
 * Drives the physics world through whole engine frames and checks which hooks objects hear, what
 * rays and overlap queries find, and how settings and overloaded scenes are handled. Objects made
 * by the fixture carry a Probe that writes each hook to one shared log. A test places or moves
 * objects, runs frames and calls take(), which also empties the log, so each check covers just
 * what happened since the one before. Most checks compare the order of lines too, and in the pairs
 * compared here the object created first hears first.
 */
#include "platform/world/physics.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/test_support.h"
#include "platform/world/camera.h"
#include "platform/world/collider.h"

namespace prairie {
namespace {

// Records the physics hooks its object hears, as "label:hook:other".
class Probe : public Behaviour {
 public:
  // Borrowed from the fixture and used without a null check, so it must be set before the first
  // hook can fire. make() does so as soon as it has added the component.
  std::vector<std::string>* log = nullptr;
  std::string label;
  // A copy of the latest contact as this object saw it. The two objects of a pair get opposite
  // normals.
  Collision last{};
  void on_trigger_enter(Collider& c) override { put("enter", c.game_object().name()); }
  void on_trigger_exit(Collider& c) override { put("exit", c.game_object().name()); }
  void on_collision_enter(const Collision& c) override {
    last = c;
    put("hit", c.game_object->name());
  }
  void on_pointer_down() override { put("down", "pointer"); }
  void put(const char* what, const std::string& other) {
    log->push_back(label + ":" + what + ":" + other);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : e(testing::bare_options()) {}
  Engine e;
  std::vector<std::string> log;
  PhysicsWorld& world() { return *e.system<PhysicsWorld>(); }

  GameObject* make(const std::string& name, glm::vec3 pos) {
    GameObject* g = e.create_object(name);
    g->set_position(pos);
    auto* p = g->add_component<Probe>();
    p->log = &log;
    p->label = name;
    return g;
  }
  // Adds no rigid body, so a box is fixed scenery unless the test gives it one, and two such boxes
  // do not report each other.
  GameObject* box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
    GameObject* g = make(name, pos);
    auto* b = g->add_component<BoxCollider>();
    b->size = size;
    b->is_trigger = trigger;
    return g;
  }
  // The body is kinematic: gravity and contacts leave it where the test puts it, yet having a body
  // lets it pair with fixed triggers.
  GameObject* player(glm::vec3 pos) {
    GameObject* g = make("Player", pos);
    g->add_component<Rigidbody>()->is_kinematic = true;
    g->add_component<CapsuleCollider>();
    return g;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) e.step(0.02f);
  }
  // Hands over the lines and leaves the log empty in one go.
  std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Lines = std::vector<std::string>;

TEST_F(PhysicsTest, TriggerEnterAndExitOncePerEntryOnBothObjects) {
  box("Zone", {10, 0, 0}, {2, 2, 2}, true);
  GameObject* p = player({0, 0, 0});
  steps(3);
  EXPECT_EQ(take(), Lines{});
  // The second round shows that an exit clears the pair, so that coming back counts as a new
  // entry.
  for (int round = 0; round < 2; ++round) {
    p->set_position({10, 0, 0});
    // Five frames inside the zone must still give a single enter for each object.
    steps(5);
    EXPECT_EQ(take(), (Lines{"Zone:enter:Player", "Player:enter:Zone"})) << round;
    p->set_position({0, 0, 0});
    steps(5);
    EXPECT_EQ(take(), (Lines{"Zone:exit:Player", "Player:exit:Zone"})) << round;
  }
}

TEST_F(PhysicsTest, ParentMovesCarryChildTriggers) {
  box("Zone", {10, 0, 0}, {2, 2, 2}, true);
  GameObject* rider = player({0, 0, 0});
  // The hand is made without a Probe or a body of its own. It hears nothing itself, and only the
  // zone's lines show that it arrived along with its parent.
  GameObject* hand = e.create_object("Hand", rider);
  hand->add_component<SphereCollider>()->is_trigger = true;
  steps(2);
  rider->set_position({10, 0, 0});
  steps(2);
  // Both colliders enter in the same move, so the test looks for each line and leaves their order
  // open.
  Lines got = take();
  EXPECT_NE(std::find(got.begin(), got.end(), "Zone:enter:Hand"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "Zone:enter:Player"), got.end());
}

TEST_F(PhysicsTest, StaticSceneryNeverPairsAndTheLayerMatrixFilters) {
  box("Zone", {0, 0, 0}, {4, 4, 4}, true);
  box("Rock", {0, 0, 0}, {1, 1, 1});  // no rigid body on either side
  steps(3);
  EXPECT_EQ(take(), Lines{});

  // The zone is on the default layer 0. The pair is switched off before the player exists, and the
  // player gets its layer while still 20 m away, so no enter can slip in first.
  world().set_layers_collide(8, 0, false);
  GameObject* p = player({20, 0, 0});
  p->set_layer(8);
  p->set_position({0, 0, 0});
  steps(3);
  EXPECT_EQ(take(), Lines{});
  // Switching the pair on reports the overlap that is already there; nobody has to move.
  world().set_layers_collide(8, 0, true);
  steps(2);
  EXPECT_EQ(take(), (Lines{"Zone:enter:Player", "Player:enter:Zone"}));
  // A layer number out of range answers false and is not used as an index.
  EXPECT_FALSE(world().layers_collide(-1, 0));
}

// Leaving the world is silent; coming back while overlapping enters again.
TEST_F(PhysicsTest, LeavingTheWorldFiresNoExitAndReturnEntersAgain) {
  struct Way {
    const char* name;
    std::function<void(GameObject*, bool)> set;
  };
  // Three ways to take an object out of the world and put it back while it stands inside the zone.
  // All three must behave alike.
  std::vector<Way> ways = {
      {"deactivate", [](GameObject* g, bool on) { g->set_active(on); }},
      {"disable collider",
       [](GameObject* g, bool on) { g->get_component<Collider>()->set_enabled(on); }},
      {"disable body",
       [](GameObject* g, bool on) { g->get_component<Rigidbody>()->set_enabled(on); }},
  };
  box("Zone", {0, 0, 0}, {4, 4, 4}, true);
  GameObject* p = player({0, 0, 0});
  steps(2);
  // Drops the lines of the first entry, which is not what is being tested.
  take();
  for (auto& w : ways) {
    w.set(p, false);
    steps(3);
    EXPECT_EQ(take(), Lines{}) << w.name;
    w.set(p, true);
    steps(2);
    EXPECT_EQ(take(), (Lines{"Zone:enter:Player", "Player:enter:Zone"})) << w.name;
  }
  // Destroying the object inside the zone is as silent as the other ways of leaving: the zone
  // hears no exit.
  e.destroy(p);
  steps(2);
  EXPECT_EQ(take(), Lines{});
}

TEST_F(PhysicsTest, FallingBodyHitsTheGroundOnceWithContact) {
  box("Ground", {0, 0, 0}, {20, 1, 20});
  GameObject* ball = make("Ball", {0, 5, 0});
  ball->add_component<SphereCollider>()->radius = 0.5f;
  ball->add_component<Rigidbody>();
  steps(150);
  EXPECT_EQ(take(), (Lines{"Ground:hit:Ball", "Ball:hit:Ground"}));
  // The ground's top is at y = 0.5 and the ball's radius is 0.5, so it rests with its centre at
  // 1.0 and touches at 0.5.
  EXPECT_NEAR(ball->position().y, 1.0f, 0.05f);
  const Collision& c = ball->get_component<Probe>()->last;
  EXPECT_EQ(c.game_object->name(), "Ground");
  EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f);  // towards the receiver
  EXPECT_NEAR(c.point.y, 0.5f, 0.05f);
  // The ground gets the same contact with the normal turned round, pointing down from the ball
  // towards itself.
  EXPECT_NEAR(e.find("/Ground")->get_component<Probe>()->last.normal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, ProjectileWithImpulseHitsTarget) {
  box("Target", {10, 0, 0}, {1, 3, 3});
  GameObject* shot = make("Shot", {0, 0, 0});
  shot->add_component<SphereCollider>()->radius = 0.1f;
  auto* rb = shot->add_component<Rigidbody>();
  rb->mass = 0.5f;
  rb->use_gravity = false;
  rb->add_impulse({10, 0, 0});
  // The impulse acts on the velocity at once: 10 divided by the mass of 0.5 is 20 m/s. The mass
  // therefore has to be set first.
  EXPECT_NEAR(rb->velocity.x, 20.0f, 1e-3f);
  // Ten frames take the shot 4 m, short of the target's near face at 9.5. The 30 that follow are
  // enough for 12 m more.
  steps(10);
  EXPECT_EQ(take(), Lines{});
  steps(30);
  EXPECT_EQ(take(), (Lines{"Target:hit:Shot", "Shot:hit:Target"}));
  EXPECT_NEAR(e.find("/Target")->get_component<Probe>()->last.normal.x, 1.0f, 1e-3f);
  EXPECT_GT(e.find("/Target")->get_component<Probe>()->last.relative_velocity.x, -25.0f);
}

TEST_F(PhysicsTest, ZeroTimeScaleFreezesPhysics) {
  GameObject* ball = make("Ball", {0, 5, 0});
  ball->add_component<SphereCollider>();
  ball->add_component<Rigidbody>();
  steps(5);
  float y = ball->position().y;
  uint64_t n = world().step_count();
  e.set_time_scale(0);
  steps(50);
  EXPECT_EQ(ball->position().y, y);
  // The step counter stands still as well, so a stopped clock means that no physics steps run, not
  // that steps run with zero time.
  EXPECT_EQ(world().step_count(), n);
  e.set_time_scale(1);
  steps(5);
  EXPECT_LT(ball->position().y, y);
}

TEST_F(PhysicsTest, RaycastHonoursMaskTriggersDistanceAndMoves) {
  GameObject* bottle = box("Bottle", {5, 0, 0}, {1, 1, 1});
  bottle->set_layer(11);
  box("Wall", {10, 0, 0}, {1, 1, 1});
  box("Veil", {3, 0, 0}, {1, 1, 1}, true);
  // This box is the nearest of all, but its layer is missing from the default mask, so only the
  // row that asks for all layers finds it.
  box("Hidden", {2, 0, 0}, {1, 1, 1})->set_layer(2);  // "Ignore Raycast"
  glm::vec3 o(0), x(1, 0, 0);

  struct Case {
    uint32_t mask;
    QueryTriggers triggers;
    float reach;
    const char* want;  // null: nothing
    float distance;
  };
  // The expected distance is to the near face, half a metre before the centre: 3 - 0.5 = 2.5 for
  // the veil. With a reach of 4 the bottle's face at 4.5 is too far.
  std::vector<Case> cases = {
      {kDefaultRaycastLayers, QueryTriggers::kHit, 100, "Veil", 2.5f},
      {kDefaultRaycastLayers, QueryTriggers::kIgnore, 100, "Bottle", 4.5f},
      {1u << 0, QueryTriggers::kIgnore, 100, "Wall", 9.5f},  // passes through the bottle
      {1u << 11, QueryTriggers::kHit, 100, "Bottle", 4.5f},
      {1u << 11, QueryTriggers::kHit, 4, nullptr, 0},
      {kAllLayers, QueryTriggers::kHit, 100, "Hidden", 1.5f},
  };
  for (auto& c : cases) {
    // The direction is passed three units long on purpose. Distance and reach must still come out
    // in metres and not in multiples of its length.
    auto hit = world().raycast(o, x * 3.0f, c.reach, c.mask, c.triggers);
    if (!c.want) {
      EXPECT_FALSE(hit) << c.mask;
      continue;
    }
    ASSERT_TRUE(hit) << c.want;
    EXPECT_EQ(hit->game_object()->name(), c.want);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.want;
    EXPECT_NEAR(hit->normal.x, -1, 1e-3f);
  }
  // A teleport is seen by the next frame's queries, even paused, without a physics step.
  e.find("/Wall")->set_position({0, 0, 7});
  e.set_time_scale(0);
  e.step(0.02f);
  auto hit = world().raycast(o, {0, 0, 1}, 100, 1u << 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->game_object()->name(), "Wall");
  // A direction of zero length has no heading, and the query answers with no hit.
  EXPECT_FALSE(world().raycast(o, {0, 0, 0}));
}

TEST_F(PhysicsTest, OverlapSphereIsNearestFirstWithTiesInRegistrationOrder) {
  box("Far", {3, 0, 0}, {1, 1, 1});
  box("TieB", {0, 0, -2}, {1, 1, 1});
  box("Near", {0, 1, 0}, {1, 1, 1});
  box("TieA", {0, 0, 2}, {1, 1, 1});
  box("Out", {0, 0, 9}, {1, 1, 1});
  box("Zone", {-2, 0, 0}, {1, 1, 1}, true)->set_layer(4);
  // A body with two boxes: each is found as itself.
  GameObject* cart = make("Cart", {0, -2.2f, 0});
  cart->add_component<Rigidbody>()->is_kinematic = true;
  auto* front = cart->add_component<BoxCollider>();
  // Puts this box 5 m to the side of its object, outside the 3 m sphere, so the large query must
  // find the cart through its other box alone.
  front->center = {5, 0, 0};
  auto* back = cart->add_component<BoxCollider>();
  back->center = {0, 0, 0};

  auto names = [](const std::vector<Collider*>& cs) {
    Lines out;
    for (auto* c : cs) out.push_back(c->game_object().name());
    return out;
  };
  auto all = world().overlap_sphere({0, 0, 0}, 3.0f);
  // TieB, TieA and Zone are all centred 2 m away and come in the order they were created, not by
  // name. The box called Out is beyond the radius.
  EXPECT_EQ(names(all), (Lines{"Near", "TieB", "TieA", "Zone", "Cart", "Far"}));
  ASSERT_EQ(all.size(), 6u);
  // The name only shows which object was found. This shows which of its two colliders it was.
  EXPECT_EQ(all[4], back);
  // The mask has all bits set but the one for layer 4, which drops the zone. The query after it
  // drops the zone as well, this time for being a trigger.
  EXPECT_EQ(names(world().overlap_sphere({0, 0, 0}, 3.0f, ~(1u << 4))),
            (Lines{"Near", "TieB", "TieA", "Cart", "Far"}));
  EXPECT_EQ(names(world().overlap_sphere({0, 0, 0}, 3.0f, kAllLayers, QueryTriggers::kIgnore)),
            (Lines{"Near", "TieB", "TieA", "Cart", "Far"}));
  EXPECT_EQ(names(world().overlap_sphere({5, -2.2f, 0}, 0.2f)), Lines{"Cart"});
  EXPECT_EQ(world().overlap_sphere({5, -2.2f, 0}, 0.2f).front(), front);
}

TEST_F(PhysicsTest, PointerDownReachesTheColliderUnderThePointer) {
  GameObject* cam = e.create_object("Main Camera");
  cam->set_tag("MainCamera");
  cam->set_position({0, 0, -10});
  cam->add_component<Camera>();
  box("Bottle", {2, 1, 0}, {1, 1, 1});
  box("Crate", {-2, 0, 0}, {1, 1, 1});
  // Goes from the world to the screen and back: the point where the bottle appears must give a ray
  // that leads from the camera to the bottle.
  auto at = main_camera_screen_point({2, 1, 0});
  ASSERT_TRUE(at);
  auto ray = main_camera_ray(*at);
  ASSERT_TRUE(ray);
  EXPECT_NEAR(glm::dot(ray->direction, glm::normalize(glm::vec3(2, 1, 10))), 1.0f, 1e-4f);

  // Press and release both arrive before a single frame. The press must still be delivered,
  // although the pointer is up again when the frame ends.
  e.input().queue_pointer(*at, true);
  e.input().queue_pointer(*at, false);
  e.step(0.02f);
  EXPECT_EQ(take(), Lines{"Bottle:down:pointer"});
  e.input().queue_pointer({5, 5}, true);  // empty sky
  e.step(0.02f);
  e.input().queue_pointer({5, 5}, false);
  e.step(0.02f);
  EXPECT_EQ(take(), Lines{});
  // Paused games still take touches.
  e.set_time_scale(0);
  auto crate = main_camera_screen_point({-2, 0, 0});
  e.input().queue_pointer(*crate, true);
  e.step(0.02f);
  EXPECT_EQ(take(), Lines{"Crate:down:pointer"});
}

TEST_F(PhysicsTest, DisabledBehavioursHearNothing) {
  // Disables only the zone's listener. Its collider stays in the world, so the player still hears
  // the enter.
  box("Zone", {0, 0, 0}, {4, 4, 4}, true)->get_component<Probe>()->set_enabled(false);
  player({0, 0, 0});
  steps(2);
  EXPECT_EQ(take(), Lines{"Player:enter:Zone"});
}

TEST_F(PhysicsTest, ShapeEditsAndScaleAreFollowed) {
  GameObject* z = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
  player({3, 0, 0});
  steps(2);
  EXPECT_EQ(take(), Lines{});
  // Scaled by 8 the zone reaches from -4 to 4 along x and takes in the player at 3. At scale 1 it
  // ends at 0.5.
  z->set_local_scale({8, 1, 1});
  steps(2);
  EXPECT_EQ(take(), (Lines{"Zone:enter:Player", "Player:enter:Zone"}));
  z->set_local_scale({1, 1, 1});
  steps(2);
  EXPECT_EQ(take(), (Lines{"Zone:exit:Player", "Player:exit:Zone"}));
  // Gives the same extent through the collider's own size, so a change to either one has to reach
  // the physics shape.
  z->get_component<BoxCollider>()->size = {8, 1, 1};
  steps(2);
  EXPECT_EQ(take(), (Lines{"Zone:enter:Player", "Player:enter:Zone"}));
}

}  // namespace
}  // namespace prairie

namespace prairie {
namespace {

// The collision matrix and gravity come from content, by layer name.
TEST(PhysicsSettingsTest, MatrixAndGravityLoadFromContentAndBadNamesAreNamed) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("prairie_physics_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  std::ofstream(dir / "build.json")
      << R"({"scenes": [], "layers": {"0": "Default", "8": "Player", "11": "BottleLayer"}})";
  // Rewrites the physics settings with the given layer pairs. It has to be called before an engine
  // is made, since the constructor reads them. The names refer to the layers listed in build.json
  // above.
  auto settings = [&](const std::string& pairs) {
    std::ofstream(dir / "data/physics.json")
        << R"({"type": "PhysicsSettings", "fields": {"gravity": [0, -20, 0], )"
        << R"("ignoreCollisions": )" << pairs << "}}";
  };
  EngineOptions o;
  o.content_dir = dir.string();
  settings(R"([{"a": "Player", "b": "BottleLayer"}])");
  {
    Engine e(o);
    auto& w = *e.system<PhysicsWorld>();
    EXPECT_FALSE(w.layers_collide(8, 11));
    // The pair is listed in one order only, and the matrix must hold it in both.
    EXPECT_FALSE(w.layers_collide(11, 8));
    EXPECT_TRUE(w.layers_collide(8, 8));
    EXPECT_TRUE(w.layers_collide(0, 11));
    EXPECT_EQ(w.gravity(), glm::vec3(0, -20, 0));
  }
  settings(R"([{"a": "Player", "b": "Bottles"}])");
  try {
    // The constructor itself must throw, so the line after it is reached only when the bad name
    // went unnoticed.
    Engine e(o);
    ADD_FAILURE() << "an unknown layer loaded";
  } catch (const ContentError& err) {
    // The error names the file relative to the content directory, not by its full path.
    EXPECT_EQ(err.file(), "data/physics.json");
    EXPECT_NE(std::string(err.what()).find("Bottles"), std::string::npos);
  }
  fs::remove_all(dir);
}

// Colliders piled on each other cost the broadphase a visit for every overlapping pair: past
// the budget the scene's colliders are left out, with an error naming its file and the pile,
// and the next scene has physics again.
TEST(PhysicsPile, AScenePilingPastTheBudgetIsLeftOutWithAnErrorNamingItsFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("prairie-pile-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": [
      {"index": 0, "name": "Pile", "file": "scenes/pile.json"},
      {"index": 1, "name": "Spread", "file": "scenes/spread.json"}]})";
  // Writes a scene of 60 boxes in a row along x. With a spacing of 0 they all sit at (0, 2, 5);
  // with 3 they stand apart, the last one at x = 177.
  auto scene = [&](const char* file, float spacing) {
    std::string objects;
    for (int i = 0; i < 60; ++i)  // 1,770 pairs when piled
      objects += std::string(i ? "," : "") + R"({"name": "B", "position": [)" +
                 std::to_string(spacing * i) +
                 R"(, 2, 5], "components": [{"type": "BoxCollider"}]})";
    std::ofstream(dir / file) << R"({"objects": [)" << objects << "]}";
  };
  scene("scenes/pile.json", 0);
  scene("scenes/spread.json", 3);
  EngineOptions o;
  o.content_dir = dir.string();
  LogCapture::ensure_installed();
  // The same pile is tried against a budget of 1000, which its 1,770 pairs exceed, and against the
  // default, which takes it without an error.
  for (size_t budget : {size_t{1000}, kDefaultOverlapBudget}) {
    SCOPED_TRACE(budget);
    Engine e(o);
    auto& w = *e.system<PhysicsWorld>();
    w.set_overlap_budget(budget);
    // Marks the place in the log, so that only errors from this load are counted.
    uint64_t mark = LogCapture::get().mark();
    e.load_scene_now("Pile");
    e.step(1.0f / 60);
    auto errors = LogCapture::get().errors_since(mark);
    bool refused = budget < 1770;
    EXPECT_EQ(w.refused_pile(), refused);
    // A ray straight down on the pile. It finds something only if the scene's colliders went into
    // the world.
    EXPECT_EQ(w.raycast({0, 10, 5}, {0, -1, 0}).has_value(), !refused);
    ASSERT_EQ(errors.size(), refused ? 1u : 0u);
    if (refused) {
      EXPECT_NE(errors[0].text.find("physics: scenes/pile.json: more than 1000 pairs of colliders "
                                    "overlap, piled around (0.0, 2.0, 5.0)"),
                std::string::npos)
          << errors[0].text;
    }
    // The next scene, with the same number of colliders apart, goes in whole.
    mark = LogCapture::get().mark();
    e.load_scene_now("Spread");
    e.step(1.0f / 60);
    EXPECT_FALSE(w.refused_pile());
    EXPECT_TRUE(LogCapture::get().errors_since(mark).empty());
    EXPECT_TRUE(w.raycast({0, 10, 5}, {0, -1, 0}));
    // Hits the last box of the row, so the scene went in to its end and not just up to some limit.
    EXPECT_TRUE(w.raycast({177, 10, 5}, {0, -1, 0}));
  }
  fs::remove_all(dir);
}

// The same pile made in play (instantiated after the load) is caught before the next step.
TEST(PhysicsPile, APileMadeInPlayIsCaughtBeforeTheNextStep) {
  Engine e(testing::bare_options());
  auto& w = *e.system<PhysicsWorld>();
  w.set_overlap_budget(1000);
  GameObject* ground = e.create_object("Ground");
  ground->add_component<BoxCollider>()->size = {10, 1, 10};
  // Lets the ground enter the world in a step of its own, before the pile exists.
  e.step(1.0f / 60);
  EXPECT_FALSE(w.refused_pile());
  // These boxes and the ground all share the origin, so 61 colliders make 1,830 pairs, well past
  // the budget of 1000.
  for (int i = 0; i < 60; ++i) e.create_object("B")->add_component<BoxCollider>();
  e.step(1.0f / 60);
  EXPECT_TRUE(w.refused_pile());
  // The ray would have met the ground as well. Once a pile is refused, colliders that were there
  // before it are left out too.
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, -1, 0}));
}

}  // namespace
}  // namespace prairie
