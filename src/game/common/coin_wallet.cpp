/*
 * Keeps the coin balance in the progress store and reports changes to a single watcher. Grants go
 * through add_to_coins, which clamps and writes. Purchases and level rewards open a
 * StoreTransaction so that the coin write and its companion write share one commit. The watcher is
 * called through after_commit, so it reads a balance that has landed.
 */
#include "game/common/coin_wallet.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "game/common/progress_keys.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

namespace {
std::function<void()>& coin_watcher() {
  static std::function<void()> watcher;
  return watcher;
}

// The watcher is looked up when the callback runs, not when it is queued, so one replaced or
// cleared in between is respected.
void tell_watcher() {
  progress().after_commit([] {
    if (coin_watcher()) coin_watcher()();
  });
}
}  // namespace

int32_t coin_balance() {
  return progress().get_int(keys::Coins);
}

int32_t add_to_coins(int64_t delta) {
  const int32_t before = coin_balance();
  // The sum is made in 64 bits so it can be clamped before narrowing: 2147483600 + 100 gives
  // 2147483647 instead of wrapping.
  int64_t total = static_cast<int64_t>(before) + delta;
  total = std::clamp<int64_t>(total, 0, std::numeric_limits<int32_t>::max());
  if (!progress().set_int(keys::Coins, static_cast<int32_t>(total))) return before;
  tell_watcher();
  return static_cast<int32_t>(total);
}

Purchase buy_with_coins(int32_t price, std::string_view what,
                        const std::function<bool(ProgressStore&)>& grant) {
  ProgressStore& store = progress();
  const int32_t coins = coin_balance();
  if (coins < price) return Purchase::too_few_coins;
  StoreTransaction txn(store);
  // A negative price counts as 0: with 100 coins and a price of -50 the balance stays 100.
  bool ok = store.set_int(keys::Coins, coins - std::max(price, 0));
  // The grant runs only if the charge was written, and the commit only if the grant returned true.
  ok = ok && grant(store);
  ok = ok && txn.commit();  // on failure the guard rolls the group back
  if (!ok) {
    error_log("the purchase of " + std::string(what) + " could not be saved; nothing was charged");
    return Purchase::not_saved;
  }
  tell_watcher();
  return Purchase::bought;
}

void watch_coins(std::function<void()> refresh) {
  coin_watcher() = std::move(refresh);
}

bool owe_level_reward(int32_t reward) {
  if (reward <= 0) return true;
  return keys::raise_count(keys::OwedLevelReward, reward);
}

int32_t pay_level_reward(int32_t reward) {
  ProgressStore& store = progress();
  const bool owed = store.has(keys::OwedLevelReward);
  // A recorded debt replaces the argument, which is why pay_owed_level_reward can pass 0.
  if (owed) reward = store.get_int(keys::OwedLevelReward);
  StoreTransaction txn(store);
  add_to_coins(reward);
  if (owed) store.delete_key(keys::OwedLevelReward);
  if (!txn.commit()) {
    error_log("the level reward of " + std::to_string(reward) + " coins could not be saved" +
              (owed ? "; it stays owed for the next start" : ""));
    return 0;
  }
  return reward;
}

int32_t pay_owed_level_reward() {
  if (!progress().has(keys::OwedLevelReward)) return 0;
  return pay_level_reward(0);
}

}  // namespace prairie
