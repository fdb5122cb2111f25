#pragma once
// Every rewarded-ad reward name, named once: the ad is asked for under one of these and the
// reward table grants by it, so both sides use these names, never literals.

namespace prairie::rewards {

inline constexpr char UnlockHorse[] = "UnlockHorse";
inline constexpr char DoubleReward[] = "DoubleReward";
inline constexpr char Freecoins[] = "Freecoins";
inline constexpr char SkipLevel[] = "SkipLevel";
inline constexpr char SkipCurrentLevel[] = "SkipCurrentLevel";
inline constexpr char doublecoins[] = "doublecoins";
inline constexpr char Shop100coins[] = "Shop100coins";
inline constexpr char Shop200coins[] = "Shop200coins";
inline constexpr char Setprofile[] = "Setprofile";
inline constexpr char unlockshopreward[] = "unlockshopreward";
// The hats' ad is asked for under this name, which no row grants: watching it pays nothing.
inline constexpr char Unlockhats[] = "Unlockhats";

}  // namespace prairie::rewards
