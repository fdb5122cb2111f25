// The main menu over the real menu content: the starting purse, the play routing, new game,
// the horse screen's covers, the links and the coin balance's bounds.
#include "game/shell/main_menu_manager.h"

#include <limits>

#include "game/common/coin_wallet.h"
#include "game/common/progress_keys.h"
#include "game/shell/menu_fixture.h"

namespace prairie {
namespace {

using Menu = testing::MenuLaunch;

// Plays the main menu by clicking objects found by path, then reads back the store, the labels,
// the scene loads and the requests made to the device. A test that needs a particular save calls
// open(), writes its keys and then calls start_menu(), because the menu's start reads and changes
// the store. launch() does both steps on whatever the directory already holds, so calling it again
// acts as a later visit. The loaded list is emptied once the menu is up and holds only what the
// test causes.
TEST_F(Menu, FirstVisitGrantsOneHundredCoinsOnce) {
  launch();
  EXPECT_EQ(coins(), 100);
  EXPECT_EQ(e->store().get_int(keys::FirstTime), 1);
  EXPECT_EQ(label("/MenuCanvas/CoinsBar/MenuCoinsText"), "100");
  EXPECT_EQ(e->store().get_int(keys::Mode1), 1);

  // With 37 stored, a repeated grant would show as 100 if it replaced the balance and as 137 if it
  // added to it.
  e->store().set_int(keys::Coins, 37);
  launch();
  EXPECT_EQ(coins(), 37) << "a later visit keeps the balance";
  EXPECT_EQ(label("/MenuCanvas/CoinsBar/MenuCoinsText"), "37");
}

TEST_F(Menu, FirstTimeZeroStillGrantsAsASet) {
  open();
  // A stored 0 counts like a missing key. The result tells a set from an addition, which would
  // give 350.
  e->store().set_int(keys::FirstTime, 0);
  e->store().set_int(keys::Coins, 250);
  start_menu();
  EXPECT_EQ(coins(), 100);
}

TEST_F(Menu, PlayRouting) {
  struct Case {
    const char* what;
    // Written after the menu's start, because that start sets Mode1 to 1 and would overwrite an
    // earlier value.
    int first_run, completed, mode1_after_start;
    int want;  // -1: no load
  };
  // The rows show the precedence: an unset first run wins, then four completed levels, then the
  // mode. With two levels completed, mode 1 leads to scene 4 and mode 0 to scene 2.
  const Case cases[] = {
      {"the very first play opens the profile", 0, 0, 1, -1},
      {"the first play wins over the bottle level", 0, 4, 1, -1},
      {"four missions done: the bottle scene", 1, 4, 1, 3},
      {"the bottle scene whatever the mode", 1, 4, 0, 3},
      {"story mode after the menu's start", 1, 2, 1, 4},
      {"mission mode only if changed after start", 1, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The data directory carries over between cases, so each case writes all three keys and does
    // not rely on a fresh save.
    open();
    e->store().set_int(keys::FirstRun, c.first_run);
    e->store().set_int(keys::CompletedLevelIndex, c.completed);
    start_menu();
    e->store().set_int(keys::Mode1, c.mode1_after_start);
    click("/MenuCanvas/PlayButton");
    play(0.1);
    if (c.want < 0) {
      EXPECT_TRUE(loaded.empty());
      EXPECT_TRUE(active("/MenuCanvas/ProfilePanel"));
      // The press that opens the profile also sets FirstRun, so the next press goes on to a scene.
      EXPECT_EQ(e->store().get_int(keys::FirstRun), 1);
    } else {
      ASSERT_EQ(loaded.size(), 1u);
      EXPECT_EQ(loaded[0], c.want);
    }
  }
}

TEST_F(Menu, PlayTwiceFromAFreshInstallOpensTheProfileThenTheStory) {
  launch();
  click("/MenuCanvas/PlayButton");
  play(0.1);
  EXPECT_TRUE(loaded.empty());
  click("/MenuCanvas/PlayButton");
  play(0.1);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], 4);
}

TEST_F(Menu, NewGameAsksThenKeepsProgressAndOpensTheHorseScreenBehindACover) {
  open();
  // Marking the first visit as done keeps the starting grant from replacing the 420 coins with
  // 100.
  e->store().set_int(keys::FirstTime, 1);
  e->store().set_int(keys::Coins, 420);
  e->store().set_int(keys::CompletedLevelIndex, 3);
  // This is the key a new game resets. A value other than 0 makes the reset visible, and makes a
  // reset that comes too early visible as well.
  e->store().set_int(keys::LevelNumber, 9);
  e->store().set_int(keys::jeans, 1);
  start_menu();
  // The button only asks; keeping on plays resets nothing.
  click("/MenuCanvas/NewGameButton");
  EXPECT_TRUE(active("/MenuCanvas/NewGamePanel"));
  EXPECT_EQ(e->store().get_int(keys::LevelNumber), 9);
  click("/MenuCanvas/NewGamePanel/NoButton");
  EXPECT_FALSE(active("/MenuCanvas/NewGamePanel"));
  EXPECT_TRUE(active("/MenuCanvas"));
  EXPECT_EQ(e->store().get_int(keys::LevelNumber), 9);
  click("/MenuCanvas/NewGameButton");
  click("/MenuCanvas/NewGamePanel/YesButton");
  EXPECT_FALSE(active("/MenuCanvas/NewGamePanel"));
  EXPECT_EQ(e->store().get_int(keys::LevelNumber), 0);
  EXPECT_EQ(coins(), 420);
  EXPECT_EQ(e->store().get_int(keys::CompletedLevelIndex), 3);
  EXPECT_EQ(e->store().get_int(keys::jeans), 1);
  EXPECT_FALSE(active("/MenuCanvas"));
  EXPECT_TRUE(active("/HorseCanvas"));
  EXPECT_TRUE(active("/LoadingCanvas/HorseScreenLoading"));
  // The cover stays for about three seconds: after 174 frames it is still up, and 12 frames later,
  // at 3.1 s, it must be gone.
  play(2.9);
  EXPECT_TRUE(active("/LoadingCanvas/HorseScreenLoading"));
  play(0.2);
  EXPECT_FALSE(active("/LoadingCanvas/HorseScreenLoading"));
  EXPECT_EQ(label("/HorseCanvas/HorseCoinsText"), "420");

  click("/HorseCanvas/BackButton");
  EXPECT_TRUE(active("/MenuCanvas"));
  EXPECT_FALSE(active("/HorseCanvas"));
  EXPECT_TRUE(active("/LoadingCanvas/HorseBackScreenLoading"));
  play(3.1);
  EXPECT_FALSE(active("/LoadingCanvas/HorseBackScreenLoading"));
  // The horse screen and the menu are canvases of the same scene, so going there and back loads
  // nothing.
  EXPECT_TRUE(loaded.empty());
}

TEST_F(Menu, PanelsAndLinks) {
  launch();
  click("/MenuCanvas/CreditsButton");
  EXPECT_TRUE(active("/MenuCanvas/CreditsPanel"));
  click("/MenuCanvas/CreditsPanel/CloseButton");
  EXPECT_FALSE(active("/MenuCanvas/CreditsPanel"));
  click("/MenuCanvas/PrivacyButton");
  click("/MenuCanvas/MoreGamesButton");
  click("/MenuCanvas/RateUsButton");
  const auto& urls = e->device().opened_urls();
  // The count is asserted first because the lines below index the list; the addresses come in the
  // order of the clicks.
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[0], e->settings().get_string("privacy_policy_url"));
  EXPECT_EQ(urls[1], e->settings().get_string("developer_page_url"));
  EXPECT_EQ(urls[2], e->settings().get_string("store_page_url"));
  click("/MenuCanvas/QuitButton");
  click("/MenuCanvas/QuitPanel/NoButton");
  EXPECT_FALSE(active("/MenuCanvas/QuitPanel"));
  EXPECT_FALSE(e->device().quit_requested());
  click("/MenuCanvas/QuitButton");
  click("/MenuCanvas/QuitPanel/YesButton");
  EXPECT_TRUE(e->device().quit_requested());
}

TEST_F(Menu, DoubleCoinsWithoutAnAdDoesNothingAndItsRewardAddsOneHundred) {
  launch();
  click("/MenuCanvas/DoubleCoinsButton");
  play(0.5);
  EXPECT_EQ(coins(), 100);
  // The reward handler is called directly, in place of an ad that ran to its end. Both labels must
  // follow without a frame being stepped.
  e->run_as_input([&] { MainMenuManager::Instance->DoubleRewardOnAd(); });
  EXPECT_EQ(coins(), 200);
  EXPECT_EQ(label("/MenuCanvas/CoinsBar/MenuCoinsText"), "200");
  EXPECT_EQ(label("/ShopCanvas/ShopPanel/ShopCoinsText"), "200");
}

TEST_F(Menu, TheBalanceStaysWithinBounds) {
  launch();
  // Adding 100 here would pass the largest int32 value by 50, so the result is held at that
  // maximum.
  e->store().set_int(keys::Coins, std::numeric_limits<int32_t>::max() - 50);
  EXPECT_EQ(add_to_coins(100), std::numeric_limits<int32_t>::max())
      << "a grant never wraps negative";
  e->store().set_int(keys::Coins, 30);
  // 30 less 80 would be -50, and the balance stops at 0.
  EXPECT_EQ(add_to_coins(-80), 0);
  e->store().delete_key(keys::Coins);
  EXPECT_EQ(add_to_coins(100), 100) << "an absent balance counts as 0";
}

}  // namespace
}  // namespace prairie
