/*
 * Declares the value ranges of the counting keys and provides the guarded writes built on them.
 * The ranges are handed to ProgressStore during static initialisation, so no caller has to do it.
 */
#include "game/common/progress_keys.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"

namespace prairie::keys {
namespace {
// Every store the game opens reads its counting keys into their ranges.
const bool kRangesDeclared = [] {
  ProgressStore::set_int_ranges({kIntRanges, std::size(kIntRanges)});
  return true;
}();
}  // namespace

bool raise_count(std::string_view key, int32_t n) {
  // A key without a row in kIntRanges is capped at kMaxCount; Coins and OwedLevelReward have the
  // larger 32-bit limit.
  int64_t max = kMaxCount;
  for (const IntRange& r : kIntRanges)
    if (r.key == key) max = r.max;
  // Adding in 64 bits lets the clamp see the true sum: a LevelNumber of 999999 raised by 5 is
  // stored as 1000000.
  int64_t next = static_cast<int64_t>(progress().get_int(key)) + n;
  return progress().set_int(key, static_cast<int32_t>(std::clamp<int64_t>(next, 0, max)));
}

bool land_step(StoreTransaction& txn, std::string_view what) {
  if (txn.commit()) return true;
  error_log(std::string(what) + " could not be saved; none of it was kept");
  return false;
}

bool may_write_first_run_defaults() {
  ProgressStore& store = progress();
  // An empty store has nothing to lose, so no copy is made.
  if (store.keys().empty()) return true;
  std::string copy = store.keep_copy("before-first-run");
  if (copy.empty()) {
    error_log("the progress file " + store.path() +
              " holds progress but no first-run mark, and no copy of it could be kept; the " +
              "first-run settings were not written over it");
    return false;
  }
  warn_log("the progress file " + store.path() +
           " holds progress but no first-run mark; a copy was kept as " + copy +
           " before writing the first-run settings");
  return true;
}

}  // namespace prairie::keys
