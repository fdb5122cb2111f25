// The horse picker over the real menu content: the cycle of four, "CurrentHorse" written
// even for a locked horse, taps on locked horses and the ad reward reaching the picker.
#include "game/economy/horse_selection.h"

#include "game/common/progress_keys.h"
#include "game/economy/horse_selection_manager.h"
#include "game/services/reward_dispatch.h"
#include "game/shell/menu_fixture.h"
#include "platform/media/audio.h"

namespace prairie {
namespace {

// Clicks through the horse picker and compares three things that can differ: the static selected
// index, the stored CurrentHorse and the horse on screen. Browsing moves all three, even onto a
// locked horse, while tapping a locked thumbnail moves only the index. That index is what the next
// browse starts from and what an ad reward unlocks. The picker is reached through the coin shop,
// and a static flag decides which of the two a dispatched reward belongs to.
class Stable : public testing::MenuLaunch {
 protected:
  void open_stable() {
    // Static, so a value left by an earlier test would otherwise still be in force here.
    HorseSelection::set_picker_awaits_reward(false);
    click("/MenuCanvas/HorsesButton");
    play(3.1);
    click("/HorseCanvas/ShopView/StableButton");
    picker = HorseSelection::instance.get();
    ASSERT_TRUE(picker);
  }
  // Picture, specs and model must agree for each of the four horses, so a card that changes
  // without its model fails.
  bool shown(int horse) {
    for (int i = 0; i < 4; ++i) {
      std::string n = std::to_string(i);
      bool want = i == horse;
      if (active("/HorseCanvas/StableView/Cards/Picture" + n) != want ||
          active("/HorseCanvas/StableView/Cards/Specs" + n) != want ||
          active("/HorseCanvas/StableView/Models/Horse" + n) != want)
        return false;
    }
    return true;
  }
  bool select_enabled() {
    return at("/HorseCanvas/StableView/SelectButton").get_component<Button>()->interactable;
  }
  HorseSelection* picker = nullptr;
};

TEST_F(Stable, FirstStartWritesTheKeysAndShowsHorseZero) {
  launch();
  open_stable();
  EXPECT_EQ(e->store().get_int(keys::CurrentHorse), 0);
  // The fallback of -1 tells a key that was written as 0 from one that was never written.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e->store().get_int(keys::Horse(i), -1), 0) << i;
  EXPECT_TRUE(shown(0));
  EXPECT_TRUE(select_enabled());
  // Horse 0 is open although its key is also 0, so the key alone does not say whether a horse is
  // locked.
  EXPECT_FALSE(active("/HorseCanvas/StableView/Thumbs/Thumb0/Lock"));
  EXPECT_TRUE(active("/HorseCanvas/StableView/Thumbs/Thumb1/Lock"));
}

TEST_F(Stable, BrowsingCyclesAndStoresEvenALockedHorse) {
  launch();
  open_stable();
  auto* audio = e->system<AudioSystem>();
  ASSERT_TRUE(audio);
  // Opening the views may already have played the sound, so only the increase is checked.
  size_t sounds = audio->count("horse_change");
  click("/HorseCanvas/StableView/PrevButton");
  EXPECT_EQ(HorseSelection::indexSelectedHorse, 3);
  EXPECT_EQ(e->store().get_int(keys::CurrentHorse), 3);
  EXPECT_TRUE(shown(3));
  EXPECT_FALSE(select_enabled()) << "horse 3 is locked";
  EXPECT_TRUE(active("/HorseCanvas/StableView/Thumbs/Thumb3/Lock"));
  click("/HorseCanvas/StableView/NextButton");
  EXPECT_EQ(e->store().get_int(keys::CurrentHorse), 0);
  EXPECT_TRUE(shown(0));
  EXPECT_TRUE(select_enabled());
  EXPECT_EQ(audio->count("horse_change"), sounds + 2) << "one change sound per browse";
}

TEST_F(Stable, TappingALockedHorseRecordsItWithoutShowingIt) {
  launch();
  open_stable();
  click("/HorseCanvas/StableView/Thumbs/Thumb2");
  EXPECT_EQ(HorseSelection::indexSelectedHorse, 2);
  EXPECT_EQ(picker->current_reward_id(), 2);
  EXPECT_EQ(e->store().get_int(keys::CurrentHorse), 0) << "a locked horse is not chosen";
  EXPECT_TRUE(shown(0));
  // Goes from the tapped 2 to 3; starting from the horse on screen, 0, it would have given 1.
  click("/HorseCanvas/StableView/NextButton");
  EXPECT_EQ(e->store().get_int(keys::CurrentHorse), 3) << "browsing goes on from the tapped horse";
}

// A locked thumbnail asks before its ad: the first tap shows the prompt and asks for no ad;
// browsing or another horse withdraws the question.
TEST_F(Stable, ALockedHorseAsksBeforeItsAd) {
  launch();
  open_stable();
  click("/HorseCanvas/StableView/Thumbs/Thumb2");
  EXPECT_TRUE(active("/HorseCanvas/StableView/AdPrompt"));
  EXPECT_FALSE(HorseSelection::picker_awaits_reward()) << "no ad before the second tap";
  // Horse 0 is not locked, so this tap chooses it and withdraws the question about horse 2.
  click("/HorseCanvas/StableView/Thumbs/Thumb0");
  EXPECT_FALSE(active("/HorseCanvas/StableView/AdPrompt"));
  click("/HorseCanvas/StableView/Thumbs/Thumb2");
  click("/HorseCanvas/StableView/NextButton");
  EXPECT_FALSE(active("/HorseCanvas/StableView/AdPrompt"));
  click("/HorseCanvas/StableView/Thumbs/Thumb2");
  // A second tap, but on a different horse: it must open a new question, not count as the answer
  // to the one about horse 2.
  click("/HorseCanvas/StableView/Thumbs/Thumb3");
  EXPECT_TRUE(active("/HorseCanvas/StableView/AdPrompt")) << "a new question for horse 3";
  EXPECT_FALSE(HorseSelection::picker_awaits_reward());
  click("/HorseCanvas/StableView/Thumbs/Thumb3");
  EXPECT_FALSE(active("/HorseCanvas/StableView/AdPrompt")) << "answered";
}

TEST_F(Stable, TheRewardUnlocksTheRecordedHorseButNeverHorseZero) {
  launch();
  open_stable();
  click("/HorseCanvas/StableView/Thumbs/Thumb2");
  // Granted directly, without the dispatcher or the waiting flag, so the recorded index alone
  // decides which horse is unlocked.
  e->run_as_input([&] { picker->GrantRewardedAdReward(); });
  EXPECT_EQ(e->store().get_int(keys::Horse(2)), 1);
  EXPECT_FALSE(picker->is_locked(2));
  EXPECT_FALSE(active("/HorseCanvas/StableView/Thumbs/Thumb2/Lock"));
  // The same tap that only recorded the horse before now stores and shows it, because the lock is
  // gone.
  click("/HorseCanvas/StableView/Thumbs/Thumb2");
  EXPECT_EQ(e->store().get_int(keys::CurrentHorse), 2);
  EXPECT_TRUE(shown(2));
  EXPECT_TRUE(select_enabled());

  click("/HorseCanvas/StableView/Thumbs/Thumb0");
  // The index is now 0, and the grant must leave that key at 0.
  e->run_as_input([&] { picker->GrantRewardedAdReward(); });
  EXPECT_EQ(e->store().get_int(keys::Horse(0)), 0);
}

TEST_F(Stable, UnlocksSurviveARelaunch) {
  open();
  // Both keys are saved before the menu starts, so the picker has to open on horse 3, unlocked,
  // without any browsing.
  e->store().set_int(keys::Horse(3), 1);
  e->store().set_int(keys::CurrentHorse, 3);
  start_menu();
  open_stable();
  EXPECT_FALSE(picker->is_locked(3));
  EXPECT_TRUE(select_enabled());
  EXPECT_TRUE(active("/HorseCanvas/StableView/Models/Horse3"));
}

TEST_F(Stable, AnAdAskedForOnThePickerUnlocksThePickersHorseNotTheShops) {
  launch();
  open_stable();
  click("/HorseCanvas/StableView/Thumbs/Thumb1");
  HorseSelection::set_picker_awaits_reward(true);  // what the tap does when an ad is ready
  // The coin shop answers to this same reward name; the flag is what turns it to the picker, whose
  // recorded horse is 1.
  e->run_as_input([&] { EXPECT_TRUE(dispatch_reward("UnlockHorse")); });
  EXPECT_EQ(e->store().get_int(keys::Horse(1)), 1);
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0,1")
      << "the picker's horse, not the one the coin shop shows, and in the shop's list too";
  // The flag is used up by one reward, so the next one is not taken for the picker's.
  EXPECT_FALSE(HorseSelection::picker_awaits_reward());
}

}  // namespace
}  // namespace prairie
