// A won story level over the real story scene is safe from the moment it is won: the raise and
// its reward (owed until the game shows it after the loading screen) land as one transaction,
// a game left in between is paid at its next start, and a kill or a failed write at any step
// never leaves the level raised without its coins.

#include "game/combat/enemy_script.h"
#include "game/shell/main_menu_manager.h"
#include "game/story/story_fixture.h"
#include "platform/base/log.h"
#include "platform/base/store_kill_loop.h"

namespace prairie {
namespace {

constexpr int kPurse = 500;

class WonLevel : public testing::StoryFixture {
 protected:
  // Level 0 with its three bandits spawned, on a purse.
  LevelManager& level_zero() {
    e->store().set_int(keys::Coins, kPurse);
    e->store().set_int(keys::FirstTime, 1);
    LevelManager& lm = start(0, 0);
    LevelManager::LevelNumber = 0;
    lm.InitiateLevel();
    if (lm.currentLevelEnemies.size() != 3) throw std::runtime_error("level 0 has no bandits");
    return lm;
  }
  void kill_all(LevelManager& lm) {
    std::vector<GameObject*> three;
    for (auto& h : lm.currentLevelEnemies) three.push_back(h.get());
    for (GameObject* g : three) {
      EnemyScript* s = g->get_component<EnemyScript>();
      if (!s) s = g->add_component<EnemyScript>();
      s->EnemyDied();
    }
  }
  // The fixture's engine again, on a fresh data folder of the same name.
  void relaunch() {
    e.reset();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    o.data_dir = dir.string();
    e = std::make_unique<Engine>(o);
    e->settings().set("ads_fill_app_open", false);
    e->store().set_int(keys::Onetimeprivacy, 1);
  }
  // The store of `dir` as the next start finds it, closed again.
  struct Books {
    int level, stage, coins, owed;
  };
  static Books books_of(const std::string& dir) {
    ProgressStore store;
    store.open(dir);
    return {store.get_int(keys::LevelNumber), store.get_int(keys::LevelRestart),
            store.get_int(keys::Coins), store.get_int(keys::OwedLevelReward)};
  }
  // Level 0 not won, or won with its 50 coins paid or owed: nothing else.
  static std::string apart(const Books& b) {
    const bool before = b.level == 0 && b.stage == 0 && b.coins == kPurse && b.owed == 0;
    const bool after = b.level == 1 && b.stage == 1 && b.coins + b.owed == kPurse + 50;
    if (before || after) return "";
    return "level=" + std::to_string(b.level) + " stage=" + std::to_string(b.stage) +
           " coins=" + std::to_string(b.coins) + " owed=" + std::to_string(b.owed);
  }
};

TEST_F(WonLevel, TheRewardIsOwedAtTheRaiseAndPaidWhenShown) {
  LevelManager& lm = level_zero();
  kill_all(lm);
  EXPECT_EQ(stored(keys::LevelNumber), 1);
  EXPECT_EQ(stored(keys::OwedLevelReward), 50) << "owed in the raise's own transaction";
  EXPECT_EQ(coins(), kPurse) << "the player sees the coins after the loading screen, as before";
  play(6.2);
  EXPECT_EQ(coins(), kPurse + 50);
  EXPECT_FALSE(e->store().has(keys::OwedLevelReward));
  EXPECT_EQ(lm.levelrewardText.get()->utf8(), "50");
  EXPECT_EQ(lm.TotalrewardText.get()->utf8(), std::to_string(kPurse + 50));
}

// Numbers far past their key's range (an edited file) read into it, so the reward's product and
// the shown level's sum stay in range.
TEST_F(WonLevel, StoredNumbersPastTheirRangeKeepTheStorysSumsInRange) {
  e->store().set_int(keys::One, 1);  // past the first story start, which zeroes the count
  e->store().set_int(keys::SavedLevelNumber, 2147483647);
  LevelManager& lm = start(4, 0);
  EXPECT_EQ(lm.LevelNumberText.get()->utf8(), "1000001");
  e->store().set_int(keys::LevelNumber, 2147483647);
  e->store().set_int(keys::Coins, 0);
  e->run_as_input([&] { lm.LevelReward(); });
  EXPECT_EQ(lm.levelrewardText.get()->utf8(), "50000000");
  EXPECT_EQ(coins(), 50000000);
}

// Pause -> Home (or a closed window) between the raise and the payment: the menu's next start
// pays what is owed, once.
TEST_F(WonLevel, AGameLeftBeforeThePaymentIsPaidAtTheNextStart) {
  LevelManager& lm = level_zero();
  kill_all(lm);
  play(1);
  e->run_as_input([&] { lm.Home(); });
  play(0.1);
  ASSERT_EQ(e->active_scene()->build_index(), 1);
  EXPECT_EQ(coins(), kPurse + 50);
  EXPECT_FALSE(e->store().has(keys::OwedLevelReward));
  e->load_scene_now(1);
  play(0.1);
  EXPECT_EQ(coins(), kPurse + 50) << "paid once";
}

// A failure injected at each write of the winning kill in turn: until the win can land, none of
// it does, and an error says so; the game's later payment then pays nothing for the level.
TEST_F(WonLevel, AWinWhoseSaveFailsLandsNothing) {
  int failed = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(::testing::Message() << "write " << nth << " fails");
    ASSERT_LE(nth, 10);
    LevelManager& lm = level_zero();
    const uint64_t mark = LogCapture::get().mark();
    e->store().inject_fault(nth);
    kill_all(lm);
    e->store().inject_fault(0);
    if (stored(keys::LevelNumber) == 1) break;
    ++failed;
    EXPECT_EQ(stored(keys::LevelRestart), 0);
    EXPECT_FALSE(e->store().has(keys::OwedLevelReward));
    std::string errors;
    for (const LogLine& l : LogCapture::get().errors_since(mark)) errors += l.text + "\n";
    EXPECT_NE(errors.find("the story level won by a kill could not be saved"), std::string::npos)
        << errors;
    play(6.2);
    EXPECT_EQ(coins(), kPurse);
  }
  EXPECT_EQ(failed, 4) << "the raise, the debt, the stage and the commit";
}

// A child wins level 0 and plays on to its payment, killed just before or just after its Nth
// write to the store, for every write it makes: the level and its coins are never apart.
TEST_F(WonLevel, AKillAtAnyWriteOfAWonLevelKeepsTheBooks) {
  const int kills = testing::kill_at_each_write(
      [&] {
        e.reset();  // a lock shared with the child would keep it out of the folder
      },
      [&](int nth, ProgressStore::Fault fault) {
        relaunch();
        LevelManager& lm = level_zero();
        e->store().inject_fault(nth, fault);
        kill_all(lm);
        play(6.2);
      },
      [&] { EXPECT_EQ(apart(books_of(dir.string())), ""); });
  EXPECT_GE(kills, 2 * (4 + 3));
}

}  // namespace
}  // namespace prairie
