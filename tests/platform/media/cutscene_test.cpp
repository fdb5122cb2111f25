// The cutscene player: duration, play, stop, the stopped event and its listeners, and tracks.
#include <gtest/gtest.h>

#include "platform/media/cutscene.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Plays cutscenes on a fresh engine per test and steps it by hand, so the expected times are sums
// of the step lengths. Each test sets up a player, counts or records what its stopped event tells
// listeners, then ends it by running out, by a call or by switching its object off. The last test
// follows a target object instead of the event.
class CutsceneTest : public ::testing::Test {
 protected:
  CutscenePlayer* make(float duration, bool play_on_awake = false) {
    GameObject* g = e.create_object("Cutscene");
    // The object stays inactive while the fields are filled in, so switching it on below already
    // sees the wanted duration and play_on_awake.
    g->set_active(false);
    auto* p = g->add_component<CutscenePlayer>();
    p->duration = duration;
    p->play_on_awake = play_on_awake;
    g->set_active(true);
    return p;
  }
  Engine e{bare_options()};
};

TEST_F(CutsceneTest, PlaysForItsDurationOnGameTimeThenRaisesStopped) {
  CutscenePlayer* p = make(1.0f, true);
  EXPECT_TRUE(p->playing()) << "plays when switched on";
  int stopped = 0;
  p->stopped.add_listener([&] { ++stopped; });
  // 49 steps of 0.02 make 0.98, one step short of the 1.0 duration.
  for (int i = 0; i < 49; ++i) e.step(0.02f);
  EXPECT_TRUE(p->playing());
  EXPECT_NEAR(p->time(), 0.98, 1e-4);
  e.set_time_scale(0);
  e.step(0.02f);
  EXPECT_TRUE(p->playing()) << "game time stopped, so does the cutscene";
  e.set_time_scale(1);
  e.step(0.02f);
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(stopped, 1);
  e.step(0.02f);
  EXPECT_EQ(stopped, 1) << "raised once";
}

TEST_F(CutsceneTest, AListenerMayUnregisterItselfWhileTheEventIsRaised) {
  CutscenePlayer* p = make(0.1f);
  std::vector<std::string> heard;
  // Declared before the listener because the lambda captures it by reference; the id is stored
  // before play() can raise the event.
  SceneEvent::ListenerId self = 0;
  self = p->stopped.add_listener([&] {
    heard.push_back("once");
    p->stopped.remove_listener(self);
  });
  p->stopped.add_listener([&] { heard.push_back("always"); });
  p->play();
  // Ten steps make 0.2, past the 0.1 duration, so this run ends by itself and the next one by
  // stop().
  for (int i = 0; i < 10; ++i) e.step(0.02f);
  p->play();
  p->stop();
  EXPECT_EQ(heard, (std::vector<std::string>{"once", "always", "always"}));
  EXPECT_EQ(p->stopped.listener_count(), 1u);
}

TEST_F(CutsceneTest, StoppingOrSwitchingOffEndsItAndTellsTheListeners) {
  CutscenePlayer* p = make(5.0f);
  int stopped = 0;
  p->stopped.add_listener([&] { ++stopped; });
  p->stop();
  EXPECT_EQ(stopped, 0) << "nothing was playing";
  p->play();
  e.step(0.5f);
  p->stop();
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(p->time(), 0);
  p->play();
  p->game_object().set_active(false);
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(stopped, 2);
}

TEST_F(CutsceneTest, TracksMoveTheirTargetsBetweenKeys) {
  GameObject* cam = e.create_object("Cam");
  GameObject* g = e.create_object("Cutscene");
  g->set_active(false);
  auto* p = g->add_component<CutscenePlayer>();
  p->play_on_awake = false;
  CutsceneTrack t;
  t.target = Handle<GameObject>(cam);
  t.keys.push_back({2, {10, 0, 0}, {0, 90, 0}, -1});
  t.keys.push_back({0, {0, 0, 0}, {0, 0, 0}, -1});  // out of order on purpose
  p->tracks.push_back(t);
  g->set_active(true);
  EXPECT_FLOAT_EQ(p->duration, 2) << "taken from the last key";
  p->play();
  e.step(0.5f);
  // 0.5 of 2 seconds is a quarter of the way: 10 / 4 = 2.5, and 90 / 4 = 22.5 degrees.
  EXPECT_NEAR(cam->position().x, 2.5f, 1e-4f);
  EXPECT_NEAR(cam->euler_angles().y, 22.5f, 1e-3f);
  e.step(2.0f);
  EXPECT_NEAR(cam->position().x, 10, 1e-4f) << "holds the last key at the end";
}

}  // namespace
}  // namespace prairie::testing
