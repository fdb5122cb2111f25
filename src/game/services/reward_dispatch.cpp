/*
 * Turns a reward name into a call on a live behaviour, found by type name through reflection. The
 * one-argument overload passes the built-in table to the other, which does the work and accepts
 * any table. A reward must pass three checks (a matching row, a registered type, a live instance);
 * failing one logs the reason and returns false with nothing called.
 */
#include "game/services/reward_dispatch.h"

#include <fmt/format.h>

#include "game/common/reward_names.h"
#include "platform/base/log.h"
#include "platform/base/transcript.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace prairie {

// Built once, on the first call. The row count is part of the type, so a new row means changing
// the 10 here and in the header: too many rows do not compile, and too few leave empty ones at the
// end.
const std::array<RewardRow, 10>& reward_table() {
  static const std::array<RewardRow, 10> rows = {{
      {rewards::UnlockHorse, "HorseSelectionManager", "OnAdRewardGranted", std::nullopt},
      {rewards::DoubleReward, "LevelManagerMode2", "RewardOnAd", std::nullopt},
      {rewards::Freecoins, "LevelManager", "RewardOnAd", std::nullopt},
      {rewards::SkipLevel, "LevelManager", "LevelCompleteOkBtn", std::nullopt},
      {rewards::SkipCurrentLevel, "LevelHandler", "Onskipcurrentlevel", std::nullopt},
      {rewards::doublecoins, "MainMenuManager", "DoubleRewardOnAd", std::nullopt},
      {rewards::Shop100coins, "ShopManager", "AddCoins", 100},
      {rewards::Shop200coins, "ShopManager", "AddCoins", 200},
      // The profile's OK button does exactly the profile reward's steps.
      {rewards::Setprofile, "ProfileSelection", "okbtn", std::nullopt},
      {rewards::unlockshopreward, "ShopManager", "UnlockReward", std::nullopt},
  }};
  return rows;
}

bool dispatch_reward(std::string_view reward) {
  return dispatch_reward(reward, reward_table());
}

bool dispatch_reward(std::string_view reward, std::span<const RewardRow> table) {
  for (const RewardRow& row : table) {
    // The first row with a matching name decides the result; a later row with the same name is not
    // tried, even if this one grants nothing.
    if (row.reward != reward) continue;
    const TypeInfo* type = TypeRegistry::get().find(row.type);
    if (!type) {
      debug_log(fmt::format("reward {}: {} is not part of this build; nothing granted", reward,
                            row.type));
      return false;
    }
    auto live = engine().find_all_of(*type);
    if (live.empty()) {
      debug_log(
          fmt::format("reward {}: no live {} in the scene; nothing granted", reward, row.type));
      return false;
    }
    if (live.size() > 1)
      warn_log(fmt::format("reward {}: {} live {}; the first one is granted it", reward,
                           live.size(), row.type));
    // A row without an argument passes a default Value. For example, the Shop200coins row widens
    // its 200 to int64_t and calls AddCoins on ShopManager with it.
    Value arg = row.argument ? Value(static_cast<int64_t>(*row.argument)) : Value();
    // Noted before the call, so the grant precedes anything the operation itself adds to the
    // transcript.
    transcript_note("reward", fmt::format("{} -> {}.{}", reward, row.type, row.operation));
    call_op(*live.front(), row.operation, arg);
    return true;
  }
  debug_log(fmt::format("reward {}: no such reward; nothing granted", reward));
  return false;
}

}  // namespace prairie
