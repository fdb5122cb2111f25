// The progress store's file on fuzzed bytes: DATA_DIR/progress.db as the game opens it at start.
// A file that is no usable store is moved aside and a fresh one starts, or the open is refused
// with a message; either way every read gives a value of its kind and a group of writes lands
// whole, never a crash.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/base/progress_store.h"

using namespace prairie;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const std::string dir =
      (fs::temp_directory_path() / ("prairie-fuzz-store-" + std::to_string(::getpid()))).string();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  fuzz::write_file(dir + "/progress.db", data, size);
  ProgressStore store;
  try {
    store.open(dir);
  } catch (const std::runtime_error&) {
    return 0;  // refused with a message naming the file: not a finding
  }
  int64_t sum = 0;
  for (const std::string& key : store.keys()) {
    sum += store.get_int(key, 1) + static_cast<int64_t>(store.get_string(key).size());
    (void)store.get_float(key);
  }
  StoreTransaction txn(store);
  store.set_int("Coins", static_cast<int32_t>(sum & 0x7fffffff));
  store.set_string("UnlockedCars", "0,1");
  const bool landed = txn.commit();
  if (landed && store.get_string("UnlockedCars") != "0,1") std::abort();
  store.close();
  fs::remove_all(dir, ec);
  return 0;
}
