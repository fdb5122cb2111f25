// Delayed calls by name and timed sequences.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Each test gets a new engine with no scene loaded by the fixture; the tests create their own
// objects and move time on by stepping.
class Scheduling : public ::testing::Test {
 protected:
  void SetUp() override { hook_log().clear(); }
  // Adding 0.5 before the cast rounds to the nearest whole number of steps. The division may give
  // 5.9999 for run(0.06), which a bare cast would cut to 5 steps instead of 6.
  void run(double seconds, float dt = 0.01f) {
    for (int i = 0; i < static_cast<int>(seconds / dt + 0.5); ++i) e.step(dt);
  }
  Engine e{bare_options()};
};

TEST_F(Scheduling, DelayedCallRunsOnScaledTimeAndFreezesAtScaleZero) {
  auto* r = e.create_object("A")->add_component<Recorder>();
  r->call_later("Fire", 1.0f);
  run(0.5);
  e.set_time_scale(0);
  run(5);
  EXPECT_EQ(r->fired, 0) << "paused time does not bring the call nearer";
  EXPECT_TRUE(r->is_call_pending("Fire"));
  // By now 0.5 s of the 1 s delay has passed, and the 5 s at scale 0 added nothing. At scale 2,
  // 0.2 s counts as 0.4 and brings it to 0.9; a further 0.06 s counts as 0.12 and brings it to
  // 1.02, so the call fires.
  e.set_time_scale(2);
  run(0.2);
  EXPECT_EQ(r->fired, 0);
  run(0.06);
  EXPECT_EQ(r->fired, 1);
  EXPECT_FALSE(r->is_call_pending("Fire"));
}

TEST_F(Scheduling, DelayedCallFiresWhileInactiveAndIsDroppedWithItsBehaviour) {
  GameObject* go = e.create_object("A");
  auto* r = go->add_component<Recorder>();
  r->call_later("Fire", 0.1f);
  go->set_active(false);
  run(0.2);
  EXPECT_EQ(r->fired, 1) << "calls belong to the behaviour and go on while its object is off";

  r->call_later("Fire", 0.1f);
  // Destroyed while a call is still pending. The run that follows goes past its due time, so a
  // call left in the queue would show up in the count.
  e.destroy(go);
  run(0.3);
  EXPECT_EQ(e.pending_call_count(), 0u);
}

TEST_F(Scheduling, UnknownNameIsALoudError) {
  auto* r = e.create_object("A")->add_component<Recorder>();
  EXPECT_THROW(r->call_later("NoSuchMethod", 1), std::logic_error);
  EXPECT_THROW(r->start_sequence("NoSuchSequence"), std::logic_error);
}

// A type whose bind lists some of its members: the listed ones are reached by member, the
// others are refused at the call, naming this file.
class Listed : public Recorder {
 public:
  // Takes in what Recorder binds and adds one operation, so Fire and Ticks can be reached through
  // a Listed as well.
  static void bind(ClassBuilder<Listed>& b) { b.base<Recorder>().op("Own", &Listed::Own); }
  void Own() { rec("own"); }
  void Unlisted() {}
  Task UnlistedSequence() { co_return; }
};

TEST_F(Scheduling, MembersNameCallsAndSequencesThroughTheBindingTable) {
  auto* l = e.create_object("A")->add_component<Listed>();
  // Both calls are due at 0.05 s. One is cancelled before then, so the run of 0.1 s must show
  // "own" in the log and leave fired at 0.
  l->call_later(&Listed::Own, 0.05f);
  l->call_later(&Recorder::Fire, 0.05f);  // bound by the base type
  EXPECT_TRUE(l->is_call_pending(&Listed::Own));
  EXPECT_TRUE(l->is_call_pending("Fire")) << "the member form schedules under the bound name";
  l->cancel_call(&Recorder::Fire);
  EXPECT_FALSE(l->is_call_pending(&Recorder::Fire));
  run(0.1);
  EXPECT_EQ(l->fired, 0);
  EXPECT_NE(std::find(hook_log().begin(), hook_log().end(), "r:own"), hook_log().end());

  EXPECT_TRUE(l->start_sequence(&Recorder::Ticks));
  run(0.02);
  EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "r:seq"), 2);

  // Returns the text of the error, or "no error" when the call went through, which then fails both
  // searches below. An exception of another type is not caught and fails the test.
  auto refused = [](auto&& call) {
    try {
      call();
    } catch (const std::logic_error& err) {
      return std::string(err.what());
    }
    return std::string("no error");
  };
  for (const std::string& msg : {refused([&] { l->call_later(&Listed::Unlisted, 1); }),
                                 refused([&] { l->call_repeating(&Listed::Unlisted, 1, 1); }),
                                 refused([&] { l->cancel_call(&Listed::Unlisted); }),
                                 refused([&] { l->is_call_pending(&Listed::Unlisted); }),
                                 refused([&] { l->start_sequence(&Listed::UnlistedSequence); })}) {
    // The message has to name the file of the caller, so that the wrong member can be found from
    // the error alone.
    EXPECT_NE(msg.find("scheduling_test.cpp:"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Listed"), std::string::npos) << msg;
  }
  // Own has fired and Fire was cancelled, so anything left here would have been queued by a
  // refused call.
  EXPECT_EQ(e.pending_call_count(), 0u);
}

// A misspelt name has to throw. If it were taken as nothing to cancel, or as not pending, the real
// call would still fire and the mistake would go unseen.
TEST_F(Scheduling, CancellingOrAskingAfterAnUnknownNameIsALoudError) {
  auto* r = e.create_object("A")->add_component<Recorder>();
  EXPECT_THROW(r->cancel_call("Fier"), std::logic_error);
  EXPECT_THROW(r->is_call_pending("Fier"), std::logic_error);
}

TEST_F(Scheduling, CancelAndRepeat) {
  auto* r = e.create_object("A")->add_component<Recorder>();
  r->call_repeating("Fire", 0.1f, 0.1f);
  // Due at 0.1, 0.2, 0.3, 0.4 and 0.5 s, so five calls. Ending at 0.55 keeps small rounding errors
  // in the summed steps from deciding the count.
  run(0.55);
  EXPECT_EQ(r->fired, 5);
  r->cancel_call("Fire");
  run(0.5);
  EXPECT_EQ(r->fired, 5);
}

TEST_F(Scheduling, CallsDueTogetherRunInTheOrderTheyWereAskedFor) {
  auto* a = e.create_object("A")->add_component<Recorder>();
  auto* b = e.create_object("B")->add_component<Recorder>();
  a->label = "a";
  b->label = "b";
  b->call_later("Fire", 0.05f);
  a->call_later("Fire", 0.05f);
  a->call_later("Fire", 0.01f);
  hook_log().clear();
  // One long step makes all three calls due together. The earlier due time goes first, so a's 0.01
  // s call leads although it was asked for last; the two at 0.05 s follow in the order of the
  // requests, b before a.
  e.step(0.1f);
  std::vector<std::string> calls;
  for (auto& l : hook_log())
    if (l.find(":call") != std::string::npos) calls.push_back(l);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:call", "b:call", "a:call"}));
}

// Calls that change the batch of due calls they are fired from.
struct Juggler : Behaviour {
  Handle<Juggler> other;
  std::vector<std::string> log;
  static void bind(ClassBuilder<Juggler>& b) {
    b.op("First", &Juggler::First);
    b.op("Second", &Juggler::Second);
    b.op("Third", &Juggler::Third);
    b.op("Soon", &Juggler::Soon);
    b.op("Tick", &Juggler::Tick);
  }
  // Changes the queue while it is being worked through: it removes a call of the other object that
  // is due in this same batch, and adds one of its own with no delay.
  void First() {
    log.push_back("first");
    other->cancel_call("Third");
    call_later("Soon", 0);
  }
  void Second() { log.push_back("second"); }
  void Third() { other->log.push_back("third"); }
  void Soon() { log.push_back("soon"); }
  void Tick() { log.push_back("tick"); }
};

TEST_F(Scheduling, ABatchOfDueCallsSeesCancelsButNotCallsItAdds) {
  auto* a = e.create_object("A")->add_component<Juggler>();
  auto* b = e.create_object("B")->add_component<Juggler>();
  a->other = b;
  // Tick, First, Third and Second all fall due at 0.05 s and would run in that order. First takes
  // Third out before its turn comes, so the log reads tick, first, second.
  a->call_repeating("Tick", 0.05f, 0.3f);
  a->call_later("First", 0.05f);
  b->call_later("Third", 0.05f);
  a->call_later("Second", 0.05f);
  b->call_later("Third", 0.5f);  // cancelled too: a cancel takes every call of that name
  e.step(0.1f);
  EXPECT_EQ(a->log, (std::vector<std::string>{"tick", "first", "second"}));
  EXPECT_FALSE(b->is_call_pending("Third"));
  EXPECT_TRUE(a->is_call_pending("Soon")) << "a call asked for by the batch waits a frame";
  // Soon had no delay and was already due during the last step, yet it runs only now.
  e.step(0.01f);
  EXPECT_EQ(a->log.back(), "soon");
  // Time reaches 0.41 s, past the next Tick at 0.05 + 0.3 = 0.35 s.
  e.step(0.3f);
  EXPECT_EQ(a->log.back(), "tick") << "the repeating call moved on by its period";
  EXPECT_TRUE(b->log.empty());
  // What is left is the repeating Tick, which stays queued after it fires.
  EXPECT_EQ(e.pending_call_count(), 1u);
}

struct Waiter : Behaviour {
  std::vector<std::string> seen;
  bool flag = false;
  Task Scaled() {
    co_await wait(1.0f);
    seen.push_back("scaled");
  }
  Task Real() {
    co_await wait_real(1.0f);
    seen.push_back("real");
  }
  Task Outer() {
    seen.push_back("outer-begin");
    // Outer goes on only after Inner has finished, so "inner" is logged before "outer-end".
    co_await Inner();
    seen.push_back("outer-end");
  }
  Task Inner() {
    // The condition reads a member through this, so a test can release the sequence from outside
    // by setting flag.
    co_await until([this] { return flag; });
    seen.push_back("inner");
  }
};

TEST_F(Scheduling, SequencesWaitOnScaledOrRealTimeAndNest) {
  auto* w = e.create_object("A")->add_component<Waiter>();
  w->start_sequence(w->Scaled());
  w->start_sequence(w->Real());
  w->start_sequence(w->Outer());
  EXPECT_EQ(w->seen, (std::vector<std::string>{"outer-begin"}))
      << "a sequence runs to its first wait at once";
  e.set_time_scale(0);
  // Real time here is the time given to step, not the clock of the machine. 1.5 s at scale 0
  // therefore ends the real wait of 1 s and leaves the scaled one untouched.
  run(1.5);
  EXPECT_EQ(w->seen, (std::vector<std::string>{"outer-begin", "real"}))
      << "real waits run on while paused";
  e.set_time_scale(1);
  run(1.05);
  EXPECT_EQ(w->seen.back(), "scaled");
  // Set only after the scaled wait is over, which fixes the order of the last entries.
  w->flag = true;
  run(0.05);
  EXPECT_EQ(w->seen,
            (std::vector<std::string>{"outer-begin", "real", "scaled", "inner", "outer-end"}));
  EXPECT_EQ(e.running_sequence_count(), 0u);
}

TEST_F(Scheduling, SequencesStopWhenTheObjectIsDeactivatedOrDestroyed) {
  GameObject* go = e.create_object("A");
  auto* r = go->add_component<Recorder>();
  r->start_sequence("Ticks");
  run(0.03);
  auto seqs = std::count(hook_log().begin(), hook_log().end(), "r:seq");
  EXPECT_EQ(seqs, 3);
  // Off and on again with no step between. Switching off must itself end the sequence; a check at
  // the next frame would find the object active and let it run on.
  go->set_active(false);
  go->set_active(true);
  run(0.05);
  EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "r:seq"), 3)
      << "deactivation ended the sequence";
  EXPECT_EQ(e.running_sequence_count(), 0u);

  SequenceHandle h = r->start_sequence("Ticks");
  EXPECT_TRUE(h);
  r->stop_sequence(h);
  run(0.05);
  EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "r:seq"), 3);

  r->start_sequence("Ticks");
  // The third way to end a sequence, after deactivation and stop_sequence: destroying its object.
  e.destroy(go);
  run(0.05);
  EXPECT_EQ(e.running_sequence_count(), 0u);

  GameObject* off = e.create_object("Off");
  auto* r2 = off->add_component<Recorder>();
  off->set_active(false);
  // An inactive object gives an unset handle and no exception, unlike an unknown name, which
  // throws.
  EXPECT_FALSE(r2->start_sequence("Ticks")) << "no sequence starts on an inactive object";
}

}  // namespace
}  // namespace prairie::testing

// Waiter is not registered and has no bind: its sequences are started from Task objects, so no
// name has to be looked up.
PRAIRIE_TYPE_NAMED(prairie::testing::Juggler, "SchedulingJuggler")
PRAIRIE_TYPE_NAMED(prairie::testing::Listed, "SchedulingListed")
