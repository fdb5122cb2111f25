// The horse coin shop over the real menu content: the unlock list and its damaged forms,
// browsing past both ends, buying, and the ad reward for the horse shown when it arrives.
#include "game/economy/horse_selection_manager.h"

#include "game/economy/horse_selection.h"

#include "game/common/progress_keys.h"
#include "game/services/reward_dispatch.h"
#include "game/shell/main_menu_manager.h"
#include "game/shell/menu_fixture.h"

namespace prairie {
namespace {

// Plays the coin shop through the real menu and reads back both the store and which objects are
// active. Ownership is kept as one comma-separated string of horse numbers under UnlockedCars,
// whose parsing is fixed first. Tests that need saved progress write it between open and
// start_menu, so the menu starts with it already there. open_shop then fetches the live shop
// component for the checks.
TEST(UnlockedCarsText, Parsing) {
  struct Case {
    const char* text;
    std::vector<int> want;
  };
  // An entry counts only if all of it is a number that fits: spaces, a plus sign, trailing letters
  // and overflow drop that entry alone, so " 2,3 ,4" leaves just 4. Repeats keep their first
  // place, so "1,1,2,1" gives 1, 2. A value such as -1 is kept, so callers must check the range
  // themselves.
  const Case cases[] = {
      {"", {}},           {"0,2", {0, 2}},        {"2,,x,1", {2, 1}},
      {"2,x,3", {2, 3}},  {"1,1,2,1", {1, 2}},    {" 2,3 ,4", {4}},
      {"7a,+1,-1", {-1}}, {"99999999999,3", {3}}, {",", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HorseSelectionManager::parse_unlocked(c.text), c.want) << c.text;
}

class HorseShop : public testing::MenuLaunch {
 protected:
  void open_shop() {
    // The flag is static and could be left over from an earlier test, which would send an
    // UnlockHorse reward to the stable's picker instead of this shop.
    HorseSelection::set_picker_awaits_reward(false);
    click("/MenuCanvas/HorsesButton");
    play(3.1);
    shop = HorseSelectionManager::instance.get();
    ASSERT_TRUE(shop);
  }
  // Not simply the opposite of owned_view: a half-updated screen, with some buttons of each state,
  // fails both.
  bool locked_view() {
    return active("/HorseCanvas/ShopView/BuyButton") &&
           active("/HorseCanvas/ShopView/WatchAdButton") &&
           active("/HorseCanvas/ShopView/PriceBar") &&
           !active("/HorseCanvas/ShopView/SelectButton");
  }
  bool owned_view() {
    return !active("/HorseCanvas/ShopView/BuyButton") &&
           !active("/HorseCanvas/ShopView/WatchAdButton") &&
           !active("/HorseCanvas/ShopView/PriceBar") &&
           active("/HorseCanvas/ShopView/SelectButton");
  }
  // Looks at all four models, so a previous horse left on screen fails as surely as a missing one.
  bool shown(int horse) {
    for (int i = 0; i < 4; ++i)
      if (active("/HorseCanvas/ShopView/Models/Horse" + std::to_string(i)) != (i == horse))
        return false;
    return true;
  }
  HorseSelectionManager* shop = nullptr;
};

TEST_F(HorseShop, FirstStartSavesHorseZeroAndShowsItOwned) {
  launch();
  open_shop();
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0");
  EXPECT_TRUE(shown(0));
  EXPECT_TRUE(owned_view());
  click("/HorseCanvas/ShopView/RightButton");
  EXPECT_TRUE(shown(1));
  EXPECT_TRUE(locked_view());
  EXPECT_EQ(label("/HorseCanvas/ShopView/PriceBar/CoinsPrice"),
            std::to_string(shop->HorsePrices[1]));
}

// A horse unlocked in the stable (by its ad) is owned in the coin shop too: never sold again.
TEST_F(HorseShop, AHorseUnlockedInTheStableIsOwnedHere) {
  open();
  e->store().set_int(keys::Coins, 1000);
  e->store().set_int(keys::FirstTime, 1);
  e->store().set_string(keys::UnlockedCars, "0");
  // Only the stable's own key says horse 2 is owned; the shop's list still says "0". Opening the
  // shop has to merge the two and save "0,2".
  e->store().set_int(keys::Horse(2), 1);
  start_menu();
  open_shop();
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0,2");
  e->run_as_input([&] { shop->SelectHorse(2); });
  EXPECT_TRUE(owned_view());
  EXPECT_FALSE(active("/HorseCanvas/ShopView/BuyButton")) << "no second sale";
  EXPECT_EQ(coins(), 1000);
}

TEST_F(HorseShop, DamagedListKeepsWhatParsesAndRestoresHorseZeroAtTheEnd) {
  open();
  e->store().set_string(keys::UnlockedCars, "2,,x,1");
  start_menu();
  open_shop();
  // The text parses to 2, 1 and the missing horse 0 is added at the end, so the order of the
  // surviving entries is kept and the repaired list is written back.
  EXPECT_EQ(shop->unlocked(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "2,1,0");
  click("/HorseCanvas/ShopView/Thumbs/Thumb2");
  EXPECT_TRUE(owned_view());
  click("/HorseCanvas/ShopView/Thumbs/Thumb3");
  EXPECT_TRUE(locked_view());
}

TEST_F(HorseShop, BrowsingWrapsAtBothEnds) {
  launch();
  open_shop();
  click("/HorseCanvas/ShopView/LeftButton");
  EXPECT_EQ(shop->currentIndex, 3);
  EXPECT_TRUE(shown(3));
  click("/HorseCanvas/ShopView/RightButton");
  EXPECT_EQ(shop->currentIndex, 0);
  EXPECT_TRUE(shown(0));
  // Unlike the arrow buttons, a direct selection does not wrap: only 0 to 3 are accepted.
  e->run_as_input([&] { shop->SelectHorse(4); });
  e->run_as_input([&] { shop->SelectHorse(-1); });
  EXPECT_EQ(shop->currentIndex, 0) << "an index outside the horses changes nothing";
}

TEST_F(HorseShop, BuyingWithExactlyEnoughCoinsLeavesZero) {
  launch();
  open_shop();
  click("/HorseCanvas/ShopView/RightButton");
  // Written behind the shop's back after the horse is shown, so the purchase must read the purse
  // at the click. Having exactly the price is enough.
  e->store().set_int(keys::Coins, shop->HorsePrices[1]);
  click("/HorseCanvas/ShopView/BuyButton");
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0,1");
  EXPECT_TRUE(owned_view());
  EXPECT_EQ(label("/HorseCanvas/HorseCoinsText"), "0");
  EXPECT_EQ(label("/MenuCanvas/CoinsBar/MenuCoinsText"), "0");
  EXPECT_FALSE(active("/HorseCanvas/InsufficientCurrencyPanel"));
}

TEST_F(HorseShop, OneCoinShortOnlyOpensThePanel) {
  launch();
  open_shop();
  click("/HorseCanvas/ShopView/RightButton");
  click("/HorseCanvas/ShopView/RightButton");
  // One below the price is the nearest amount that must be refused, with neither the coins nor the
  // list touched.
  e->store().set_int(keys::Coins, shop->HorsePrices[2] - 1);
  click("/HorseCanvas/ShopView/BuyButton");
  EXPECT_EQ(coins(), shop->HorsePrices[2] - 1);
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0");
  EXPECT_TRUE(active("/HorseCanvas/InsufficientCurrencyPanel"));
  EXPECT_TRUE(locked_view());
}

TEST_F(HorseShop, TheAdRewardUnlocksTheHorseShownWhenItArrives) {
  launch();
  open_shop();
  click("/HorseCanvas/ShopView/RightButton");  // the player asks for horse 1's ad...
  click("/HorseCanvas/ShopView/RightButton");  // ...and browses on while it plays
  click("/HorseCanvas/ShopView/RightButton");
  // Three steps right from horse 0 leave horse 3 on screen, so the list becomes "0,3" and horse 1,
  // whose ad was asked for, stays locked.
  e->run_as_input([&] { EXPECT_TRUE(dispatch_reward("UnlockHorse")); });
  EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0,3");
  EXPECT_TRUE(owned_view());
  EXPECT_EQ(coins(), 100);
}

TEST_F(HorseShop, NextLoadsTheMissionSceneBehindTheLoadingOverlay) {
  launch();
  open_shop();
  click("/HorseCanvas/ShopView/SelectButton");
  EXPECT_TRUE(active("/HorseCanvas/HorseLoading"));
  play(0.1);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], 2);
}

// After the last mission the next button leads on instead of into an empty mission: the bottle
// range right after it, the story later.
TEST_F(HorseShop, PastTheLastMissionNextLeadsOn) {
  // Pairs of stored level index and expected scene number: 3 still leads to the mission scene, 4
  // to the bottle range and 9 to the story.
  for (auto [index, scene] : {std::pair{3, 2}, std::pair{4, 3}, std::pair{9, 4}}) {
    SCOPED_TRACE(index);
    open();
    e->store().set_int(keys::CompletedLevelIndex, index);
    start_menu();
    open_shop();
    click("/HorseCanvas/ShopView/SelectButton");
    play(0.1);
    // Exactly one load is expected on every pass, so loads recorded in an earlier pass must not
    // carry over.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], scene);
  }
}

}  // namespace
}  // namespace prairie
