#pragma once
// The player's coins ("Coins"): every mode pays and charges through here, and whatever shows
// the balance is told when it changes.
#include <cstdint>
#include <functional>
#include <string_view>

namespace prairie {

class ProgressStore;

// Adds `delta` to "Coins" (absent counts as 0) and returns the new balance. The balance is
// kept within 0 and the largest 32-bit value, so no grant can wrap it negative and no spending
// can take it below zero. Inside a store transaction the change joins it. When the write fails
// the balance stays as it was and that balance is returned.
int32_t add_to_coins(int64_t delta);

// The balance as stored ("Coins", absent counts as 0).
int32_t coin_balance();

// What became of a purchase with coins.
enum class Purchase {
  bought,         // the coins were charged and the item granted, together
  too_few_coins,  // the balance is below the price: nothing changed
  not_saved,      // a write failed: nothing changed (and it was logged)
};

// Charges `price` coins and makes the writes of `grant` (which returns whether each worked) as
// one transaction: the charge and the item land together or not at all, whatever stops the
// game in between. `what` names the item in the failure's log line.
Purchase buy_with_coins(int32_t price, std::string_view what,
                        const std::function<bool(ProgressStore&)>& grant);

// Called after every change made through add_to_coins (once it has landed). One watcher at a
// time (the menu's coin labels); an empty function stops watching.
void watch_coins(std::function<void()> refresh);

// A won story level's reward, made safe at the raise. owe_level_reward records it in the current
// transaction (the one that raises the level) when the game pays it later (after a loading
// screen or a cutscene). pay_level_reward pays a level's reward when the game shows it: what is
// owed when something is, else `reward`, clearing the debt in the same transaction; it returns
// what it paid (0 when the payment could not be saved). pay_owed_level_reward pays what a game
// left between the raise and the payment still owes (at the next start of the menu or the
// story), returning it.
bool owe_level_reward(int32_t reward);
int32_t pay_level_reward(int32_t reward);
int32_t pay_owed_level_reward();

}  // namespace prairie
