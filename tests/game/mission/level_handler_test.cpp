// The countdown, the completion guards, the hostage count and the objective typing on small
// scenes built in code; the real mission scene is played by tests/scenarios/mission_*.txt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "game/mission/bomb.h"
#include "game/mission/hostage.h"
#include "game/mission/level_handler.h"
#include "game/mission/level_manager_mode2.h"
#include "game/mission/objective_handler.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/media/ui.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Adds a private data directory to the bare options, so that progress written by one test never
// reaches another. The process id and the counter together make the name unique.
EngineOptions with_store() {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("prairie-mission-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EngineOptions o = bare_options();
  o.data_dir = dir.string();
  return o;
}

// The smallest scene in which a level can be won or lost: a base with a player, a handler with one
// timed level, its two end panels and the timer text.
struct MissionBits {
  std::string dir;
  Engine e{with_store()};
  LevelHandler* handler = nullptr;
  LevelManagerMode2* base = nullptr;
  Text* timerText = nullptr;
  GameObject* failed = nullptr;
  GameObject* complete = nullptr;

  explicit MissionBits(float seconds) {
    base = e.create_object("Base")->add_component<LevelManagerMode2>();
    GameObject* player = e.create_object("Player");
    base->Player = Handle<GameObject>(player);
    failed = e.create_object("Failed");
    failed->set_active(false);
    complete = e.create_object("Complete");
    complete->set_active(false);
    timerText = e.create_object("TimerText")->add_component<Text>();
    GameObject* h = e.create_object("Handler");
    // Off while it is being wired, so the handler starts only once its level, panels and text are
    // in place.
    h->set_active(false);
    handler = h->add_component<LevelHandler>();
    LevelScriptableObject level;
    level.levelName = "test";
    level.hasTimer = true;
    level.timeLimitInSeconds = seconds;
    handler->levels.push_back(level);
    handler->levelFailedPanel = Handle<GameObject>(failed);
    handler->levelCompletePanel = Handle<GameObject>(complete);
    handler->levelTimerText = Handle<Text>(timerText);
    h->set_active(true);
  }
  ~MissionBits() { std::filesystem::remove_all(e.options().data_dir); }
  // Frames of dt seconds; powers of two keep the countdown's sums exact.
  void play(double s, float dt = 0.015625f) {
    // Adding a half before the cut to an integer rounds to the nearest frame: 0.1 s at the default
    // length is 6.4 frames and runs 6.
    int n = static_cast<int>(s / dt + 0.5);
    for (int i = 0; i < n; ++i) e.step(dt);
  }
};

TEST(LevelHandlerTest, CountdownShowsMinutesAndSecondsAndFailsAtZeroUnlessWon) {
  {
    MissionBits m(95.5f);
    m.e.step(0);
    // Minutes and whole seconds are shown and the fraction is dropped: 95.5 s is 60 + 35.5, hence
    // 01:35.
    EXPECT_EQ(m.timerText->utf8(), "01:35");
    // 381 frames of 0.25 s leave exactly 0.25 s. The text already reads 00:00 although the level
    // is still running, so the failure must go by the time left and not by the text.
    m.play(95.25, 0.25f);
    EXPECT_FALSE(m.failed->active_self()) << "0.25 s still left";
    EXPECT_EQ(m.timerText->utf8(), "00:00");
    m.play(0.25, 0.25f);
    EXPECT_TRUE(m.failed->active_self()) << "the first frame at or below zero fails the level";
    EXPECT_FALSE(m.handler->timer_running());
    EXPECT_FALSE(m.base->Player->active_self());
  }
  {
    MissionBits won(1);
    won.e.step(0);
    won.handler->iscomplete = true;  // after start, which clears it
    // The countdown of a won level still runs out and stops; the flag blocks only the failure.
    won.play(1.5, 0.5f);
    EXPECT_EQ(won.timerText->utf8(), "00:00") << "an overrun shows zero, not a negative time";
    EXPECT_FALSE(won.failed->active_self()) << "a won level cannot fail on time";
    EXPECT_FALSE(won.handler->timer_running());
  }
  {
    MissionBits paused(1);
    paused.e.step(0);
    paused.e.set_time_scale(0);
    // The frames go on, 320 of them here, but at scale 0 each one takes nothing off the countdown.
    paused.play(5);
    EXPECT_NEAR(paused.handler->timer_left(), 1, 1e-6) << "the countdown stands still at 0";
    EXPECT_FALSE(paused.failed->active_self());
  }
}

TEST(LevelHandlerTest, CheckLevelCompleteWaitsForEveryHostageAndRunsOnce) {
  MissionBits m(0);
  auto* tracker = m.e.create_object("Hostages")->add_component<HostageRescueTracker>();
  m.e.store().set_int("Coins", 10);
  tracker->rescuedCount = 2;  // of 3
  m.handler->CheckLevelComplete();
  EXPECT_FALSE(m.complete->active_self());
  EXPECT_EQ(m.e.store().get_int("Coins"), 10);
  tracker->rescuedCount = 3;
  auto* bombs = m.e.create_object("Bombs")->add_component<BombTracker>();
  // The default tracker expects one bomb, so this count makes the bombs done. Together with the
  // third hostage both conditions now hold.
  bombs->defusedCount = 1;
  m.handler->CheckLevelComplete();
  EXPECT_TRUE(m.complete->active_self());
  // The starting 10 plus 50 for index 0 gives 60.
  EXPECT_EQ(m.e.store().get_int("Coins"), 60) << "index 0 pays 50";
  EXPECT_EQ(m.e.time_scale(), 0);
  EXPECT_EQ(m.e.store().get_int("CompletedLevelIndex"), 0) << "the generic check never advances";
  // The first win left its mark on the handler, which stops a repeated check from paying again.
  m.handler->CheckLevelComplete();
  EXPECT_EQ(m.e.store().get_int("Coins"), 60) << "a second call does nothing";
}

// A tracker the scene lacks has counted nothing: the route zone's generic test must not win
// (and pay on every replay) a level whose hostage or bomb tracker is missing.
TEST(LevelHandlerTest, AMissingTrackerCountsAsNotDone) {
  for (bool with_hostages : {false, true}) {
    for (bool with_bombs : {false, true}) {
      // With both trackers present and complete the level would rightly be won, so that pair is
      // left out.
      if (with_hostages && with_bombs) continue;
      SCOPED_TRACE(::testing::Message()
                   << "hostage tracker " << with_hostages << ", bomb tracker " << with_bombs);
      MissionBits m(0);
      if (with_hostages)
        m.e.create_object("Hostages")->add_component<HostageRescueTracker>()->rescuedCount = 3;
      // The tracker that is present is filled to its total, so only the absent one can be what
      // holds the win back.
      if (with_bombs) m.e.create_object("Bombs")->add_component<BombTracker>()->defusedCount = 1;
      m.handler->CheckLevelComplete();
      EXPECT_FALSE(m.complete->active_self());
      EXPECT_FALSE(m.handler->iscomplete);
      EXPECT_EQ(m.e.store().get_int("Coins"), 0);
      EXPECT_EQ(m.e.time_scale(), 1);
    }
  }
}

// The hostage win at index 0 runs CompleteLevel only when the bomb tracker says every bomb is
// defused; the default tracker (one bomb, none defused) and a missing one skip it, and the win
// still shows its panel, pays and advances.
TEST(HostageTest, TheHostageWinRunsCompleteLevelOnlyWhenTheBombsAreDefused) {
  // The last field tells only whether CompleteLevel runs; the panel, the coins and the index come
  // out the same in each row.
  struct Case {
    const char* what;
    bool tracker;
    int defused;
    bool complete_level;
  };
  for (const Case& c :
       {Case{"no bomb tracker", false, 0, false}, Case{"default bomb tracker", true, 0, false},
        Case{"bomb defused", true, 1, true}}) {
    SCOPED_TRACE(c.what);
    MissionBits m(0);
    auto* hostages = m.e.create_object("Hostages")->add_component<HostageRescueTracker>();
    if (c.tracker)
      m.e.create_object("Bombs")->add_component<BombTracker>()->defusedCount = c.defused;
    // The total is three by default, so the third save is the one that wins.
    for (int i = 0; i < 3; ++i) hostages->HostageSaved();
    // The two flags differ on purpose here: levelCompleted follows CompleteLevel, while iscomplete
    // is set by the hostage win in each row.
    EXPECT_EQ(m.handler->levelCompleted, c.complete_level);
    EXPECT_TRUE(m.handler->iscomplete);
    EXPECT_TRUE(m.complete->active_self());
    // Also 50 in the row where CompleteLevel runs, so the two paths together must pay only once.
    EXPECT_EQ(m.e.store().get_int("Coins"), 50);
    EXPECT_EQ(m.e.store().get_int("CompletedLevelIndex"), 1);
  }
}

TEST(HostageTest, SavesBeyondTheTotalDoNotPayOrAdvanceAgain) {
  MissionBits m(0);
  auto* tracker = m.e.create_object("Hostages")->add_component<HostageRescueTracker>();
  for (int i = 0; i < 3; ++i) tracker->HostageSaved();
  EXPECT_EQ(m.e.store().get_int("CompletedLevelIndex"), 1);
  EXPECT_EQ(m.e.store().get_int("Coins"), 50);
  EXPECT_TRUE(m.handler->iscomplete);
  // A fourth save takes the count past the total. The win has already been taken, so neither the
  // coins nor the index may move.
  tracker->HostageSaved();
  EXPECT_EQ(m.e.store().get_int("CompletedLevelIndex"), 1);
  EXPECT_EQ(m.e.store().get_int("Coins"), 50);
}

// A failure injected at each write of the completion in turn: until it can land, neither the
// reward nor the next mission index is kept.
TEST(HostageTest, ACompletionWhoseSaveFailsKeepsNeitherRewardNorIndex) {
  int failed = 0;
  // Each round lets the fault strike one write later. The loop ends when the fault lies beyond the
  // completion's last write, so the completion goes through.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(::testing::Message() << "write " << nth << " fails");
    // The loop has no end condition of its own; this stops it if no round ever completes.
    ASSERT_LE(nth, 10);
    MissionBits m(0);
    auto* tracker = m.e.create_object("Hostages")->add_component<HostageRescueTracker>();
    // Set only after the scene is built, so the counted writes are those of the completion and not
    // of the setup.
    m.e.store().inject_fault(nth);
    for (int i = 0; i < 3; ++i) tracker->HostageSaved();
    m.e.store().inject_fault(0);
    // The index tells whether the completion was kept, and the coins must agree with it: either
    // both changed or neither did.
    if (m.e.store().get_int("CompletedLevelIndex") == 1) {
      EXPECT_EQ(m.e.store().get_int("Coins"), 50);
      break;
    }
    ++failed;
    EXPECT_EQ(m.e.store().get_int("Coins"), 0);
  }
  // Writes 1, 2 and 3 each undo the whole completion, and round 4 is the first to succeed.
  EXPECT_EQ(failed, 3) << "the reward, the index and the commit";
}

TEST(ObjectiveTest, TypesOneUnitPerStepAndARequestRestartsTheTyping) {
  MissionBits m(0);
  // Index 0 has a text and index 1 an empty one, which is a valid entry and different from an
  // index outside the list.
  m.handler->Objectives = {Text16::from_utf8("Ride to the old barn"), Text16()};
  GameObject* panel = m.e.create_object("Objective");
  panel->set_active(false);
  auto* text = panel->add_component<Text>();
  auto* typer = panel->add_component<ObjectiveHandler>();
  typer->objectiveText = Handle<Text>(text);
  typer->typingSpeed = 0.0625f;  // four frames of 1/64 s a character
  panel->set_active(true);       // index 0 from the store
  EXPECT_EQ(text->utf8(), "R");
  m.play(0.625);
  // The first character appears at once and 0.625 s holds ten typing steps of 0.0625 s, so 1 + 10
  // = 11. The next ten steps are enough for the rest of the 20.
  EXPECT_EQ(text->length(), 11u);
  m.play(0.625);
  EXPECT_EQ(text->utf8(), "Ride to the old barn")
      << "20 characters in 20 steps of the typing speed";

  typer->ShowObjectiveForLevel(0);
  m.play(0.1);
  // Asked for while the first text is still being typed. Index 7 is outside the two entries, so
  // the general text is used, and one frame later only its first letter may stand.
  typer->ShowObjectiveForLevel(7);
  m.play(0.02);
  EXPECT_EQ(text->utf8(), "C") << "the second request clears the first and starts again";
  m.play(2);
  EXPECT_EQ(text->utf8(), "Complete the mission!");
  // A negative index falls back to the same general text as one that is too large.
  typer->ShowObjectiveForLevel(-1);
  m.play(2);
  EXPECT_EQ(text->utf8(), "Complete the mission!");
  // An entry that exists but is empty must not fall back to the general text.
  typer->ShowObjectiveForLevel(1);
  m.play(0.02);
  EXPECT_EQ(text->utf8(), "") << "an empty objective clears the text";
}

TEST(ObjectiveTest, EveryCharacterTicksWithTheTickSourceAfterTheTyper) {
  MissionBits m(0);
  m.handler->Objectives = {Text16::from_utf8("Ride on"), Text16()};
  GameObject* panel = m.e.create_object("Objective");
  panel->set_active(false);
  auto* text = panel->add_component<Text>();
  // The scene's order: the typer first, then its tick source on the same object.
  auto* typer = panel->add_component<ObjectiveHandler>();
  auto* tick = panel->add_component<AudioSource>();
  // The source keeps only a pointer to this local clip, so the clip has to last as long as sounds
  // are played.
  AudioClip clip;
  clip.length = 0.03f;
  tick->clip = &clip;
  typer->objectiveText = Handle<Text>(text);
  typer->tickSound = Handle<AudioSource>(tick);
  // Counts the sounds played so far by this panel's source, told apart by its path. The count is
  // never reset, so the second showing must bring 7 to 14.
  auto ticks = [&] {
    size_t n = 0;
    for (const PlayedSound& s : m.e.system<AudioSystem>()->played()) n += s.source == panel->path();
    return n;
  };
  panel->set_active(true);
  m.play(2);
  EXPECT_EQ(text->utf8(), "Ride on");
  EXPECT_EQ(ticks(), 7u) << "one tick a character, the first included";
  // Switching the object off and on counts as a new showing, which types and ticks the whole text
  // again.
  panel->set_active(false);
  panel->set_active(true);
  m.play(2);
  EXPECT_EQ(ticks(), 14u) << "and again at the next showing";
}

TEST(ObjectiveTest, TheStoryTwinTypesTheStoryControllersTextByTheStoredLevelNumber) {
  MissionBits m(0);
  // The stored number is used directly as an index from zero, so 1 selects the second text.
  m.e.store().set_int("LevelNumber", 1);
  // The story controller as the story scene holds it, found by name: this twin needs nothing
  // of the story's code. Left switched off, so only its texts take part.
  const TypeInfo* story = TypeRegistry::get().find("LevelManager");
  ASSERT_NE(story, nullptr);
  GameObject* holder = m.e.create_object("Story");
  holder->set_active(false);
  Component* lm = holder->add_component(*story);
  const FieldInfo* texts = story->find_field("LevelcompleteDescription");
  ASSERT_NE(texts, nullptr);
  LoadContext ctx;
  // The texts go in through the field's own loader, as the type is known only by its registered
  // name. The cast gives the loader the address of the concrete object it expects.
  texts->load(story->cast(lm), nlohmann::json::array({"Clear the saloon", "Visit the sheriff"}),
              ctx, "/LevelcompleteDescription");
  ctx.resolve_all();
  GameObject* panel = m.e.create_object("Objective");
  panel->set_active(false);
  auto* text = panel->add_component<Text>();
  auto* twin = panel->add_component<ObjectiveManager>();
  twin->objectiveText = Handle<Text>(text);
  panel->set_active(true);
  m.play(1);
  EXPECT_EQ(text->utf8(), "Visit the sheriff");
  // The story has texts for 0 and 1 only, so 2 gets the same general text as the mission's typer.
  twin->ShowObjectiveForLevel(2);
  m.play(2);
  EXPECT_EQ(text->utf8(), "Complete the mission!");
}

TEST(ObjectiveTest, IntroPanelPausesTheGameAndStillClosesAfterItsDelay) {
  MissionBits m(0);
  Engine& e = m.e;
  GameObject* host = e.create_object("Intro");
  auto* intro = host->add_component<ObjectiveIntroPanel>();
  GameObject* panel = e.create_object("Panel");
  panel->set_active(false);
  intro->panel = Handle<GameObject>(panel);
  // One frame runs first, so the panel's component has started before a message is requested.
  e.step(0.02f);
  intro->ShowMessage("Free the hostages");
  EXPECT_EQ(e.time_scale(), 0);
  EXPECT_TRUE(panel->active_self());
  // 140 frames of 0.02 s make 2.8 s, so the panel is still open; 20 more reach 3.2 s. The game
  // stands at scale 0 meanwhile, so a delay counted in game time would never end.
  for (int i = 0; i < 140; ++i) e.step(0.02f);
  EXPECT_TRUE(panel->active_self());
  for (int i = 0; i < 20; ++i) e.step(0.02f);
  EXPECT_FALSE(panel->active_self()) << "closed after 3 s of real time";
  // Closing also has to restore the time scale, or the game would stay paused after the message.
  EXPECT_EQ(e.time_scale(), 1);
}

}  // namespace
}  // namespace prairie::testing
