#pragma once
// What each rewarded-ad reward name grants: a behaviour type, one of its operations and an
// optional argument, called on that type's single live instance through the reflection
// registry. The ad service needs no game subsystem: a row whose behaviour is not in this
// build, or not in the scene, grants nothing.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace prairie {

struct RewardRow {
  std::string_view reward;  // exact, case-sensitive
  std::string_view type;
  std::string_view operation;
  std::optional<int> argument;
};

const std::array<RewardRow, 10>& reward_table();

// Grants the reward for a watched rewarded ad. Returns whether a target ran.
bool dispatch_reward(std::string_view reward);
bool dispatch_reward(std::string_view reward, std::span<const RewardRow> table);

}  // namespace prairie
