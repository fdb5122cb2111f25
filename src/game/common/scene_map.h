#pragma once
// The scenes of the build list, by index and by the names the game loads them with.
namespace prairie::scenes {

inline constexpr int Boot = 0;
inline constexpr int Menu = 1;
inline constexpr int Mission = 2;
inline constexpr int Bottle = 3;  // also loaded by the name "BottleLevel"
inline constexpr int Story = 4;

inline constexpr const char* GameScene = "GameScene";  // level selection
inline constexpr const char* BottleLevel =
    "BottleLevel";                                   // the bottle scene, restarted behind a fade
inline constexpr const char* NewLevel = "NewLevel";  // the darts scene

}  // namespace prairie::scenes
