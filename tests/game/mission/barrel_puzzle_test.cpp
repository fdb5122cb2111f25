// The barrel puzzle on the game's own barrel and puzzle templates, the buggy's parking zone and
// the buggy mission's finish trigger, with a level handler and game base built in code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/common/progress_keys.h"
#include "game/mission/barrel_puzzle.h"
#include "game/mission/bomb.h"
#include "game/mission/hostage.h"
#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/world/collider.h"

namespace prairie::testing {
namespace {

// Uses the real content but gives each engine its own data directory. The process id keeps
// parallel runs apart and the counter keeps levels within one run apart, so no test sees another's
// stored progress.
EngineOptions game_content() {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("prairie-barrels-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  // A process id can come round again, so a directory left by an earlier run is emptied before
  // use.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  o.data_dir = dir.string();
  return o;
}

// A small mission scene with its own engine. The engine is the first member because the
// constructor builds everything else in it; the raw pointers refer to objects the engine holds and
// are valid only while those objects exist.
struct BarrelLevel {
  Engine e{game_content()};
  LevelManagerMode2* base = nullptr;
  LevelHandler* handler = nullptr;
  BarrelPuzzleController* puzzle = nullptr;
  GameObject* player = nullptr;
  GameObject* failed = nullptr;
  GameObject* complete = nullptr;
  GameObject* rateus = nullptr;
  GameObject* shop = nullptr;
  GameObject* timer = nullptr;
  GameObject* ground = nullptr;
  GameObject* rock = nullptr;
  int barrels = 0;

  // The first argument is the stored progress, which decides how the puzzle reacts to hits. The
  // second is the handler's own index, from which a completion derives the next one to store. The
  // store is filled before any component exists.
  explicit BarrelLevel(int completedIndex, int handlerIndex = 0) {
    e.store().set_int(keys::Leveldata, 1);  // not the first mission start, which resets the index
    e.store().set_int(keys::CompletedLevelIndex, completedIndex);
    // Panels start switched off, so finding one active later proves that the code under test
    // showed it.
    auto hidden = [&](const char* name) {
      GameObject* g = e.create_object(name);
      g->set_active(false);
      return g;
    };
    failed = hidden("Failed");
    complete = hidden("Complete");
    rateus = hidden("Rateus");
    shop = hidden("Shop");
    timer = e.create_object("Timer");
    player = e.create_object("Player");
    base = e.create_object("Base")->add_component<LevelManagerMode2>();
    base->Player = player;
    base->RateusPanel = rateus;
    base->ShopPanel = shop;
    GameObject* h = e.create_object("Handler");
    // The handler's object stays off until its panels, timer and index are set, so that switching
    // it on starts the handler with its fields filled in.
    h->set_active(false);
    handler = h->add_component<LevelHandler>();
    handler->levelFailedPanel = failed;
    handler->levelCompletePanel = complete;
    handler->Timer = timer;
    handler->currentLevelIndex = handlerIndex;
    h->set_active(true);
    puzzle = e.instantiate(*e.content().load<Template>("templates/mission_barrel_puzzle.json"))
                 ->get_component<BarrelPuzzleController>();
    ground = e.create_object("Ground");
    // The tag is what tells a barrel that it touched the ground. The rock has no tag and so counts
    // as a real hit.
    ground->set_tag("Terrain");
    rock = e.create_object("Rock");
    // A step of zero length lets the new components start without any time passing for delayed
    // calls.
    e.step(0);
  }
  // A destructor's body runs before the members are destroyed, so the engine can still be asked
  // for its directory here.
  ~BarrelLevel() { std::filesystem::remove_all(e.options().data_dir); }

  BarrelTarget* barrel(bool explosive) {
    const char* t = explosive ? "templates/mission_barrel_explosive.json"
                              : "templates/mission_barrel_safe.json";
    // Apart, so the physics does not knock them into each other.
    GameObject* go = e.instantiate(*e.content().load<Template>(t));
    // Successive barrels stand at x = 5, 10, 15 and so on, because the count goes up before it is
    // used.
    go->set_position({5.0f * static_cast<float>(++barrels), 0, 0});
    return go->get_component<BarrelTarget>();
  }
  // Hands the barrel a contact directly, so the result depends on what touched it and not on how
  // the physics happens to settle.
  static void hit(BarrelTarget* b, GameObject* by) {
    Collision c;
    c.game_object = by;
    c.collider = by->get_component<Collider>();
    b->on_collision_enter(c);
  }
  GameObject* gate() { return puzzle->gateToOpen.get(); }
  GameObject* parking() { return puzzle->buggyDestinationZone.get(); }
  // Runs whole frames of 1/64 s, rounded to the nearest: 0.25 s is 16 frames and 0.1 s, or 6.4
  // frames, becomes 6.
  void play(float s) {
    for (int i = 0; i < static_cast<int>(s * 64 + 0.5f); ++i) e.step(1.0f / 64);
  }
};

TEST(BarrelPuzzleTest, TwoSafeBarrelsOpenTheGateAndShowTheParkingZone) {
  BarrelLevel lvl(2);
  ASSERT_NE(lvl.puzzle, nullptr);
  ASSERT_TRUE(lvl.gate() && lvl.parking());
  // The hit destroys the barrel, so the test keeps a handle, which then reads as false, where a
  // raw pointer would dangle.
  Handle<GameObject> first(lvl.barrel(false)->owner());
  BarrelLevel::hit(first->get_component<BarrelTarget>(), lvl.rock);
  lvl.e.step(0.01f);
  EXPECT_FALSE(first) << "a safe barrel goes at once";
  EXPECT_TRUE(lvl.gate()->active_self()) << "one hit of two changes nothing visible";
  EXPECT_FALSE(lvl.parking()->active_self());
  BarrelLevel::hit(lvl.barrel(false), lvl.rock);
  EXPECT_FALSE(lvl.gate()->active_self());
  EXPECT_TRUE(lvl.parking()->active_self());
  BarrelLevel::hit(lvl.barrel(false), lvl.rock);  // later hits repeat it harmlessly
  EXPECT_FALSE(lvl.gate()->active_self());
  // The counter goes on past the two hits that are needed, so the opening condition has to hold
  // for 3 as well as 2.
  EXPECT_EQ(lvl.puzzle->safe_hits(), 3);
  EXPECT_FALSE(lvl.rateus->active_self()) << "outside mission 4 the hits do not win";
}

TEST(BarrelPuzzleTest, TheGroundNeverFiresABarrel) {
  BarrelLevel lvl(2);
  BarrelTarget* b = lvl.barrel(false);
  Handle<GameObject> safe(b->owner());
  // A ground contact must not mark the barrel as fired, or the rock further down could no longer
  // set off this same barrel.
  for (int i = 0; i < 3; ++i) BarrelLevel::hit(b, lvl.ground);
  EXPECT_FALSE(b->fired());
  EXPECT_EQ(lvl.puzzle->safe_hits(), 0);
  BarrelTarget* boom = lvl.barrel(true);
  BarrelLevel::hit(boom, lvl.ground);
  // Three seconds is longer than the two second delay between an explosion and the failure, so a
  // failure started by the ground would have shown by now.
  lvl.play(3);
  EXPECT_FALSE(boom->fired());
  EXPECT_FALSE(lvl.failed->active_self()) << "an explosive barrel landing on the ground is safe";
  EXPECT_TRUE(lvl.player->active_self());
  BarrelLevel::hit(b, lvl.rock);
  EXPECT_EQ(lvl.puzzle->safe_hits(), 1) << "anything else fires it";
  // No step runs between the hit and this check: the handle is empty as soon as the safe barrel
  // has been hit.
  EXPECT_FALSE(safe);
}

TEST(BarrelPuzzleTest, AnExplosiveBarrelTakesThePlayerOutAndFailsTheLevelTwoSecondsLater) {
  BarrelLevel lvl(2);
  Handle<GameObject> boom(lvl.barrel(true)->owner());
  BarrelLevel::hit(boom->get_component<BarrelTarget>(), lvl.rock);
  EXPECT_FALSE(lvl.player->active_self());
  // 1.95 s rounds to 125 frames, or 1.953 s, and the 0.1 s below adds 6 for 2.047 s. The two plays
  // lie on either side of the two second mark.
  lvl.play(1.95f);
  EXPECT_FALSE(lvl.failed->active_self());
  EXPECT_TRUE(boom) << "the barrel stays until the level has failed";
  lvl.play(0.1f);
  EXPECT_TRUE(lvl.failed->active_self());
  EXPECT_FALSE(boom);
  EXPECT_EQ(lvl.puzzle->safe_hits(), 0);
}

TEST(BarrelPuzzleTest, AtMissionFourTwoQuickSafeHitsRunTheCompletionTwice) {
  // Stored index 4 selects the completion branch instead of the gate. The handler's index 3 makes
  // the completion store 3 + 1 = 4, so running it twice cannot push the progress further.
  BarrelLevel lvl(4, 3);
  BarrelLevel::hit(lvl.barrel(false), lvl.rock);
  lvl.play(0.25f);
  BarrelLevel::hit(lvl.barrel(false), lvl.rock);
  EXPECT_TRUE(lvl.gate()->active_self()) << "at mission 4 the gate stays";
  EXPECT_TRUE(lvl.puzzle->is_call_pending(&BarrelPuzzleController::LevelCompleteBarrels));
  // 35 frames bring the time since the first hit to 0.797 s, when its completion has run. The
  // second hit came 0.25 s later, so its call is still waiting and runs by 1.047 s.
  lvl.play(0.55f);
  EXPECT_TRUE(lvl.rateus->active_self());
  EXPECT_FALSE(lvl.timer->active_self());
  EXPECT_TRUE(lvl.handler->iscomplete);
  EXPECT_EQ(lvl.e.store().get_int(keys::CompletedLevelIndex), 4) << "the handler's index 3 + 1";
  EXPECT_TRUE(lvl.puzzle->is_call_pending(&BarrelPuzzleController::LevelCompleteBarrels))
      << "the second hit's completion is still to come";
  // Hidden by hand, so that only a second run of the completion can show it again.
  lvl.rateus->set_active(false);
  lvl.play(0.25f);
  EXPECT_TRUE(lvl.rateus->active_self()) << "and runs again";
  EXPECT_EQ(lvl.e.store().get_int(keys::CompletedLevelIndex), 4);
  EXPECT_FALSE(lvl.puzzle->is_call_pending(&BarrelPuzzleController::LevelCompleteBarrels));
}

// The completion stores the next index with the reward the rate panel pays, owed until then:
// answered, it pays once; left unanswered, the next mission start pays it.
TEST(BarrelPuzzleTest, TheRewardOfTheRatePanelIsOwedFromTheCompletion) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "left");
    BarrelLevel lvl(4, 3);
    lvl.e.store().set_int(keys::Coins, 10);
    BarrelLevel::hit(lvl.barrel(false), lvl.rock);
    lvl.play(0.25f);
    BarrelLevel::hit(lvl.barrel(false), lvl.rock);
    lvl.play(1);  // both hits' completions
    EXPECT_EQ(lvl.e.store().get_int(keys::CompletedLevelIndex), 4);
    // The rate is 50 for each index plus one, so 50 x (4 + 1) = 250. Two completions ran, so the
    // second must not add to the amount already owed.
    EXPECT_EQ(lvl.e.store().get_int(keys::OwedLevelReward), 250) << "once, at index 4's rate";
    EXPECT_EQ(lvl.e.store().get_int(keys::Coins), 10);
    if (answered) {
      lvl.e.run_as_input([&] { lvl.base->RateLater(); });
    } else {
      // The same store is kept, so this start finds the debt that the unanswered panel left
      // behind.
      lvl.e.run_as_input([&] { lvl.base->start(); });  // as the next mission start does
    }
    EXPECT_EQ(lvl.e.store().get_int(keys::Coins), 260);
    // Paying removes the key, so a later mission start finds nothing to pay again.
    EXPECT_FALSE(lvl.e.store().has(keys::OwedLevelReward));
  }
}

TEST(BarrelPuzzleTest, TheParkingZoneTakesOnlyTheParkedBuggyAndOnlyOnce) {
  BarrelLevel lvl(1);
  GameObject* parking = lvl.parking();
  // The zone is off until the puzzle is solved, so the test switches it on itself.
  parking->set_active(true);
  GameObject* buggy = lvl.e.create_object("Buggy");
  Collider* bc = buggy->add_component<BoxCollider>();
  GameObject* horse = lvl.e.create_object("Horse");
  Collider* hc = horse->add_component<BoxCollider>();
  // The scene's trackers with nothing to rescue or defuse in this level.
  lvl.e.create_object("Hostages")->add_component<HostageRescueTracker>()->totalHostages = 0;
  // A tracker that is absent counts as not done, so both must exist for the zone to win. With a
  // total of 0 the untouched count already meets it.
  lvl.e.create_object("Bombs")->add_component<BombTracker>()->totalBombs = 0;
  auto* zone = parking->get_component<BuggyDestinationZone>();
  // The horse has a collider but not the parked tag, and this entry must not use up the zone's
  // single firing either.
  zone->on_trigger_enter(*hc);
  EXPECT_FALSE(lvl.handler->levelCompleted);
  buggy->set_tag("BuggyParked");
  zone->on_trigger_enter(*bc);
  EXPECT_TRUE(lvl.handler->levelCompleted) << "no enemies and no hostages: the level is won";
  // Reset by hand, so a second win from the same zone would show.
  lvl.handler->levelCompleted = false;
  zone->on_trigger_enter(*bc);
  EXPECT_FALSE(lvl.handler->levelCompleted) << "the zone fires once";
}

// One row of stored indices with its outcome. When pays is false, nothing but the trigger itself
// may change.
struct FinishCase {
  int currentLevelIndex, completedLevelIndex;
  bool pays;
  int storedAfter;
};

TEST(BarrelPuzzleTest, TheFinishTriggerByStoredIndices) {
  const FinishCase cases[] = {
      {2, 1, false, 1},  // the bomb level's restart index: the trigger only switches off
      {0, 1, true, 2},   // the buggy mission: pays, logs and moves on
      {0, 2, true, 2},   // pays and logs, but does not move the index on
  };
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "CurrentLevelIndex " << c.currentLevelIndex
                                      << ", CompletedLevelIndex " << c.completedLevelIndex);
    BarrelLevel lvl(c.completedLevelIndex);
    lvl.e.store().set_int(keys::CurrentLevelIndex, c.currentLevelIndex);
    // Coins and events are compared as differences, because the level may start with a balance and
    // the event log is shared by all the rows.
    int coins = lvl.e.store().get_int(keys::Coins);
    size_t events = Analytics::get().events().size();
    GameObject* finish = lvl.e.create_object("Finish");
    Collider* box = finish->add_component<BoxCollider>();
    box->is_trigger = true;
    auto* trigger = finish->add_component<CompleteTrigger>();
    GameObject* rider = lvl.e.create_object("Rider");
    Collider* rc = rider->add_component<BoxCollider>();
    GameObject* seat = lvl.e.create_object("Seat");
    // The player starts as a child of the seat, so the test can see whether the finish releases
    // it.
    lvl.player->set_parent(seat);
    lvl.e.step(0);
    trigger->on_trigger_enter(*rc);
    EXPECT_FALSE(finish->active_self()) << "it fires once in every case";
    EXPECT_EQ(lvl.shop->active_self(), c.pays);
    EXPECT_EQ(lvl.complete->active_self(), c.pays);
    EXPECT_EQ(lvl.handler->levelCompleted, c.pays);
    EXPECT_EQ(lvl.player->parent() == nullptr, c.pays) << "the player leaves the buggy";
    // The reward goes by the stored index before the completion moves it: index 1 pays 50 x 2 =
    // 100 and index 2 pays 150.
    EXPECT_EQ(lvl.e.store().get_int(keys::Coins) - coins,
              c.pays ? 50 * (c.completedLevelIndex + 1) : 0);
    size_t logged = Analytics::get().events().size() - events;
    EXPECT_EQ(logged, c.pays ? 1u : 0u);
    if (logged) {
      // The event name is the same for stored indices 1 and 2, so it does not follow the progress.
      // The guard keeps back() from being read when nothing was logged.
      EXPECT_EQ(Analytics::get().events().back().name, "Level_2_completed");
    }
    EXPECT_EQ(lvl.e.store().get_int(keys::CompletedLevelIndex), c.storedAfter);
  }
}

}  // namespace
}  // namespace prairie::testing
