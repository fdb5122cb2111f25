// The fade controller of the scene flow: the restart without a fade panel, the fade over the
// real clock while the game stands still, and a second controller (the scenes are played whole
// by tests/scenarios/flow_*.txt).
#include <gtest/gtest.h>

#include "game/common/level_manager_with_fade.h"
#include "game/common/scene_map.h"
#include "game/small_scene.h"
#include "platform/core/engine.h"

namespace prairie::testing {
namespace {

using Fixture = SmallScene;

TEST(RestartTest, WithoutAFadePanelTheSceneReloadsAtOnce) {
  Fixture f(true);
  f.e.load_scene_now(scenes::NewLevel);
  f.e.step(0.01f);
  LevelManagerWithFade* fade = LevelManagerWithFade::Instance.get();
  ASSERT_NE(fade, nullptr);
  GameObject* panel = fade->fadePanel->owner();
  fade->fadePanel.reset();
  f.e.set_time_scale(0);
  fade->RestartLevel();
  EXPECT_EQ(f.e.time_scale(), 1);
  EXPECT_TRUE(f.e.load_pending()) << "requested at once, without a fade";
  EXPECT_FALSE(panel->active_self());
  f.e.step(0.01f);
  ASSERT_NE(f.e.active_scene(), nullptr);
  EXPECT_EQ(f.e.active_scene()->name(), "NewLevel");
}

// The darts scene's fade panel over the real clock while the game stands still: it starts
// clear, keeps its colour, reaches opaque after one second of frames, and the reload is asked
// for on the frame after that.
TEST(FadeTest, TheAlphaFollowsRealTimeWhilePausedAndTheLoadComesTheFrameAfterOpaque) {
  Fixture f(true);
  const float dt = 1.0f / 64;
  f.e.load_scene_now(scenes::NewLevel);
  f.e.step(dt);
  LevelManagerWithFade* fade = LevelManagerWithFade::Instance.get();
  ASSERT_NE(fade, nullptr);
  Image* panel = fade->fadePanel.get();
  ASSERT_NE(panel, nullptr);
  ASSERT_FLOAT_EQ(fade->fadeDuration, 1);
  panel->color = {0.2f, 0.1f, 0.05f, 0};
  f.e.set_time_scale(0);
  fade->RestartLevel();
  EXPECT_TRUE(panel->game_object().active_self());
  // Its first step runs in the call, on the frame just played.
  EXPECT_NEAR(panel->color.a, dt, 1e-6);
  EXPECT_EQ(f.e.time_scale(), 1) << "the fade sets the game going";
  f.e.set_time_scale(0);  // and something pauses it again: the fade does not care
  const double paused_at = f.e.time();
  int frames = 1;
  while (panel->color.a < 1 && frames < 200) {
    f.e.step(dt);
    ++frames;
    EXPECT_NEAR(panel->color.a, std::min(1.0f, frames * dt), 1e-4) << "frame " << frames;
    EXPECT_FALSE(f.e.load_pending()) << "no load before opaque, frame " << frames;
  }
  EXPECT_EQ(frames, 64) << "one second of real time";
  EXPECT_NEAR(panel->color.r, 0.2f, 1e-6);
  EXPECT_NEAR(panel->color.b, 0.05f, 1e-6);
  EXPECT_DOUBLE_EQ(f.e.time(), paused_at) << "paused all along";
  EXPECT_FALSE(fade->loadingScreen->active_self());
  f.e.step(dt);
  EXPECT_TRUE(fade->loadingScreen->active_self());
  EXPECT_TRUE(f.e.load_pending());
}

TEST(FadeTest, ASecondFadeControllerTidiesItsPanelsAndGoes) {
  Fixture f(true);
  f.e.load_scene_now(scenes::NewLevel);
  f.e.step(0.01f);
  LevelManagerWithFade* first = LevelManagerWithFade::Instance.get();
  ASSERT_NE(first, nullptr);
  GameObject* g = f.hidden("SecondFade");
  auto* second = g->add_component<LevelManagerWithFade>();
  GameObject* loading = f.e.create_object("SecondLoading");
  second->loadingScreen = loading;
  second->Objective = f.hidden("SecondObjective");
  Handle<GameObject> object(g);
  // As a button or an event in play would switch it on.
  f.e.run_as_input([g] { g->set_active(true); });
  EXPECT_EQ(LevelManagerWithFade::Instance.get(), first);
  EXPECT_FALSE(loading->active_self());
  EXPECT_TRUE(second->Objective->active_self());
  f.e.step(0.01f);
  EXPECT_FALSE(object) << "gone at the end of the frame";
  EXPECT_EQ(LevelManagerWithFade::Instance.get(), first);
  first->BottleNext();
  EXPECT_TRUE(first->fadePanel->game_object().active_self()) << "the first still fades";
}

}  // namespace
}  // namespace prairie::testing
