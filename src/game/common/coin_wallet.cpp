#include "game/common/coin_wallet.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "game/common/progress_keys.h"
#include "platform/core/engine.h"

namespace prairie {

namespace {
std::function<void()>& coin_watcher() {
  static std::function<void()> watcher;
  return watcher;
}
}  // namespace

int32_t coin_balance() {
  return progress().get_int(keys::Coins);
}

int32_t add_to_coins(int64_t delta) {
  int64_t total = static_cast<int64_t>(coin_balance()) + delta;
  total = std::clamp<int64_t>(total, 0, std::numeric_limits<int32_t>::max());
  progress().set_int(keys::Coins, static_cast<int32_t>(total));
  if (coin_watcher()) coin_watcher()();
  return static_cast<int32_t>(total);
}

void watch_coins(std::function<void()> refresh) {
  coin_watcher() = std::move(refresh);
}

}  // namespace prairie
