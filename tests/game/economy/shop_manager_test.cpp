// The outfit shop over the real menu content: what each grant writes, buying, the ad that
// grants the slot a failed buy tried, free coins, the worn marker and the dressed character.
#include "game/economy/shop_manager.h"

#include "game/common/player_shop_manager.h"
#include "game/common/progress_keys.h"
#include "game/services/reward_dispatch.h"
#include "game/shell/menu_fixture.h"
#include "platform/media/renderer.h"

namespace prairie {
namespace {

// Slots 0 and 5 are the two hats, and each clears only the other's key, so a hat can be worn over
// a body item. The remaining slots clear ten keys, which leaves just their own item worn.
TEST(OutfitGrants, HatsReplaceEachOtherAndEverythingElseReplacesAll) {
  for (int slot = 0; slot < ShopManager::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    ShopManager::Grant g = ShopManager::grant_of(slot);
    EXPECT_EQ(g.worn, keys::OutfitItems[static_cast<size_t>(slot)]);
    if (slot == 0)
      EXPECT_EQ(g.cleared, (std::vector<std::string_view>{keys::blackhat}));
    else if (slot == 5)
      EXPECT_EQ(g.cleared, (std::vector<std::string_view>{keys::Hat}));
    else
      EXPECT_EQ(g.cleared.size(), 10u);
  }
  // A slot outside the table answers with an empty worn key instead of indexing the item list; 11
  // and -1 probe both ends.
  EXPECT_TRUE(ShopManager::grant_of(11).worn.empty());
  EXPECT_TRUE(ShopManager::grant_of(-1).worn.empty());
}

class Shop : public testing::MenuLaunch {
 protected:
  void open_shop() {
    click("/MenuCanvas/ShopButton");
    shop = ShopManager::instance.get();
    ASSERT_TRUE(shop);
  }
  void buy(int slot) { click("/ShopCanvas/ShopPanel/Items/Item" + std::to_string(slot)); }
  int key(std::string_view k) { return e->store().get_int(k); }
  bool worn_marker(int slot) {
    return at("/ShopCanvas/ShopPanel/Items/Item" + std::to_string(slot) + "/Worn").active_self();
  }
  // Null until open_shop has run, so a test must open the shop before it reads prices or fields.
  // The fixture does not own it.
  ShopManager* shop = nullptr;
};

TEST_F(Shop, HatOverABodyItemKeepsItAndABodyItemTakesTheHatsOff) {
  open();
  // The keys are written between open and start_menu, so the menu starts on a store that already
  // holds an outfit and a balance.
  e->store().set_int(keys::waistcoat, 1);
  e->store().set_int(keys::Coins, 1000);
  e->store().set_int(keys::FirstTime, 1);
  start_menu();
  open_shop();
  buy(0);
  EXPECT_EQ(key(keys::Hat), 1);
  EXPECT_EQ(key(keys::waistcoat), 1);
  EXPECT_FALSE(active("/ShopCanvas/ShopPanel")) << "a coin buy closes the shop";
  // Each coin buy has closed the shop, so the next buy has to open it again.
  open_shop();
  buy(5);
  EXPECT_EQ(key(keys::blackhat), 1);
  EXPECT_EQ(key(keys::Hat), 0);
  EXPECT_EQ(key(keys::waistcoat), 1);
  open_shop();
  buy(3);
  EXPECT_EQ(key(keys::jeans), 1);
  // Jeans are not a hat, so buying them clears the black hat and the waistcoat as well as the
  // items that were not worn.
  for (auto k : keys::OutfitItems)
    if (k != keys::jeans) {
      EXPECT_EQ(key(k), 0) << k;
    }
  EXPECT_EQ(coins(), 1000 - shop->RewardPrices[0] - shop->RewardPrices[5] - shop->RewardPrices[3]);
  EXPECT_EQ(label("/MenuCanvas/CoinsBar/MenuCoinsText"), std::to_string(coins()));
}

TEST_F(Shop, ExactlyEnoughCoinsBuysAndLeavesZero) {
  launch();
  open_shop();
  // The balance is set after the shop opens because the price is read from the shop itself. At
  // balance equal to price the buy must pass, so the price check has to include equality.
  e->store().set_int(keys::Coins, shop->RewardPrices[4]);
  buy(4);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(key(keys::gun), 1);
  EXPECT_TRUE(worn_marker(4));
}

// Tapping what is already worn, with coins to spare or without, costs nothing, opens no
// coins panel and leaves the outfit and the shop as they were.
TEST_F(Shop, TheWornItemIsNotSoldAgain) {
  // The round with 0 coins shows that the worn check comes before the price check; in the other
  // order the tap would open the insufficient coins panel.
  for (int coins_held : {1000, 0}) {
    SCOPED_TRACE(coins_held);
    open();
    e->store().set_int(keys::gun, 1);
    e->store().set_int(keys::Coins, coins_held);
    e->store().set_int(keys::FirstTime, 1);
    start_menu();
    open_shop();
    // Index 2 stands in for a slot tried earlier. The tap on slot 4 must not overwrite it, since
    // the ad reward reads this index to choose what to grant.
    shop->currentIndex = 2;
    buy(4);
    EXPECT_EQ(coins(), coins_held);
    EXPECT_EQ(key(keys::gun), 1);
    EXPECT_FALSE(shop->InsufficientCurrencyPanel->active_self());
    EXPECT_TRUE(active("/ShopCanvas/ShopPanel")) << "the shop stays open";
    EXPECT_EQ(shop->currentIndex, 2) << "a later ad still grants what it was for";
  }
}

TEST_F(Shop, AFailedBuyThenAnAdGrantsTheTriedSlotForFree) {
  launch();
  open_shop();
  // One coin short is the closest balance that must still fail. The failed buy takes nothing but
  // remembers slot 7 for the ad below.
  e->store().set_int(keys::Coins, shop->RewardPrices[7] - 1);
  buy(7);
  EXPECT_TRUE(active("/ShopCanvas/InsufficientCoinsPanel"));
  EXPECT_EQ(key(keys::waistcoatmehroon), 0);
  EXPECT_EQ(coins(), shop->RewardPrices[7] - 1);
  // The reward carries only a name, so the slot comes from the failed buy. The result is true when
  // the name was handled.
  e->run_as_input([&] { EXPECT_TRUE(dispatch_reward("unlockshopreward")); });
  EXPECT_EQ(key(keys::waistcoatmehroon), 1);
  EXPECT_EQ(coins(), shop->RewardPrices[7] - 1) << "the ad costs no coins";
  EXPECT_FALSE(active("/ShopCanvas/InsufficientCoinsPanel"));
  EXPECT_TRUE(active("/ShopCanvas/ShopPanel")) << "an ad grant leaves the shop open";
  EXPECT_TRUE(worn_marker(7));
}

TEST_F(Shop, FreeCoinRewards) {
  launch();
  open_shop();
  // A fresh launch starts with 100 coins, so this reward makes 200 and the next one makes 400.
  e->run_as_input([&] { EXPECT_TRUE(dispatch_reward("Shop100coins")); });
  EXPECT_EQ(coins(), 200);
  e->run_as_input([&] { EXPECT_TRUE(dispatch_reward("Shop200coins")); });
  EXPECT_EQ(coins(), 400);
  EXPECT_EQ(label("/ShopCanvas/ShopPanel/ShopCoinsText"), "400");
  // Reward names are case sensitive: with a small s the name matches nothing, the dispatch returns
  // false and the balance stays.
  e->run_as_input([&] { EXPECT_FALSE(dispatch_reward("shop200coins")); });
  EXPECT_EQ(coins(), 400);
}

TEST_F(Shop, ASlotWithoutAnItemTakesNoCoins) {
  launch();
  open_shop();
  // The method is called directly with numbers on both sides of the slot range. The launch balance
  // of 100 must come through both calls.
  e->run_as_input([&] { shop->CheckAndBuyReward(11); });
  e->run_as_input([&] { shop->CheckAndBuyReward(-3); });
  EXPECT_EQ(coins(), 100);
  for (auto k : keys::OutfitItems) EXPECT_EQ(key(k), 0) << k;
}

TEST_F(Shop, OnlyTheFirstWornItemIsMarked) {
  open();
  e->store().set_int(keys::Hat, 1);
  e->store().set_int(keys::waistcoat, 1);
  start_menu();
  // Both keys are set, yet only slot 0 shows a marker, so the waistcoat counts as worn without
  // being marked.
  for (int s = 0; s < ShopManager::kSlotCount; ++s) EXPECT_EQ(worn_marker(s), s == 0) << s;
}

TEST_F(Shop, TheCharacterWearsTheStoredItems) {
  open();
  e->store().set_int(keys::Hat, 1);
  e->store().set_int(keys::waistcoat, 1);
  e->store().set_int(keys::gun, 1);
  start_menu();
  // The player is created after the keys are stored, and the short play gives its components
  // frames in which to read them and dress.
  GameObject* player = e->instantiate(*e->content().load<Template>("templates/player.json"));
  play(0.05);
  auto* dress = player->get_component<PlayerShopManager>();
  ASSERT_TRUE(dress);
  EXPECT_EQ(PlayerShopManager::instance.get(), dress);
  // Hat, body and pistol are separate renderers, so an item of each kind shows at the same time.
  EXPECT_EQ(dress->Hat->material().mainTexture, dress->newTexture[8]);
  EXPECT_EQ(dress->targetRenderer->material().mainTexture, dress->newTexture[0]);
  EXPECT_EQ(dress->Pistol->shared_material(), dress->PistolMaterial);
  EXPECT_EQ(dress->newTexture.size(), 14u);

  // A later body item wins the body; a key at 0 leaves the look applied earlier.
  e->store().set_int(keys::waistcoat, 0);
  e->store().set_int(keys::jeansblue, 1);
  e->store().set_int(keys::Hat, 0);
  e->run_as_input([&] { dress->UpdateChanges(); });
  EXPECT_EQ(dress->targetRenderer->material().mainTexture, dress->newTexture[10]);
  EXPECT_EQ(dress->Hat->material().mainTexture, dress->newTexture[8]);
}

}  // namespace
}  // namespace prairie
