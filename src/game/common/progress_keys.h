#pragma once
// Every key of the progress store, named once. Game code uses these names, never literals.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace prairie::keys {

// Game shell
inline constexpr std::string_view Onetimeprivacy = "Onetimeprivacy";
inline constexpr std::string_view FirstRun = "FirstRun";
inline constexpr std::string_view FirstTime = "FirstTime";
inline constexpr std::string_view Mode1 = "Mode1";
inline constexpr std::string_view SoundState = "SoundState";  // absent reads as 1
inline constexpr std::string_view Allow_Ads = "Allow_Ads";    // string

// Story
inline constexpr std::string_view LevelNumber = "LevelNumber";
inline constexpr std::string_view LevelRestart = "LevelRestart";
inline constexpr std::string_view switchscene = "switchscene";
inline constexpr std::string_view SavedLevelNumber = "SavedLevelNumber";
inline constexpr std::string_view One = "One";
inline constexpr std::string_view tutorial = "tutorial";
inline constexpr std::string_view UnlockedLevel = "UnlockedLevel";  // absent reads as 1
inline constexpr std::string_view Race = "Race";

// Mission and bottle challenge
inline constexpr std::string_view CompletedLevelIndex = "CompletedLevelIndex";
inline constexpr std::string_view Leveldata = "Leveldata";
inline constexpr std::string_view CurrentLevelIndex = "CurrentLevelIndex";

// Economy, horses, outfits and profile
inline constexpr std::string_view Coins = "Coins";
inline constexpr std::string_view CurrentHorse = "CurrentHorse";
inline constexpr std::string_view UnlockedCars = "UnlockedCars";  // string: "0,2"
inline constexpr std::string_view SelectedCar = "SelectedCar";
inline constexpr std::string_view Hat = "Hat";
inline constexpr std::string_view shoes = "shoes";
inline constexpr std::string_view waistcoat = "waistcoat";
inline constexpr std::string_view jeans = "jeans";
inline constexpr std::string_view gun = "gun";
inline constexpr std::string_view blackhat = "blackhat";
inline constexpr std::string_view blueshoes = "blueshoes";
inline constexpr std::string_view waistcoatmehroon = "waistcoatmehroon";
inline constexpr std::string_view waistcoatblue = "waistcoatblue";
inline constexpr std::string_view jeansmehroon = "jeansmehroon";
inline constexpr std::string_view jeansblue = "jeansblue";
inline constexpr std::string_view Username = "Username";  // string
inline constexpr std::string_view inputfieldclick = "inputfieldclick";
inline constexpr std::string_view onetime = "onetime";
inline constexpr std::string_view Setprofile = "Setprofile";
inline constexpr std::string_view AvatarIndex = "AvatarIndex";
inline constexpr std::string_view FlagIndex = "FlagIndex";

// Owed to the player for a won story level and not yet paid: the reward is recorded with the
// level raise and paid when the game shows it (or at the next story start, if the game was left
// in between), so no way out of the game loses it.
inline constexpr std::string_view OwedLevelReward = "OwedLevelReward";

// The largest count a counting key holds: far past any level, stage, horse or index the game
// has, and small enough that the sums and products the game makes of it (+4, x 50) stay far
// inside 32 bits.
inline constexpr int32_t kMaxCount = 1'000'000;

// The range of each whole-number key the game counts or computes with; a stored value outside
// it reads as the nearer bound (ProgressStore::set_int_ranges). Keys not listed are flags and
// choices that are only compared, read as stored.
inline constexpr IntRange kIntRanges[] = {
    {LevelNumber, 0, kMaxCount},
    {LevelRestart, 0, kMaxCount},
    {SavedLevelNumber, 0, kMaxCount},
    {UnlockedLevel, 0, kMaxCount},
    {CompletedLevelIndex, 0, kMaxCount},
    {CurrentLevelIndex, 0, kMaxCount},
    {Coins, 0, std::numeric_limits<int32_t>::max()},
    {OwedLevelReward, 0, std::numeric_limits<int32_t>::max()},
    {CurrentHorse, 0, kMaxCount},
    {SelectedCar, 0, kMaxCount},
    {AvatarIndex, 0, kMaxCount},
    {FlagIndex, 0, kMaxCount},
};

// Adds `n` to the counting key, kept within its range (absent counts as 0); returns whether the
// write was made.
bool raise_count(std::string_view key, int32_t n);

// Commits one step of play's transaction (a won level, a completion): returns whether it landed,
// and logs an error naming `what` when it did not (then none of its writes were kept).
bool land_step(StoreTransaction& txn, std::string_view what);

// Whether the first-run defaults may be written now. A store that reads as a first run but
// holds other keys is somebody's progress: a copy of it is kept first (logged), and when no copy
// can be made the defaults are not written.
bool may_write_first_run_defaults();

// The outfit items in the order of the shop's item buttons 0 to 10.
inline constexpr std::array<std::string_view, 11> OutfitItems = {
    Hat,           shoes,        waistcoat, jeans, gun, blackhat, blueshoes, waistcoatmehroon,
    waistcoatblue, jeansmehroon, jeansblue};

// "Horse" followed by the index in decimal, no leading zeros: Horse(2) is "Horse2".
inline std::string Horse(int index) {
  return "Horse" + std::to_string(index);
}

}  // namespace prairie::keys

namespace prairie {
// The progress store of the running game.
inline ProgressStore& progress() {
  return engine().store();
}
}  // namespace prairie
