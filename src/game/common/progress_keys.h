#pragma once
// Every key of the progress store, named once. Game code uses these names, never literals.
#include <array>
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
