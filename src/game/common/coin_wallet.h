#pragma once
// The player's coins ("Coins"): every mode pays and charges through here, and whatever shows
// the balance is told when it changes.
#include <cstdint>
#include <functional>

namespace prairie {

// Adds `delta` to "Coins" (absent counts as 0) and returns the new balance. The balance is
// kept within 0 and the largest 32-bit value, so no grant can wrap it negative and no spending
// can take it below zero.
int32_t add_to_coins(int64_t delta);

// The balance as stored ("Coins", absent counts as 0).
int32_t coin_balance();

// Called after every change made through add_to_coins. One watcher at a time (the menu's coin
// labels); an empty function stops watching.
void watch_coins(std::function<void()> refresh);

}  // namespace prairie
