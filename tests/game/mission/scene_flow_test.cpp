// The darts checker and the darts reward, the restarts, the timed hide, the spawned-object
// reset and the story's placement and route triggers, on small scenes built in code (the real
// scenes are played by tests/scenarios/flow_*.txt and darts_*.txt).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/common/level_manager_with_fade.h"
#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "game/darts/dart_checker.h"
#include "game/darts/darts_level_manager.h"
#include "game/mission/handle_prefabs.h"
#include "game/mission/hide_me.h"
#include "game/story/level_manager.h"
#include "game/story/level_pos_handler.h"
#include "game/story/mini_map_routes.h"
#include "platform/core/engine.h"
#include "platform/packages/minimap.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie::testing {
namespace {

// Each call gets its own empty data folder: the process id keeps parallel test runs apart, and the
// counter keeps fixtures within one process apart. Whatever an earlier process with the same id
// left behind is removed first, so a stored coin count or level number cannot leak into a test.
EngineOptions options(bool game_content) {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("prairie-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EngineOptions o;
  // Tests that load a real scene or template must ask for game content; the others run with an
  // empty content path and build everything in code.
  o.content_dir = game_content ? PRAIRIE_CONTENT_DIR : "";
  o.data_dir = dir.string();
  return o;
}

struct Fixture {
  Engine e;
  explicit Fixture(bool game_content = false) : e(options(game_content)) {}
  // The destructor body runs before the member e is destroyed, so the folder's path can still be
  // read from the engine's options.
  ~Fixture() { std::filesystem::remove_all(e.options().data_dir); }
  // Components added while the object is off wait for set_active(true), which lets a test fill in
  // their fields before they wake.
  GameObject* hidden(const char* name) {
    GameObject* g = e.create_object(name);
    g->set_active(false);
    return g;
  }
  // Plays whole frames of 1/64 s, a step that a float holds exactly, so the times add up without
  // drift. The count is rounded to the nearest frame: 0.4 s gives 26 frames (0.406 s) and 0.15 s
  // gives 10 (0.156 s).
  void play(float s) {
    for (int i = 0; i < static_cast<int>(s * 64 + 0.5f); ++i) e.step(1.0f / 64);
  }
};

TEST(DartCheckerTest, AnEmptyListWinsAtTheFirstCheckAndTheRewardAddsUp) {
  Fixture f;
  f.e.store().set_int(keys::Coins, 30);
  GameObject* m = f.hidden("Levels");
  auto* manager = m->add_component<DartsLevelManager>();
  manager->levelrewardText = f.e.create_object("Reward")->add_component<Text>();
  manager->LevelNumber = f.e.create_object("Level")->add_component<Text>();
  m->set_active(true);
  GameObject* c = f.hidden("Checker");
  auto* checker = c->add_component<DartChecker>();
  checker->LevelComplete = f.hidden("Complete");
  checker->ShopPanel = f.hidden("Shop");
  // The analytics counter is shared by the whole process, so the test compares against the count
  // before the win and not against zero.
  int events = Analytics::get().count("Level_6_completed");
  c->set_active(true);
  // One short frame is enough: the checker looks at its list on its first frame, finds nothing
  // standing and pays the reward, 30 + 100 = 130 coins.
  f.e.step(0.01f);
  EXPECT_TRUE(checker->LevelComplete->active_self());
  EXPECT_TRUE(checker->ShopPanel->active_self());
  EXPECT_EQ(f.e.store().get_int(keys::Coins), 130);
  EXPECT_EQ(manager->levelrewardText->utf8(), "100");
  EXPECT_EQ(manager->LevelNumber->utf8(), "8");
  EXPECT_EQ(Analytics::get().count("Level_6_completed"), events + 1);
  // Two seconds would hold several more half-second checks, and one still running would report the
  // level again.
  f.play(2);
  EXPECT_EQ(Analytics::get().count("Level_6_completed"), events + 1) << "the check has ended";
  manager->LevelReward();
  manager->LevelReward();
  // 130 coins after the win plus two direct calls of 100 each; LevelReward has no guard against
  // being called repeatedly.
  EXPECT_EQ(f.e.store().get_int(keys::Coins), 330) << "each reward adds 100";
}

TEST(DartCheckerTest, PollsEveryHalfSecondUntilTheLastTargetIsGone) {
  Fixture f;
  GameObject* a = f.e.create_object("A");
  GameObject* b = f.e.create_object("B");
  GameObject* c = f.hidden("Checker");
  auto* checker = c->add_component<DartChecker>();
  // The middle handle is deliberately unset. The first check drops it and keeps A and B, which
  // leaves two entries.
  checker->objectsToCheck = {Handle<GameObject>(a), Handle<GameObject>(), Handle<GameObject>(b)};
  checker->LevelComplete = f.hidden("Complete");
  c->set_active(true);
  f.e.step(0.01f);
  EXPECT_EQ(checker->objectsToCheck.size(), 2u) << "an unset entry counts as gone";
  f.e.destroy(a);
  f.e.destroy(b);
  // 26 frames make 0.406 s since the first check, so both targets are gone but the next check is
  // not yet due.
  f.play(0.4f);
  EXPECT_FALSE(checker->LevelComplete->active_self()) << "not checked again before 0.5 s";
  // Ten more frames bring the time since the first check to about 0.56 s, just past the
  // half-second poll.
  f.play(0.15f);
  EXPECT_TRUE(checker->LevelComplete->active_self());
  EXPECT_TRUE(checker->objectsToCheck.empty());
}

TEST(DartCheckerTest, AKnockedOutTargetIsDownButOneInAHiddenSubLevelStillStands) {
  Fixture f;
  GameObject* knocked = f.e.create_object("Knocked");
  GameObject* sub = f.hidden("SubLevel");
  // This target is out of sight only because its parent is off; its own active flag is still on.
  // The checker goes by the target's own flag, so a sub-level that has not been opened yet cannot
  // count as cleared.
  GameObject* hidden = f.e.create_object("Standing", sub);
  GameObject* c = f.hidden("Checker");
  auto* checker = c->add_component<DartChecker>();
  checker->objectsToCheck = {Handle<GameObject>(knocked), Handle<GameObject>(hidden)};
  checker->LevelComplete = f.hidden("Complete");
  knocked->set_active(false);
  c->set_active(true);
  f.e.step(0.01f);
  // An assertion and not an expectation, because the next line indexes the list.
  ASSERT_EQ(checker->objectsToCheck.size(), 1u);
  EXPECT_EQ(checker->objectsToCheck[0].get(), hidden);
  // Now the target's own flag goes off, which is what counts as down. The 35 frames that follow,
  // 0.547 s, reach the next check.
  hidden->set_active(false);
  f.play(0.55f);
  EXPECT_TRUE(checker->LevelComplete->active_self());
}

TEST(RestartTest, WithoutAFadePanelTheSceneReloadsAtOnce) {
  Fixture f(true);
  f.e.load_scene_now(scenes::NewLevel);
  f.e.step(0.01f);
  LevelManagerWithFade* fade = LevelManagerWithFade::Instance.get();
  ASSERT_NE(fade, nullptr);
  // The panel's object is fetched before the handle is cleared, since afterwards there is no way
  // to it through the controller.
  GameObject* panel = fade->fadePanel->owner();
  fade->fadePanel.reset();
  // Stands for a restart from a paused game. RestartLevel has to put the time scale back to 1, or
  // the reloaded scene would begin at a standstill.
  f.e.set_time_scale(0);
  fade->RestartLevel();
  EXPECT_EQ(f.e.time_scale(), 1);
  EXPECT_TRUE(f.e.load_pending()) << "requested at once, without a fade";
  EXPECT_FALSE(panel->active_self());
  // The call only requests the load; the scene is in place after the next frame.
  f.e.step(0.01f);
  ASSERT_NE(f.e.active_scene(), nullptr);
  EXPECT_EQ(f.e.active_scene()->name(), "NewLevel");
}

TEST(RestartTest, TheDartsRestartReloadsTheDartsSceneNotTheBottleScene) {
  Fixture f(true);
  f.e.load_scene_now(scenes::NewLevel);
  f.e.step(0.01f);
  DartsLevelManager* manager = DartsLevelManager::Instance.get();
  ASSERT_NE(manager, nullptr);
  f.e.destroy(LevelManagerWithFade::Instance->owner());  // no fade controller: a plain reload
  // Destruction completes with the frame, so one is played here to make sure the restart finds no
  // fade controller.
  f.e.step(0.01f);
  manager->RestartLevel();
  f.play(0.1f);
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
  // The frame counts below rest on a fade of exactly one second.
  ASSERT_FLOAT_EQ(fade->fadeDuration, 1);
  // Three different colour values and an alpha of 0 make it visible if the fade writes anything
  // but the alpha.
  panel->color = {0.2f, 0.1f, 0.05f, 0};
  f.e.set_time_scale(0);
  fade->RestartLevel();
  EXPECT_TRUE(panel->game_object().active_self());
  // Its first step runs in the call, on the frame just played.
  EXPECT_NEAR(panel->color.a, dt, 1e-6);
  EXPECT_EQ(f.e.time_scale(), 1) << "the fade sets the game going";
  f.e.set_time_scale(0);  // and something pauses it again: the fade does not care
  const double paused_at = f.e.time();
  // Starts at 1 because the RestartLevel call has already made the first fade step.
  int frames = 1;
  // The limit of 200 frames ends the loop if the alpha never reaches 1, so a broken fade fails the
  // test and does not hang it.
  while (panel->color.a < 1 && frames < 200) {
    f.e.step(dt);
    ++frames;
    // The expected alpha is frames played times 1/64, capped at 1: frame 2 gives 0.03125, frame 32
    // gives 0.5 and frame 64 gives 1.
    EXPECT_NEAR(panel->color.a, std::min(1.0f, frames * dt), 1e-4) << "frame " << frames;
    EXPECT_FALSE(f.e.load_pending()) << "no load before opaque, frame " << frames;
  }
  EXPECT_EQ(frames, 64) << "one second of real time";
  EXPECT_NEAR(panel->color.r, 0.2f, 1e-6);
  EXPECT_NEAR(panel->color.b, 0.05f, 1e-6);
  EXPECT_DOUBLE_EQ(f.e.time(), paused_at) << "paused all along";
  EXPECT_FALSE(fade->loadingScreen->active_self());
  // The frame after opaque brings up the loading screen and asks for the load together.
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
  // A handle reads as empty once its object is destroyed, which the raw pointer g could not tell.
  Handle<GameObject> object(g);
  // As a button or an event in play would switch it on.
  f.e.run_as_input([g] { g->set_active(true); });
  // No frame has been played yet: the second controller gives way, hides its loading screen and
  // shows its objective within the activation itself. Only its destruction waits for the frame to
  // end.
  EXPECT_EQ(LevelManagerWithFade::Instance.get(), first);
  EXPECT_FALSE(loading->active_self());
  EXPECT_TRUE(second->Objective->active_self());
  f.e.step(0.01f);
  EXPECT_FALSE(object) << "gone at the end of the frame";
  EXPECT_EQ(LevelManagerWithFade::Instance.get(), first);
  // Starting a fade through the first controller shows that the second one's departure left the
  // first one's panel usable.
  first->BottleNext();
  EXPECT_TRUE(first->fadePanel->game_object().active_self()) << "the first still fades";
}

TEST(HideMeTest, HidesAfterTheDelayAndAgainAfterAFullDelayWhenShownAgain) {
  Fixture f;
  GameObject* g = f.e.create_object("Hint");
  g->add_component<HideMe>();
  // 186 frames make 2.906 s and the next ten reach 3.063 s, so the two checks close in on a delay
  // of 3 s from either side.
  f.play(2.9f);
  EXPECT_TRUE(g->active_self());
  f.play(0.15f);
  EXPECT_FALSE(g->active_self());
  f.play(0.5f);
  // The delay counts from this showing. The half second spent hidden must not shorten it.
  g->set_active(true);
  f.play(2.9f);
  EXPECT_TRUE(g->active_self()) << "no call left over from the last showing hides it early";
  f.play(0.15f);
  EXPECT_FALSE(g->active_self());
}

TEST(HandlePrefabsTest, RestartDestroysWhatWasSpawnedAndShowsTheInitialSet) {
  Fixture f(true);
  auto* h = f.e.create_object("Section")->add_component<HandlePrefabs>();
  GameObject* initial = f.hidden("Initial");
  // The unset second entry checks that RestartLevel passes over empty slots in the initial set.
  h->initialPrefabs = {Handle<GameObject>(initial), Handle<GameObject>()};
  const Template& t = *f.e.content().load<Template>("templates/mission_barrel_safe.json");
  Handle<GameObject> one(h->SpawnPrefab(t, {1, 0, 0}, glm::quat(1, 0, 0, 0)));
  // glm::quat takes w first, so (1, 0, 0, 0) is the identity: the copy is spawned unrotated.
  Handle<GameObject> two(h->SpawnPrefab(t, {4, 0, 0}, glm::quat(1, 0, 0, 0)));
  EXPECT_NEAR(two->position().x, 4, 1e-4);
  f.e.destroy(one.get());  // already gone by the time of the restart
  h->RestartLevel();
  // The spawned copies are destroyed by the end of this frame, so the handle is read only after
  // it.
  f.e.step(0.01f);
  EXPECT_FALSE(two);
  EXPECT_TRUE(h->spawnedPrefabs.empty());
  EXPECT_TRUE(initial->active_self());
}

// The story controller with only the fields these behaviours use; it is never stepped, so its
// level set-up does not run.
struct Story : Fixture {
  LevelManager* story = nullptr;
  GameObject* player = nullptr;
  RouteGuide* route = nullptr;
  std::vector<GameObject*> zones;
  Story() {
    player = e.create_object("Player");
    player->set_tag("Player");
    player->add_component<BoxCollider>();
    route = e.create_object("Minimap")->add_component<RouteGuide>();
    GameObject* s = hidden("Story");
    story = s->add_component<LevelManager>();
    // Each zone gets its children in a fixed order, Target as child 0 and Parking as child 1. The
    // route test looks up its destination by that index.
    for (int i = 0; i < 5; ++i) {
      GameObject* z = e.create_object("Zone" + std::to_string(i));
      e.create_object("Target", z);
      e.create_object("Parking", z);
      zones.push_back(z);
      story->LevelZone.emplace_back(z);
    }
    story->Player = player;
    story->someMinimapRoutes = route;
    story->LevelCompletePanel = hidden("Complete");
    s->set_active(true);
  }
};

TEST(MiniMapRoutesTest, ACompletingRouteTriggerEnteredTwiceAdvancesTheLevelTwice) {
  Story s;
  // Levels count from 1 and the zone list from 0, so level 3 works on zones[2].
  s.e.store().set_int(keys::LevelNumber, 3);
  auto* trigger = s.e.create_object("Trigger")->add_component<MiniMap_Routes>();
  trigger->isBuggy = true;
  trigger->islevelcomplete = true;
  Collider& other = *s.player->get_component<Collider>();
  GameObject* horse = s.e.create_object("Horse");
  // The handler is called directly, with no physics step. The horse has a collider but no Player
  // tag, so the stored level must not move.
  trigger->on_trigger_enter(*horse->add_component<BoxCollider>());
  EXPECT_EQ(s.e.store().get_int(keys::LevelNumber), 3) << "only the player sets it off";
  trigger->on_trigger_enter(other);
  EXPECT_EQ(s.route->destination_point.get(), s.zones[2]->child(1));
  EXPECT_TRUE(s.story->LevelCompletePanel->active_self());
  EXPECT_FALSE(s.zones[2]->active_self());
  EXPECT_TRUE(s.zones[4]->active_self());
  EXPECT_EQ(s.e.store().get_int(keys::LevelNumber), 4);
  trigger->on_trigger_enter(other);
  EXPECT_EQ(s.e.store().get_int(keys::LevelNumber), 5) << "the trigger stays armed";
}

TEST(LevelPosHandlerTest, PlacesThePlayerAndReplacesOnlyTheRoutePointsThatAreSet) {
  Story s;
  GameObject* pos = s.e.create_object("PlayerPos");
  pos->set_position({10, 0, -4});
  GameObject* dest = s.e.create_object("Dest");
  // The route begins with a destination already set, so the check at the end shows a replacement
  // and not merely a first assignment.
  s.route->set_destination_point(s.zones[0]);
  auto* h = s.hidden("Placer")->add_component<LevelPos_Handler>();
  h->PlayerPos = pos;
  h->MinimapDestination = dest;
  // The component sits on a hidden object and no frame is played, so start is called by hand.
  h->start();
  EXPECT_NEAR(glm::distance(s.player->position(), glm::vec3(10, 0, -4)), 0, 1e-4);
  EXPECT_FALSE(s.route->has_start_point()) << "an unset start point stays unset";
  EXPECT_EQ(s.route->destination_point.get(), dest);
}

}  // namespace
}  // namespace prairie::testing
