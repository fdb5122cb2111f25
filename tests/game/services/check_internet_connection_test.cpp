// The connectivity watch: the panel from the first frame, within 2 s of a change, frozen
// while paused, and one watch for the whole run.
#include "game/services/check_internet_connection.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace prairie {
namespace {

class Watch : public ::testing::Test {
 protected:
  Watch() : e(options()) {}
  static EngineOptions options() {
    EngineOptions o;
    o.content_dir = "";
    return o;
  }
  // The panel starts off, and its handle is set before any frame is played, so the watch already
  // has it at its first check.
  CheckInternetConnection* add_watch(const char* name = "Watch") {
    GameObject* root = e.create_object(name);
    GameObject* panel = e.create_object("NoInternetConnectionPanel", root);
    panel->set_active(false);
    auto* w = root->add_component<CheckInternetConnection>();
    w->NoInternetConnectionPanel = Handle<GameObject>(panel);
    return w;
  }
  void play(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) e.step(1.0f / 60);
  }
  bool panel_on(CheckInternetConnection* w) { return w->NoInternetConnectionPanel->active_self(); }
  Engine e;
};

TEST_F(Watch, StartWithoutAConnectionShowsThePanelFromTheFirstFrame) {
  e.device().set_reachable(false);
  auto* w = add_watch();
  e.step(1.0f / 60);
  EXPECT_TRUE(panel_on(w));
  e.device().set_reachable(true);
  // 123 frames, a little over the two-second poll period, so exactly one further poll is sure to
  // have come.
  play(2.05);
  EXPECT_FALSE(panel_on(w)) << "hidden at the next poll";
}

TEST_F(Watch, AChangeIsSeenWithinTwoSecondsButNotWhilePaused) {
  auto* w = add_watch();
  play(0.5);
  EXPECT_FALSE(panel_on(w));
  e.device().set_reachable(false);
  // Together with the 0.5 s before the change this makes 1.9 s. The next 0.2 s reach 2.1 s and so
  // include the poll at 2 s.
  play(1.4);
  EXPECT_FALSE(panel_on(w)) << "the poll at 2 s has not come yet";
  play(0.2);
  EXPECT_TRUE(panel_on(w));

  e.device().set_reachable(true);
  e.set_time_scale(0);
  // Ten seconds would hold several polls if they ran on real time. They run on game time, so the
  // panel keeps its last state.
  play(10);
  EXPECT_TRUE(panel_on(w)) << "no poll while the game is paused";
  e.set_time_scale(1);
  play(2.05);
  EXPECT_FALSE(panel_on(w));
}

TEST_F(Watch, ASecondCopyDestroysItselfAndTheFirstKeepsWatching) {
  auto* first = add_watch("First");
  play(0.1);
  // The copy is held by handle because it destroys itself, which a raw pointer would not show.
  Handle<GameObject> copy(add_watch("Copy")->owner());
  play(0.1);
  EXPECT_FALSE(copy.get());
  EXPECT_EQ(CheckInternetConnection::instance.get(), first);
  // The change comes after the copy has gone, so the panel can only appear if the first watch is
  // still polling.
  e.device().set_reachable(false);
  play(2.1);
  EXPECT_TRUE(panel_on(first));
}

TEST_F(Watch, ButtonsOpenTheSettingsAndQuit) {
  auto* w = add_watch();
  w->OpenSettings();
  EXPECT_EQ(e.device().settings_screen_opened(), 1);
  w->OnExitBtn();
  EXPECT_TRUE(e.device().quit_requested());
}

}  // namespace
}  // namespace prairie
