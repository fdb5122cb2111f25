// Purchases over the real menu content land whole: a write that fails at any step of buying a
// horse or an outfit item leaves the coins, the item and the screen as they were, and a process
// killed at any moment of buying never keeps the payment without the item (or the reverse).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "game/common/progress_keys.h"
#include "game/economy/horse_selection.h"
#include "game/economy/horse_selection_manager.h"
#include "game/economy/shop_manager.h"
#include "game/shell/menu_fixture.h"
#include "platform/base/log.h"
#include "platform/base/store_kill_loop.h"

namespace prairie {
namespace {

constexpr int kPurse = 1000;
constexpr int kHorsePrices[] = {0, 150, 300, 500};  // the menu's horse shop
constexpr int kJeansSlot = 3;
constexpr int kJeansPrice = 70;

class Purchase : public testing::MenuLaunch {
 protected:
  // The menu of a player with a purse, wearing the waistcoat, who has seen the menu before.
  void launch_with_purse() {
    e.reset();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    open();
    e->store().set_int(keys::Coins, kPurse);
    e->store().set_int(keys::FirstTime, 1);
    e->store().set_int(keys::waistcoat, 1);
    start_menu();
  }
  void open_horse_shop() {
    HorseSelection::set_picker_awaits_reward(false);
    click("/MenuCanvas/HorsesButton");
    play(3.1);
    horses = HorseSelectionManager::instance.get();
    if (!horses) throw std::runtime_error("no horse shop");
  }
  void buy_horse(int horse) {
    e->run_as_input([&] { horses->SelectHorse(horse); });
    play(0.05);  // one click a frame, as a player's
    click("/HorseCanvas/ShopView/BuyButton");
  }
  void open_outfit_shop() { click("/MenuCanvas/ShopButton"); }
  void buy_outfit(int slot) {
    play(0.05);
    click("/ShopCanvas/ShopPanel/Items/Item" + std::to_string(slot));
  }
  bool horse_owned_view() {
    return active("/HorseCanvas/ShopView/SelectButton") &&
           !active("/HorseCanvas/ShopView/BuyButton");
  }
  HorseSelectionManager* horses = nullptr;
};

// What a store holds must add up: the purse is the coins plus every price paid for what is
// owned. Returns "" when it does, else what is wrong.
std::string books_of(const std::string& dir) {
  ProgressStore store;
  store.open(dir);
  int spent = 0;
  for (int h : HorseSelectionManager::parse_unlocked(store.get_string(keys::UnlockedCars)))
    if (h > 0 && h < 4) spent += kHorsePrices[h];
  const bool jeans = store.get_int(keys::jeans) == 1;
  if (jeans) spent += kJeansPrice;
  const int coins = store.get_int(keys::Coins);
  std::string state = "coins=" + std::to_string(coins) + " horses=[" +
                      store.get_string(keys::UnlockedCars) + "] jeans=" + std::to_string(jeans) +
                      " waistcoat=" + std::to_string(store.get_int(keys::waistcoat));
  if (coins + spent != kPurse) return "payment and goods apart: " + state;
  if (jeans == (store.get_int(keys::waistcoat) == 1)) return "half a grant: " + state;
  return "";
}

// A failure injected at each write of a horse purchase in turn: until the purchase can land,
// nothing changes, in the store or on the screen, and an error says so.
TEST_F(Purchase, AHorseWhoseSaveFailsIsNeitherChargedNorShown) {
  int failed = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(::testing::Message() << "write " << nth << " fails");
    ASSERT_LE(nth, 10) << "the purchase never landed";
    launch_with_purse();
    open_horse_shop();
    e->run_as_input([&] { horses->SelectHorse(1); });
    const uint64_t mark = LogCapture::get().mark();
    e->store().inject_fault(nth);
    click("/HorseCanvas/ShopView/BuyButton");
    e->store().inject_fault(0);
    if (coins() != kPurse) {
      EXPECT_EQ(coins(), kPurse - kHorsePrices[1]);
      EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0,1");
      EXPECT_TRUE(horse_owned_view());
      break;
    }
    ++failed;
    EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0");
    EXPECT_EQ(horses->unlocked(), std::vector<int>{0});
    EXPECT_FALSE(horse_owned_view());
    EXPECT_EQ(label("/HorseCanvas/HorseCoinsText"), std::to_string(kPurse));
    EXPECT_FALSE(active("/HorseCanvas/InsufficientCurrencyPanel")) << "coins were not short";
    std::string errors;
    for (const LogLine& l : LogCapture::get().errors_since(mark)) errors += l.text + "\n";
    EXPECT_NE(errors.find("the purchase of horse 1 could not be saved; nothing was charged"),
              std::string::npos)
        << errors;
    // The same purchase, tried again once the disk is well, lands.
    play(0.05);
    click("/HorseCanvas/ShopView/BuyButton");
    EXPECT_EQ(coins(), kPurse - kHorsePrices[1]);
    EXPECT_EQ(e->store().get_string(keys::UnlockedCars), "0,1");
  }
  EXPECT_EQ(failed, 5)
      << "the charge, the shop's list, the stable's key, the choice and the commit";
}

TEST_F(Purchase, AnOutfitWhoseSaveFailsIsNeitherChargedNorWorn) {
  int failed = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(::testing::Message() << "write " << nth << " fails");
    ASSERT_LE(nth, 20) << "the purchase never landed";
    launch_with_purse();
    open_outfit_shop();
    e->store().inject_fault(nth);
    buy_outfit(kJeansSlot);
    e->store().inject_fault(0);
    if (coins() != kPurse) {
      EXPECT_EQ(coins(), kPurse - kJeansPrice);
      EXPECT_EQ(e->store().get_int(keys::jeans), 1);
      EXPECT_EQ(e->store().get_int(keys::waistcoat), 0);
      break;
    }
    ++failed;
    EXPECT_EQ(e->store().get_int(keys::jeans), 0);
    EXPECT_EQ(e->store().get_int(keys::waistcoat), 1);
    EXPECT_TRUE(active("/ShopCanvas/ShopPanel")) << "the shop stays open on a failed buy";
    EXPECT_FALSE(at("/ShopCanvas/ShopPanel/Items/Item" + std::to_string(kJeansSlot) + "/Worn")
                     .active_self());
  }
  EXPECT_EQ(failed, 13) << "the charge, the eleven item keys and the commit";
}

// A child buys the jeans and two horses and is killed just before, or just after, its Nth write
// to the store, for every write the purchases make: the books always add up.
TEST_F(Purchase, AKillAtAnyWriteOfAPurchaseKeepsTheBooks) {
  const int kills = testing::kill_at_each_write(
      [&] {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
      },
      [&](int nth, ProgressStore::Fault fault) {
        launch_with_purse();
        e->store().inject_fault(nth, fault);
        open_outfit_shop();
        buy_outfit(kJeansSlot);
        open_horse_shop();
        buy_horse(1);
        buy_horse(2);
      },
      [&] { EXPECT_EQ(books_of(dir.string()), ""); });
  EXPECT_GE(kills, 2 * (3 + 3 + 13));
}

// A child buys the three horses over and over, restoring the purse and the stable in one
// transaction between rounds, and is killed at moments of a seeded spread.
TEST_F(Purchase, AKillAtARandomMomentKeepsTheBooks) {
  std::mt19937 rng(25);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int kill_no = 0; kill_no < 12; ++kill_no) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      ::alarm(20);
      try {
        launch_with_purse();
        open_horse_shop();
        char ready = 1;
        if (::write(fds[1], &ready, 1) != 1) ::_exit(4);
        for (;;) {
          for (int h = 1; h < 4; ++h) buy_horse(h);
          StoreTransaction restock(e->store());
          e->store().set_int(keys::Coins, kPurse);
          e->store().set_string(keys::UnlockedCars, "0");
          for (int h = 1; h < 4; ++h) e->store().set_int(keys::Horse(h), 0);
          restock.commit();
          e->run_as_input([&] { horses->start(); });
        }
      } catch (...) {
        ::_exit(3);
      }
    }
    ::close(fds[1]);
    char ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, 1), 1);
    ::close(fds[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;
    EXPECT_EQ(books_of(dir.string()), "") << "kill " << kill_no;
  }
}

}  // namespace
}  // namespace prairie
