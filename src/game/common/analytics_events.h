#pragma once
// Every analytics event name, named once. The reports downstream count these exact strings,
// so game code uses these names, never literals.

namespace prairie::events {

// Logged once when a level is completed (story levels, missions, darts, the bottle range).
inline constexpr char Level_1_completed[] = "Level_1_completed";
inline constexpr char Level_2_completed[] = "Level_2_completed";
inline constexpr char Level_3_completed[] = "Level_3_completed";
inline constexpr char Level_4_completed[] = "Level_4_completed";
inline constexpr char Level_5_completed[] = "Level_5_completed";
inline constexpr char Level_6_completed[] = "Level_6_completed";
inline constexpr char Level_7_completed[] = "Level_7_completed";
inline constexpr char Level_8_completed[] = "Level_8_completed";
inline constexpr char Level_9_completed[] = "Level_9_completed";
inline constexpr char Level_10_completed[] = "Level_10_completed";
inline constexpr char Level_11_completed[] = "Level_11_completed";
inline constexpr char Level_12_completed[] = "Level_12_completed";
inline constexpr char Level_13_completed[] = "Level_13_completed";
inline constexpr char Level_14_completed[] = "Level_14_completed";
inline constexpr char Level_15_completed[] = "Level_15_completed";
inline constexpr char Level_16_completed[] = "Level_16_completed";
inline constexpr char Level_17_completed[] = "Level_17_completed";
inline constexpr char Level_18_completed[] = "Level_18_completed";
inline constexpr char Level_19_completed[] = "Level_19_completed";
inline constexpr char Level_20_completed[] = "Level_20_completed";
inline constexpr char Level_21_completed[] = "Level_21_completed";

}  // namespace prairie::events
