// The progress store against a bare prepared SQLite upsert on the same file layout, so that the
// store's own cost per write stays visible. Writes are committed one by one in both.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/progress_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 100;

std::vector<std::string> make_keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("ranch/bounty/" + std::to_string(i));
  return keys;
}

// A fresh folder holding a store with the keys already present, so every timed write updates.
class BenchDir {
 public:
  explicit BenchDir(const char* name)
      : dir_(fs::temp_directory_path() /
             ("prairie-bench-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(dir_);
    prairie::ProgressStore store;
    store.open(dir_.string());
    for (const std::string& k : make_keys()) store.set_int(k, 0);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir() const { return dir_.string(); }
  std::string db() const { return (dir_ / "progress.db").string(); }

 private:
  fs::path dir_;
};

void BM_StoreSetInt(benchmark::State& state) {
  BenchDir bench("set");
  prairie::ProgressStore store;
  store.open(bench.dir());
  const std::vector<std::string> keys = make_keys();
  int32_t i = 0;
  for (auto _ : state) {
    store.set_int(keys[static_cast<size_t>(i % kKeys)], i);
    ++i;
  }
  if (store.get_int(keys[0], -1) < 0) state.SkipWithError("writes did not land");
}
BENCHMARK(BM_StoreSetInt);

// The same upsert the store makes, on the file the store itself created, with the same pragmas.
void BM_BareSqliteUpsert(benchmark::State& state) {
  BenchDir bench("bare");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(bench.db().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  sqlite3_busy_timeout(db, 250);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v3(db,
                     "INSERT INTO progress(key, kind, value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                     -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  const std::vector<std::string> keys = make_keys();
  int32_t i = 0;
  for (auto _ : state) {
    const std::string& key = keys[static_cast<size_t>(i % kKeys)];
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, "int", 3, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 3, i);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(stmt);
    ++i;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteUpsert);

void BM_StoreGetInt(benchmark::State& state) {
  BenchDir bench("get");
  prairie::ProgressStore store;
  store.open(bench.dir());
  const std::vector<std::string> keys = make_keys();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.get_int(keys[i % kKeys]));
    ++i;
  }
}
BENCHMARK(BM_StoreGetInt);

}  // namespace

BENCHMARK_MAIN();
