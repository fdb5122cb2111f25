// Animation controllers: parameters drive transitions, hooks run in order, clip events call
// operations by name, root motion can be taken over, and broken controllers fail to load.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/media/animation.h"
#include "platform/test_support.h"

namespace prairie::testing {

// Records "label:hook" for each call.
class TestHook : public StateMachineBehaviour {
 public:
  // Content sets this for each state ("idle", "chase", "attack"), so one hook type can tell in the
  // log which state was called.
  std::string label = "hook";
  static void bind(ClassBuilder<TestHook>& b) { b.field("label", &TestHook::label); }
  void on_state_enter(Animator&, const AnimatorStateInfo&, int) override {
    hook_log().push_back(label + ":enter");
  }
  void on_state_update(Animator&, const AnimatorStateInfo&, int) override {
    hook_log().push_back(label + ":update");
  }
  void on_state_exit(Animator&, const AnimatorStateInfo&, int) override {
    hook_log().push_back(label + ":exit");
  }
  void on_state_move(Animator&, const AnimatorStateInfo&, int) override {
    hook_log().push_back(label + ":move");
  }
  void on_state_ik(Animator&, const AnimatorStateInfo&, int) override {
    hook_log().push_back(label + ":ik");
  }
};

// Takes over the root motion and keeps what the animator offered.
class MotionTaker : public Behaviour {
 public:
  glm::vec3 offered{0};
  int calls = 0;
  // Nothing is bound, as content has no field to set and no operation to call here.
  static void bind(ClassBuilder<MotionTaker>&) {}
  // While this hook is on the object, the animator leaves the position alone. The sum in offered
  // is the motion it would have applied. The object must also have an Animator, because the lookup
  // is not checked for null.
  void on_animator_move() override {
    ++calls;
    offered += game_object().get_component<Animator>()->delta_position();
  }
};

}  // namespace prairie::testing

PRAIRIE_TYPE_NAMED(prairie::testing::TestHook, "TestHook")
PRAIRIE_TYPE_NAMED(prairie::testing::MotionTaker, "MotionTaker")

namespace prairie::testing {
namespace {

using Log = std::vector<std::string>;

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { hook_log().clear(); }
  // The controller is set before the first step. The start state is entered during that step, so
  // tests step once before they look at the state or play another.
  Animator* make(const std::string& name = "Enemy") {
    GameObject* g = e.create_object(name);
    auto* a = g->add_component<Animator>();
    a->controller = e.content().load<AnimatorController>("data/anim_enemy.json");
    return a;
  }
  // Log entries of state hooks only (not the recorder's frame hooks).
  static Log hooks() {
    Log out;
    for (auto& s : hook_log())
      if (s.rfind("r:", 0) != 0) out.push_back(s);
    return out;
  }
  // Members are destroyed in reverse order of declaration. Below e, the controller would be freed
  // while animators in the engine still point to it.
  std::unique_ptr<AnimatorController> owned;  // code-built; outlives the engine's objects
  Engine e{fixture_options()};
};

TEST_F(AnimationTest, ParametersDriveTransitionsAndHooksRunInOrder) {
  Animator* a = make();
  e.step(0.02f);
  EXPECT_EQ(hooks(), (Log{"idle:enter", "idle:update", "idle:move"}));
  EXPECT_EQ(a->current_state_name(), "Idle");

  hook_log().clear();
  a->set_bool("IsChasing", true);
  e.step(0.02f);
  EXPECT_EQ(hooks(), (Log{"idle:exit", "chase:enter", "chase:update", "chase:move"}));

  hook_log().clear();
  // IsChasing stays true from before; both flags together keep the attack state from leaving.
  a->set_bool("IsAttacking", true);
  e.step(0.02f);
  e.step(0.02f);
  EXPECT_EQ(hooks(), (Log{"chase:exit", "attack:enter", "attack:update", "attack:move",
                          "attack:update", "attack:move"}))
      << "one transition a step, then the new state stays while its condition holds";

  // A trigger from any state is consumed by the transition it fires.
  hook_log().clear();
  a->set_trigger("Hit");
  EXPECT_TRUE(a->get_bool("Hit"));
  e.step(0.02f);
  EXPECT_EQ(a->current_state_name(), "Hurt");
  EXPECT_FALSE(a->get_bool("Hit"));
  // Hurt logs nothing, so the exit from attack is the sole entry.
  EXPECT_EQ(hooks(), (Log{"attack:exit"}));

  // The one-shot clip leaves at its end (0.4 s), by exit time, to Idle.
  for (int i = 0; i < 19; ++i) e.step(0.02f);
  // 19 steps of 0.02 s make 0.38 s, just short of the end at 0.4 s. The next step reaches it. The
  // step that entered Hurt adds no time to the clip.
  EXPECT_EQ(a->current_state_name(), "Hurt");
  e.step(0.02f);
  EXPECT_EQ(a->current_state_name(), "Idle");
}

TEST_F(AnimationTest, ExitTimeBelowOneOnALoopWaitsForTheNextPass) {
  // A looping clip with exit time 0.5 and a condition that turns true after the first pass.
  owned = std::make_unique<AnimatorController>();
  AnimatorController* c = owned.get();
  c->parameters.push_back({"Go", AnimatorParameterType::kBool, 0});
  c->states.resize(2);
  c->states[0].name = "Loop";
  c->states[1].name = "Next";
  AnimatorTransitionDef t;
  t.from = "Loop";
  t.to = "Next";
  t.has_exit_time = true;
  t.exit_time = 0.5f;
  t.conditions.push_back({"Go", AnimatorConditionDef::kIf, 0});
  c->transitions.push_back(t);
  // A controller built in code does not come through the content loader, so the test validates it
  // here. The file name is what an error would report.
  LoadContext ctx;
  ctx.file = "code";
  c->validate(ctx);

  GameObject* g = e.create_object("Loop");
  auto* a = g->add_component<Animator>();
  a->controller = c;
  for (int i = 0; i < 30; ++i) e.step(0.02f);  // 0.6 s: past the first 0.5
  // The exit point of the first pass, 0.5 s, is already behind, so the condition alone must not
  // fire the transition at once. It has to wait for 1.5 s, the same point of the second pass.
  a->set_bool("Go", true);
  for (int i = 0; i < 44; ++i) e.step(0.02f);  // 1.48 s
  EXPECT_EQ(a->current_state_name(), "Loop");
  // Two steps, from 1.48 to 1.52 s, so that rounding around 1.50 does not matter.
  e.step(0.02f);
  e.step(0.02f);  // 1.52 s: the second pass of 0.5
  EXPECT_EQ(a->current_state_name(), "Next");
}

TEST_F(AnimationTest, ClipEventsCallOperationsByNameInTimeOrderOncePerLoop) {
  Animator* a = make();
  auto* r = a->game_object().add_component<Recorder>();
  e.step(0.02f);
  a->set_bool("IsChasing", true);
  a->set_bool("IsAttacking", true);  // so the attack state stays
  a->play("Attack");
  hook_log().clear();
  for (int i = 0; i < 15; ++i) e.step(0.02f);  // 0.3 s: past the event at 0.25
  // The event at 0.25 s adds 2 and the one at 0.5 s adds 1, hence 2 here and 3 after the next 0.3
  // s.
  EXPECT_EQ(r->fired, 2);
  for (int i = 0; i < 15; ++i) e.step(0.02f);  // 0.6 s: past 0.5
  EXPECT_EQ(r->fired, 3);
  hook_log().clear();
  // Goes from 0.6 to 1.6 s and so passes the end of the loop. The events come up at 1.25 and 1.5
  // s, once each, in that order.
  e.step(1.0f);  // one whole loop in one step: both again, earlier first
  Log calls;
  for (auto& s : hook_log())
    if (s.find(":call") != std::string::npos) calls.push_back(s);
  EXPECT_EQ(calls, (Log{"r:call2", "r:call"}));

  // No behaviour with the operation: a loud error, not silence.
  Animator* lone = make("Lone");
  e.step(0.02f);
  lone->set_bool("IsChasing", true);
  lone->set_bool("IsAttacking", true);
  lone->play("Attack");
  // Cleared just before the step, so a match can only come from that step. Its 0.3 s passes the
  // event at 0.25 s but not the one at 0.5 s.
  LogCapture::get().clear();
  e.step(0.3f);
  EXPECT_TRUE(LogCapture::get().contains(
      "animation event 'FireWith' of clip 'shoot' on /Lone has no receiver"));
  LogCapture::get().clear();
}

TEST_F(AnimationTest, RootMotionMovesTheObjectUnlessABehaviourTakesItOver) {
  Animator* a = make("Runner");
  a->apply_root_motion = true;
  e.step(0.02f);
  a->play("Chase");
  e.step(0.5f);
  EXPECT_NEAR(a->game_object().position().z, 1.0f, 1e-4f) << "2 units a second for half a second";

  Animator* b = make("Held");
  b->apply_root_motion = true;
  auto* taker = b->game_object().add_component<MotionTaker>();
  e.step(0.02f);
  b->play("Chase");
  e.step(0.5f);
  EXPECT_EQ(b->game_object().position(), glm::vec3(0));
  EXPECT_NEAR(taker->offered.z, 1.0f, 1e-4f);
  // One call for the step in the start state and one for the step in Chase, so the hook runs
  // whether or not there is much motion.
  EXPECT_EQ(taker->calls, 2) << "called at every animation step";
}

TEST_F(AnimationTest, RunsOnScaledTimeAndResetsWhenSwitchedOff) {
  Animator* a = make();
  e.step(0.02f);
  a->set_trigger("Hit");
  e.step(0.02f);
  ASSERT_EQ(a->current_state_name(), "Hurt");
  e.set_time_scale(0);
  // 1.2 s of steps, three times the length of the Hurt clip, which would have ended long ago on
  // unscaled time.
  for (int i = 0; i < 60; ++i) e.step(0.02f);
  EXPECT_EQ(a->current_state_name(), "Hurt") << "paused game time holds the clip";
  e.set_time_scale(1);

  a->set_integer("Lives", 1);
  // No step in between: the parameters are back at their defaults as soon as the object has been
  // switched off and on. The next step enters the start state anew.
  a->game_object().set_active(false);
  a->game_object().set_active(true);
  EXPECT_EQ(a->get_integer("Lives"), 3) << "parameters back to their defaults";
  EXPECT_FLOAT_EQ(a->get_float("Speed"), 0.5f);
  hook_log().clear();
  e.step(0.02f);
  EXPECT_EQ(a->current_state_name(), "Idle");
  EXPECT_EQ(hooks().front(), "idle:enter");
}

TEST_F(AnimationTest, EachAnimatorHasItsOwnHooksAndUnknownParametersChangeNothing) {
  Animator* a = make("A");
  Animator* b = make("B");
  TestHook* ha = a->get_behaviour<TestHook>();
  TestHook* hb = b->get_behaviour<TestHook>();
  ASSERT_TRUE(ha && hb);
  // Both animators use the same controller file, yet each has its own hook object, so state kept
  // in a hook is not shared between them.
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ha->label, "idle");

  // A setter of the wrong type leaves the value as it was, and a setter for an unknown name does
  // not create the parameter.
  a->set_bool("Speed", true);  // a float parameter
  a->set_float("Nope", 1);
  EXPECT_FLOAT_EQ(a->get_float("Speed"), 0.5f);
  EXPECT_FALSE(a->parameter("Nope").has_value());
  EXPECT_TRUE(values_equal(*a->parameter("Lives"), Value(3)));
}

TEST_F(AnimationTest, BrokenControllersNameTheFileAndPlace) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"data/anim_bad_condition.json",
       "/fields/transitions/0/conditions/0/parameter: no parameter named 'Walk'"},
      {"data/anim_bad_mode.json", "this mode does not apply to a float parameter"},
      {"data/anim_bad_hook.json", "/fields/states/0/behaviours/0/fields"},
      {"data/anim_no_condition.json", "needs a condition or an exit time"},
  };
  for (const Case& c : cases) {
    try {
      e.content().load<AnimatorController>(c.file);
      // Unlike FAIL, this does not leave the function, so the remaining files are still tried.
      ADD_FAILURE() << c.file << " loaded";
    } catch (const ContentError& ex) {
      EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
      EXPECT_EQ(ex.file(), c.file);
    }
  }
}

}  // namespace
}  // namespace prairie::testing
