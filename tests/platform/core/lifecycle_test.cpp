// Lifecycle hooks and the frame order, seen through a behaviour that records its hooks.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

using Log = std::vector<std::string>;

// Steps a real engine by hand and compares the hooks that ran, as text in one shared log, with the
// exact list expected. Recorder components write the "r:" lines, and ProbeSystem adds "physics"
// and "animation" while probing is on. The log and the probing flag live outside the fixture and
// outlast a test, so SetUp resets both. The log keeps growing, so a test clears it just before the
// stretch it wants to compare. The two transform tests at the end share the engine but leave the
// log alone.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine member is built before SetUp runs, so anything logged while it was being built is
    // dropped here too.
    hook_log().clear();
    ProbeSystem::probing() = false;
  }
  // Runs while the engine still exists, so its destruction happens with probing off.
  void TearDown() override { ProbeSystem::probing() = false; }
  Engine e{bare_options()};
};

TEST_F(Lifecycle, FrameOrderIsInputPhysicsStartUpdateCallsSequencesAnimationLateThenEnd) {
  GameObject* go = e.create_object("A");
  auto* r = go->add_component<Recorder>();
  // The delayed call and the sequence both wait for a step, even with a delay of 0: the log
  // checked below holds neither.
  r->call_later("Fire", 0);
  r->start_sequence(r->Ticks());
  EXPECT_EQ(hook_log(), (Log{"r:awake", "r:enable"}));
  hook_log().clear();
  ProbeSystem::probing() = true;
  e.destroy(go);  // outside a frame: at once, so schedule it from inside instead
  EXPECT_EQ(hook_log(), (Log{"r:disable", "r:destroy"}));

  hook_log().clear();
  go = e.create_object("B");
  r = go->add_component<Recorder>();
  r->call_later("Fire", 0);
  r->start_sequence(r->Ticks());
  hook_log().clear();
  // The expected list has a single "physics" entry, so the step is exactly one fixed step long.
  e.step(e.fixed_delta_time());
  // One "r:call" and one "r:seq", although the destroyed recorder had asked for both as well: its
  // pending work went with it.
  EXPECT_EQ(hook_log(),
            (Log{"physics", "r:start", "r:update", "r:call", "r:seq", "animation", "r:late"}));

  // A destroy asked for during the frame happens at its end, after the late hooks.
  hook_log().clear();
  // The earlier call ran once and is spent, so it is asked for again. The sequence is not
  // restarted, yet "r:seq" comes back because it is still running.
  r->call_later("Fire", 0);
  // The handle tells whether the object still exists; after the step below, go dangles and must
  // not be used.
  Handle<GameObject> h(go);
  // Run as input, the destroy counts as asked for inside a frame and is put off. The same call
  // made directly, as at the top of this test, acts at once.
  e.run_as_input([&] { e.destroy(go); });
  EXPECT_TRUE(h.is_set());
  e.step(e.fixed_delta_time());
  EXPECT_EQ(hook_log(), (Log{"physics", "r:update", "r:call", "r:seq", "animation", "r:late",
                             "r:disable", "r:destroy"}));
  EXPECT_FALSE(h.is_set());
}

TEST_F(Lifecycle, InactiveObjectIsCreatedAtFirstActivationAndEnabledAtEveryOne) {
  GameObject* parent = e.create_object("P");
  // Switched off before the child and its component exist, so adding the component cannot run
  // awake. The child itself stays switched on; it is the parent that holds it back.
  parent->set_active(false);
  GameObject* child = e.create_object("C", parent);
  auto* r = child->add_component<Recorder>();
  e.step(0.02f);
  EXPECT_TRUE(hook_log().empty()) << "no hooks run below an inactive parent";
  EXPECT_FALSE(r->started());

  // Activation runs awake and enable at once, without a step; start waits for the next one.
  parent->set_active(true);
  EXPECT_EQ(hook_log(), (Log{"r:awake", "r:enable"}));
  e.step(0.02f);
  parent->set_active(false);
  parent->set_active(true);
  EXPECT_EQ(hook_log(),
            (Log{"r:awake", "r:enable", "r:start", "r:update", "r:late", "r:disable", "r:enable"}));

  // Switched off and on many times, it is created once and started once.
  hook_log().clear();
  for (int i = 0; i < 3; ++i) {
    child->set_active(false);
    child->set_active(true);
  }
  // Gives a second start the chance to run; without a step the zero count below would prove
  // nothing.
  e.step(0.02f);
  EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "r:awake"), 0);
  EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "r:start"), 0);
  EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "r:enable"), 3);
}

TEST_F(Lifecycle, DisabledBehaviourGetsNoUpdatesAndStartsWhenFirstEnabled) {
  GameObject* go = e.create_object("A");
  auto* r = go->add_component<Recorder>();
  hook_log().clear();
  // Disabled after awake but before any step, so start is still owed and must survive the idle
  // frame below.
  r->set_enabled(false);
  EXPECT_EQ(hook_log(), (Log{"r:disable"})) << "disabling runs only the disable hook";
  hook_log().clear();
  e.step(0.02f);
  EXPECT_TRUE(hook_log().empty());
  r->set_enabled(true);
  e.step(0.02f);
  EXPECT_EQ(hook_log(), (Log{"r:enable", "r:start", "r:update", "r:late"}));
}

TEST_F(Lifecycle, BehaviourWithoutFrameHooksIsNotVisitedPerFrame) {
  // Compared with a baseline, so updaters the engine already has do not matter.
  size_t before = e.updater_count();
  for (int i = 0; i < 100; ++i) e.create_object("q")->add_component<Quiet>();
  EXPECT_EQ(e.updater_count(), before);
  e.create_object("r")->add_component<Recorder>();
  EXPECT_EQ(e.updater_count(), before + 1);
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
  struct Spawner : Behaviour {
    // Limits the spawning to one object; otherwise the second step would log another awake and
    // enable.
    bool done = false;
    void update() override {
      if (done) return;
      done = true;
      // Awake and enable run inside this call, in the middle of the update pass. The new object
      // joins neither the rest of that pass nor the late pass of the same frame.
      engine().create_object("spawned")->add_component<Recorder>();
    }
  };
  e.create_object("A")->add_component<Spawner>();
  e.step(0.02f);
  EXPECT_EQ(hook_log(), (Log{"r:awake", "r:enable"}))
      << "no start, update or late hook until the next frame";
  hook_log().clear();
  e.step(0.02f);
  EXPECT_EQ(hook_log(), (Log{"r:start", "r:update", "r:late"}));
}

TEST_F(Lifecycle, TransformsFollowParentsAndKeepWorldOnReparent) {
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B", a);
  a->set_position({10, 0, 0});
  a->set_euler_angles({0, 90, 0});
  // A quarter turn about y takes the offset (0, 0, 1) to (1, 0, 0), so B lands at x = 10 + 1 = 11,
  // z = 0.
  b->set_local_position({0, 0, 1});  // one metre in front of A, whose forward is now +x
  glm::vec3 p = b->position();
  EXPECT_NEAR(p.x, 11, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
  EXPECT_NEAR(a->forward().x, 1, 1e-4);
  // Without a second argument the world placement is kept: B takes over the 11 and the 90 degrees
  // it had through A. The next test passes false to keep the local values instead.
  b->set_parent(nullptr);
  EXPECT_NEAR(b->position().x, 11, 1e-4);
  EXPECT_NEAR(b->euler_angles().y, 90, 1e-3);
  EXPECT_EQ(b->path(), "/B");
  EXPECT_EQ(e.find("/B"), b);

  glm::vec3 angles[] = {{0, 0, 0}, {30, 45, 60}, {-20, 200, 10}, {89, 10, 0}};
  for (glm::vec3 in : angles) {
    glm::quat q = quat_from_euler_deg(in);
    glm::quat back = quat_from_euler_deg(euler_deg_from_quat(q));
    // Different angle triples can describe one rotation, so rotations are compared instead of
    // angles. q and -q are the same rotation too, hence the absolute value: 1 means equal.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1, 1e-4) << in.x << "," << in.y << "," << in.z;
  }
}

// World transforms are kept between reads: every change above an object must show in it.
TEST_F(Lifecycle, AWorldPositionReadAgainFollowsEveryChangeAboveIt) {
  GameObject* top = e.create_object("Top");
  GameObject* mid = e.create_object("Mid", top);
  GameObject* leaf = e.create_object("Leaf", mid);
  GameObject* other = e.create_object("Other");
  mid->set_local_position({0, 0, 1});
  leaf->set_local_position({0, 0, 1});
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-4f; };
  // The changes pile up, so leaf_at depends on all the rows before it and the rows cannot be
  // reordered alone. For example, after the turn the leaf is 2 along +x from (5, 0, 0), giving 7;
  // doubling the scale makes that 4, giving 9. Joining the other parent with false keeps mid's
  // local (0, 1, 1), and the leaf's (0, 0, 1) on top gives (0, 1, 2).
  struct Case {
    const char* what;
    std::function<void()> change;
    glm::vec3 leaf_at;
  } cases[] = {
      {"as built", [] {}, {0, 0, 2}},
      {"the grandparent moves",
       [&] {
         top->set_position({5, 0, 0});
       },
       {5, 0, 2}},
      {"the grandparent turns",
       [&] {
         top->set_euler_angles({0, 90, 0});
       },
       {7, 0, 0}},
      {"the grandparent grows", [&] { top->set_local_scale(glm::vec3(2)); }, {9, 0, 0}},
      {"the parent moves",
       [&] {
         mid->set_local_position({0, 1, 1});
       },
       {9, 2, 0}},
      {"the parent joins another", [&] { mid->set_parent(other, false); }, {0, 1, 2}},
      {"that one moves",
       [&] {
         other->set_position({0, 0, -2});
       },
       {0, 1, 0}},
      {"the leaf itself moves",
       [&] {
         leaf->set_local_position({1, 0, 0});
       },
       {1, 1, -1}},
  };
  for (auto& c : cases) {
    // The leaf is read after each change, so a world transform kept from the previous row would
    // show up as the old position.
    c.change();
    EXPECT_TRUE(near(leaf->position(), c.leaf_at))
        << c.what << ": " << leaf->position().x << "," << leaf->position().y << ","
        << leaf->position().z;
    // The leaf's own origin taken to world space, and the translation column of its matrix below,
    // must agree with position().
    EXPECT_TRUE(near(leaf->transform_point({0, 0, 0}), c.leaf_at)) << c.what;
    EXPECT_TRUE(near(glm::vec3(leaf->local_to_world()[3]), c.leaf_at)) << c.what;
  }
}

}  // namespace
}  // namespace prairie::testing
