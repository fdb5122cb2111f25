#include "platform/base/progress_store.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace prairie {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a file through its own connection, as another program would.
void run_sql(const fs::path& db_path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// Routes the default logger into memory for the life of the object.
class StoreLogCapture {
 public:
  StoreLogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    previous_ = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    logger->set_pattern("%l %v");
    spdlog::set_default_logger(logger);
  }
  ~StoreLogCapture() { spdlog::set_default_logger(previous_); }
  std::string text() const {
    std::string all;
    for (const std::string& line : sink_->last_formatted()) all += line;
    return all;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> previous_;
};

class ProgressStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("prairie-store-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++) + "-" + info->name());
    fs::remove_all(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir() const { return dir_.string(); }
  fs::path db_path() const { return dir_ / "progress.db"; }

  fs::path dir_;
};

TEST_F(ProgressStoreTest, ClosedStoreGivesDefaultsAndDropsWrites) {
  ProgressStore store;
  int changes = 0;
  store.on_change = [&](std::string_view, std::string_view, std::string_view) { ++changes; };
  store.set_int("a", 1);
  store.set_string("b", "x");
  store.set_float("c", 1.5f);
  store.delete_key("a");
  store.delete_all();
  store.flush();
  EXPECT_FALSE(store.is_open());
  EXPECT_EQ(store.path(), "");
  EXPECT_EQ(store.get_int("a", 7), 7);
  EXPECT_EQ(store.get_string("b", "d"), "d");
  EXPECT_EQ(store.get_float("c", 2.5f), 2.5f);
  EXPECT_FALSE(store.has("a"));
  EXPECT_TRUE(store.keys().empty());
  EXPECT_EQ(changes, 0);

  // Closing an open store returns it to the same state, and nothing written reaches the file.
  store.open(dir());
  EXPECT_EQ(store.path(), db_path().string());
  store.close();
  store.set_int("a", 1);
  EXPECT_FALSE(store.is_open());
  EXPECT_EQ(store.path(), "");
  EXPECT_EQ(store.get_int("a", 7), 7);
  store.open(dir());
  EXPECT_FALSE(store.has("a"));
}

TEST_F(ProgressStoreTest, AbsentKeysGiveTheDefault) {
  ProgressStore store;
  store.open(dir());
  EXPECT_EQ(store.get_int("missing"), 0);
  EXPECT_EQ(store.get_string("missing"), "");
  EXPECT_EQ(store.get_float("missing"), 0.0f);
  EXPECT_EQ(store.get_int("missing", -5), -5);
  EXPECT_EQ(store.get_string("missing", "fallback"), "fallback");
  EXPECT_EQ(store.get_float("missing", 3.25f), 3.25f);
  EXPECT_FALSE(store.has("missing"));
}

// Only the kind last written can be read back; every other getter falls back to its default,
// including after a key is overwritten with another kind.
TEST_F(ProgressStoreTest, KindsDoNotConvert) {
  enum Kind { kInt, kString, kFloat };
  const std::function<void(ProgressStore&, const std::string&)> writers[] = {
      [](ProgressStore& s, const std::string& k) { s.set_int(k, 42); },
      [](ProgressStore& s, const std::string& k) { s.set_string(k, "42"); },
      [](ProgressStore& s, const std::string& k) { s.set_float(k, 42.0f); },
  };
  ProgressStore store;
  store.open(dir());
  for (int first : {kInt, kString, kFloat}) {
    for (int last : {kInt, kString, kFloat}) {
      SCOPED_TRACE(::testing::Message() << "first " << first << ", last " << last);
      const std::string key = "k" + std::to_string(first) + std::to_string(last);
      writers[first](store, key);
      writers[last](store, key);
      EXPECT_TRUE(store.has(key));
      EXPECT_EQ(store.get_int(key, -1), last == kInt ? 42 : -1);
      EXPECT_EQ(store.get_string(key, "def"), last == kString ? "42" : "def");
      EXPECT_EQ(store.get_float(key, -1.0f), last == kFloat ? 42.0f : -1.0f);
    }
  }
}

TEST_F(ProgressStoreTest, KeysAreCaseSensitiveAndExact) {
  ProgressStore store;
  store.open(dir());
  store.set_int("gold", 1);
  store.set_int("Gold", 2);
  store.set_int("GOLD", 3);
  store.set_int("gold ", 4);
  store.set_int("", 5);
  store.set_int("a\0b"s, 6);
  EXPECT_EQ(store.get_int("gold"), 1);
  EXPECT_EQ(store.get_int("Gold"), 2);
  EXPECT_EQ(store.get_int("GOLD"), 3);
  EXPECT_EQ(store.get_int("gold "), 4);
  EXPECT_EQ(store.get_int("a\0b"s), 6);
  EXPECT_FALSE(store.has("a"));
  EXPECT_FALSE(store.has("gOLD"));

  // An empty view may have no data pointer at all; it is still the empty key.
  EXPECT_EQ(store.get_int(std::string_view{}), 5);
  store.set_string(std::string_view{}, std::string_view{});
  EXPECT_TRUE(store.has(""));
  EXPECT_EQ(store.get_string("", "def"), "");
}

TEST_F(ProgressStoreTest, ValuesSurviveReopenExactly) {
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"min", std::numeric_limits<int32_t>::min()},
      {"max", std::numeric_limits<int32_t>::max()},
      {"zero", 0},
      {"minus-one", -1},
  };
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"accents", "caf\u00e9 d\u00e9j\u00e0 vu"},
      {"cjk", "\u8352\u91ce\u306e\u7a7a"},
      {"emoji", "\U0001F920\U0001F40E"},
      {"embedded-nul", "before\0after"s},
      {"quotes", "it's \"quoted\"; DROP TABLE progress; --"},
      {"long", std::string(100000, 'x')},
      {"\u00e9t\u00e9-key", "unicode key"},
  };
  const std::vector<std::pair<std::string, float>> floats = {
      {"tenth", 0.1f},
      {"negative", -1234.5678f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"huge", std::numeric_limits<float>::max()},
      {"lowest", std::numeric_limits<float>::lowest()},
      {"inf", std::numeric_limits<float>::infinity()},
      {"negative-zero", -0.0f},
  };
  auto check = [&](const ProgressStore& store) {
    for (const auto& [k, v] : ints) EXPECT_EQ(store.get_int(k, 99), v) << k;
    for (const auto& [k, v] : strings) EXPECT_EQ(store.get_string(k, "def"), v) << k;
    for (const auto& [k, v] : floats) {
      // Bit-exact, so that -0 and the smallest denormal are told apart from 0.
      float got = store.get_float(k, 99.0f);
      EXPECT_EQ(std::signbit(got), std::signbit(v)) << k;
      EXPECT_EQ(got, v) << k;
    }
    EXPECT_TRUE(std::isnan(store.get_float("nan")));
  };
  {
    ProgressStore store;
    EXPECT_FALSE(store.open(dir()).recovered);
    for (const auto& [k, v] : ints) store.set_int(k, v);
    for (const auto& [k, v] : strings) store.set_string(k, v);
    for (const auto& [k, v] : floats) store.set_float(k, v);
    store.set_float("nan", std::numeric_limits<float>::quiet_NaN());
    check(store);
  }  // the destructor closes without a flush
  ProgressStore store;
  StoreOpenResult result = store.open(dir());
  EXPECT_FALSE(result.recovered);
  EXPECT_EQ(result.moved_to, "");
  check(store);
}

TEST_F(ProgressStoreTest, HasDeleteAndDeleteAll) {
  ProgressStore store;
  store.open(dir());
  store.set_int("a", 1);
  store.set_string("b", "two");
  store.set_float("c", 3.0f);
  EXPECT_TRUE(store.has("a"));

  store.delete_key("a");
  store.delete_key("never-there");
  EXPECT_FALSE(store.has("a"));
  EXPECT_EQ(store.get_int("a", -1), -1);
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"b", "c"}));

  store.delete_all();
  EXPECT_TRUE(store.keys().empty());
  EXPECT_FALSE(store.has("b"));

  // The store keeps working after a reset, and the reset itself persists.
  store.set_int("d", 4);
  store.close();
  store.open(dir());
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"d"}));
}

TEST_F(ProgressStoreTest, KeysAreSortedBytewise) {
  ProgressStore store;
  store.open(dir());
  for (const char* k : {"b", "a", "B", "", "\u00e9", "a1", "A"}) store.set_int(k, 1);
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"", "A", "B", "a", "a1", "b", "\u00e9"}));
}

TEST_F(ProgressStoreTest, ObserverSeesEachCommittedChange) {
  ProgressStore store;
  store.open(dir());
  std::vector<std::tuple<std::string, std::string, std::string>> seen;
  store.on_change = [&](std::string_view kind, std::string_view key, std::string_view value) {
    seen.emplace_back(kind, key, value);
  };
  store.set_int("gold", std::numeric_limits<int32_t>::min());
  store.set_string("name", "Ada \U0001F920");
  store.set_float("speed", 0.1f);
  store.delete_key("gold");
  store.delete_key("gold");  // already gone: no change
  store.delete_all();
  const std::vector<std::tuple<std::string, std::string, std::string>> want = {
      {"set", "gold", "-2147483648"}, {"set", "name", "Ada \U0001F920"},
      {"set", "speed", "0.1"},        {"delete", "gold", ""},
      {"delete_all", "", ""},
  };
  EXPECT_EQ(seen, want);
}

TEST_F(ProgressStoreTest, FlushLeavesEverythingInTheMainFile) {
  ProgressStore store;
  store.open(dir());
  for (int i = 0; i < 200; ++i) store.set_int("k" + std::to_string(i), i);
  store.set_string("name", "Ada");
  store.flush();

  // The main file alone, copied while the store is still open, must hold every write.
  const fs::path copy_dir = dir_ / "copy";
  fs::create_directories(copy_dir);
  fs::copy_file(db_path(), copy_dir / "progress.db");
  ProgressStore copy;
  EXPECT_FALSE(copy.open(copy_dir.string()).recovered);
  EXPECT_EQ(copy.keys().size(), 201u);
  EXPECT_EQ(copy.get_int("k199"), 199);
  EXPECT_EQ(copy.get_string("name"), "Ada");

  // The store carries on writing after a flush.
  store.set_int("after", 1);
  EXPECT_EQ(store.get_int("after"), 1);
}

// Writes a few pages' worth of progress into a store and closes it.
void make_real_store(const std::string& dir) {
  ProgressStore store;
  store.open(dir);
  for (int i = 0; i < 500; ++i) store.set_string("key" + std::to_string(i), std::string(100, 'v'));
}

// A real store cut short by `bytes` (negative: cut to that many bytes past its last whole page
// but one), with a key on its last page.
void cut_last_page(const fs::path& db, int bytes) {
  make_real_store(db.parent_path().string());
  const auto size = fs::file_size(db);
  ASSERT_GT(size, 8192u);
  fs::resize_file(db, bytes >= 0 ? size - static_cast<uintmax_t>(bytes)
                                 : size - 4096 + static_cast<uintmax_t>(-bytes));
}

TEST_F(ProgressStoreTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const fs::path& db) {
         write_file(db, "this is not a database, just some bytes the disk made up\n"s +
                            std::string(5000, '\x5a'));
         write_file(db.string() + "-wal", "stray log");
       }},
      {"truncated database",
       [](const fs::path& db) {
         make_real_store(db.parent_path().string());
         fs::resize_file(db, fs::file_size(db) / 2);
       }},
      // SQLite reads the missing end of a page as zeros and its integrity check passes.
      {"cut 1 byte short", [](const fs::path& db) { cut_last_page(db, 1); }},
      {"cut inside its last page", [](const fs::path& db) { cut_last_page(db, 1000); }},
      {"cut to 1 byte past a page", [](const fs::path& db) { cut_last_page(db, -1); }},
      {"header only",
       [](const fs::path& db) {
         make_real_store(db.parent_path().string());
         fs::resize_file(db, 100);
       }},
      {"wrong columns",
       [](const fs::path& db) { run_sql(db, "CREATE TABLE progress(name TEXT, score INTEGER)"); }},
      {"someone else's database",
       [](const fs::path& db) {
         run_sql(db, "CREATE TABLE inventory(item TEXT PRIMARY KEY, count INTEGER)");
       }},
      {"a folder in its place", [](const fs::path& db) { fs::create_directories(db / "inside"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.damage(db_path());
    const bool was_file = fs::is_regular_file(db_path());
    const std::string before = was_file ? read_file(db_path()) : "";
    const bool had_wal = fs::exists(db_path().string() + "-wal");

    StoreLogCapture log;
    ProgressStore store;
    StoreOpenResult result = store.open(dir());
    ASSERT_TRUE(result.recovered);
    ASSERT_TRUE(store.is_open());
    const std::string prefix = db_path().string() + ".damaged-";
    ASSERT_EQ(result.moved_to.rfind(prefix, 0), 0u) << result.moved_to;
    // YYYYMMDD-HHMMSS
    EXPECT_EQ(result.moved_to.size(), prefix.size() + 15) << result.moved_to;
    EXPECT_TRUE(fs::exists(result.moved_to));
    if (was_file) {
      EXPECT_EQ(read_file(result.moved_to), before);
    }
    if (had_wal) {
      EXPECT_EQ(read_file(result.moved_to + "-wal"), "stray log");
    }
    EXPECT_NE(result.message.find(db_path().string() + " "), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(result.moved_to), std::string::npos) << result.message;
    EXPECT_NE(log.text().find("warning progress store: " + db_path().string()), std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find(result.moved_to), std::string::npos) << log.text();

    // Fresh and working, and healthy from then on.
    EXPECT_TRUE(store.keys().empty());
    store.set_int("gold", 10);
    store.close();
    result = store.open(dir());
    EXPECT_FALSE(result.recovered);
    EXPECT_EQ(store.get_int("gold"), 10);
  }
}

TEST_F(ProgressStoreTest, RepeatedDamageKeepsEveryBackup) {
  fs::create_directories(dir_);
  std::vector<std::string> backups;
  for (int i = 0; i < 3; ++i) {
    write_file(db_path(), "garbage number " + std::to_string(i));
    ProgressStore store;
    StoreOpenResult result = store.open(dir());
    ASSERT_TRUE(result.recovered);
    backups.push_back(result.moved_to);
  }
  // Usually all three land within one second, so the names must still differ.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_file(backups[i]), "garbage number " + std::to_string(i)) << backups[i];
  }
}

TEST_F(ProgressStoreTest, EmptyFileIsAdoptedNotMovedAside) {
  // What a process killed while creating the store can leave behind.
  fs::create_directories(dir_);
  write_file(db_path(), "");
  ProgressStore store;
  EXPECT_FALSE(store.open(dir()).recovered);
  store.set_int("gold", 3);
  store.close();
  store.open(dir());
  EXPECT_EQ(store.get_int("gold"), 3);
}

TEST_F(ProgressStoreTest, FileHeldByAnotherProgramIsNotMovedAside) {
  fs::create_directories(dir_);
  run_sql(db_path(),
          "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
          "value NOT NULL) WITHOUT ROWID; INSERT INTO progress VALUES('gold', 'int', 5)");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  ProgressStore store;
  try {
    store.open(dir());
    ADD_FAILURE() << "open should have thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(db_path().string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(store.is_open());
  sqlite3_close(other);

  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(store.open(dir()).recovered);
  EXPECT_EQ(store.get_int("gold"), 5);
}

TEST_F(ProgressStoreTest, OpenThrowsWhenTheFolderCannotBeMade) {
  fs::create_directories(dir_);
  const fs::path blocker = dir_ / "blocker";
  write_file(blocker, "a file where a folder should be");
  for (const fs::path& target : {blocker, blocker / "saves"}) {
    ProgressStore store;
    try {
      store.open(target.string());
      ADD_FAILURE() << "open should have thrown for " << target;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(store.is_open());
    EXPECT_EQ(store.get_int("a", 9), 9);
  }
}

TEST_F(ProgressStoreTest, FailedWriteIsLoggedAndChangesNothing) {
  ProgressStore store;
  store.open(dir());
  store.set_int("gold", 1);
  int changes = 0;
  store.on_change = [&](std::string_view, std::string_view, std::string_view) { ++changes; };

  // Another connection holding the write lock makes every write fail as busy.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    StoreLogCapture log;
    store.set_int("gold", 2);
    store.delete_key("gold");
    EXPECT_NE(log.text().find("error progress store: could not set 'gold'"), std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("error progress store: could not delete 'gold'"), std::string::npos)
        << log.text();
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(store.get_int("gold"), 1);  // reads still work while the lock is held
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The statements were left reusable.
  store.set_int("gold", 3);
  EXPECT_EQ(store.get_int("gold"), 3);
  EXPECT_EQ(changes, 1);
}

// The key and value written by write number SEQ; keys are reused so a lost overwrite shows.
constexpr uint64_t kSlots = 97;
std::string crash_key(uint64_t seq) {
  return "slot/" + std::to_string(seq % kSlots);
}
bool crash_writes_string(uint64_t seq) {
  return seq % 3 == 0;
}
std::string crash_string(uint64_t seq) {
  return "value \u00e9 " + std::to_string(seq);
}

[[noreturn]] void crash_writer(const std::string& dir, uint64_t first, int report_fd) {
  ::alarm(20);  // never outlive a parent that failed to kill us
  try {
    ProgressStore store;
    if (store.open(dir).recovered) ::_exit(3);
    for (uint64_t seq = first;; ++seq) {
      if (crash_writes_string(seq)) {
        store.set_string(crash_key(seq), crash_string(seq));
      } else {
        store.set_int(crash_key(seq), static_cast<int32_t>(seq));
      }
      if (::write(report_fd, &seq, sizeof seq) != sizeof seq) ::_exit(4);
    }
  } catch (...) {
    ::_exit(5);
  }
}

// Kills a writing child at random moments: every write it reported as done must be there.
// A run killed while the file was being set up can leave a hot rollback journal, which only a
// read-write connection may roll back: that is no damage, and what was committed must stay.
TEST_F(ProgressStoreTest, AHotJournalLeftByAKilledRunIsRolledBackNotMovedAside) {
  std::filesystem::create_directories(dir_);
  const std::string path = (dir_ / "progress.db").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1;"
                 "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL,"
                 " value NOT NULL) WITHOUT ROWID;"
                 "INSERT INTO progress VALUES('Coins', 'int', 250);"
                 "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                 " WHERE i < 5000) INSERT INTO progress SELECT 'k' || i, 'string',"
                 " hex(randomblob(64)) FROM n;",
                 nullptr, nullptr, nullptr);
    ::kill(::getpid(), SIGKILL);  // mid-transaction: the journal stays hot
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(std::filesystem::exists(path + "-journal"));

  ProgressStore store;
  StoreOpenResult r = store.open(dir());
  EXPECT_FALSE(r.recovered) << r.message;
  EXPECT_EQ(store.get_int("Coins"), 250);
  EXPECT_FALSE(store.has("k1")) << "the unfinished transaction is rolled back";
}

TEST_F(ProgressStoreTest, WritesSurviveAKilledProcess) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delay_ms(0, 30);
  std::map<std::string, uint64_t> done;  // key -> latest reported write of it
  uint64_t next = 0;
  for (int kill_no = 0; kill_no < 20; ++kill_no) {
    const int delay = delay_ms(rng);
    SCOPED_TRACE(::testing::Message() << "kill " << kill_no << " after " << delay << " ms");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      crash_writer(dir(), next, fds[1]);
    }
    ::close(fds[1]);

    // Keep draining the reports so the child never blocks on a full pipe.
    std::string bytes;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    bool eof = false;
    while (!eof) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) eof = true;
      if (n > 0) bytes.append(buf, static_cast<size_t>(n));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
      bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended on its own, status " << status;

    ASSERT_EQ(bytes.size() % sizeof(uint64_t), 0u);
    for (size_t i = 0; i < bytes.size(); i += sizeof(uint64_t)) {
      uint64_t seq;
      std::memcpy(&seq, bytes.data() + i, sizeof seq);
      ASSERT_EQ(seq, next) << "reports out of order";
      done[crash_key(seq)] = seq;
      ++next;
    }

    // One more write may have landed without being reported.
    const uint64_t in_flight = next;
    ProgressStore store;
    ASSERT_FALSE(store.open(dir()).recovered);
    for (const auto& [key, seq] : done) {
      const bool ok_as_done = crash_writes_string(seq)
                                  ? store.get_string(key) == crash_string(seq)
                                  : store.get_int(key, -1) == static_cast<int32_t>(seq);
      const bool ok_as_in_flight =
          crash_key(in_flight) == key &&
          (crash_writes_string(in_flight)
               ? store.get_string(key) == crash_string(in_flight)
               : store.get_int(key, -1) == static_cast<int32_t>(in_flight));
      ASSERT_TRUE(ok_as_done || ok_as_in_flight) << key << " lost write " << seq;
    }
    EXPECT_LE(store.keys().size(), done.size() + 1);
  }
  EXPECT_GT(next, 1000u) << "the child hardly wrote anything before being killed";
}

// What a store opening in a child process did: its exit status (0 opened, 1 refused) and the
// refusal's text.
struct ChildOpen {
  int status = -1;
  std::string message;
};

ChildOpen open_in_child(const std::string& dir, const std::function<void()>& before = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(10);  // a store that waits on something fails the test instead of hanging it
    if (before) before();
    int rc = 0;
    std::string msg;
    try {
      ProgressStore store;
      store.open(dir);
      store.set_int("opened", 1);
    } catch (const std::exception& e) {
      rc = 1;
      msg = e.what();
    }
    if (!msg.empty() && ::write(fds[1], msg.data(), msg.size()) < 0) rc = 3;
    ::_exit(rc);
  }
  ::close(fds[1]);
  ChildOpen out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.message.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

std::vector<std::string> backups_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().string().find(".damaged-") != std::string::npos)
      out.push_back(entry.path().string());
  return out;
}

void make_gold_store(const std::string& dir) {
  ProgressStore store;
  store.open(dir);
  store.set_int("gold", 5);
}

// A full disk or a side file that cannot be opened says nothing about the store: the start stops
// with the path and the reason, and the file stays where it is, as it was. (Tests run as root
// here, where a read-only folder is writable all the same; a full disk is a file size limit of
// 0 bytes in a child, and a failed open is a directory where SQLite's side file goes.)
TEST_F(ProgressStoreTest, AFailureToOpenThatIsNoDamageStopsAndMovesNothing) {
  struct Case {
    const char* name;
    std::function<void()> in_child;        // run in the child before it opens the store
    std::function<void()> block, unblock;  // run here, around the child
    const char* reason;
  };
  const fs::path shm = db_path().string() + "-shm";
  const Case cases[] = {
      {"disk full",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         rlimit none{0, 0};
         ::setrlimit(RLIMIT_FSIZE, &none);
       },
       {},
       {},
       "disk I/O error"},
      {"side file cannot be opened",
       {},
       [&] { fs::create_directories(shm / "x"); },
       [&] { fs::remove_all(shm); },
       "is a directory"},
      // A folder this player may read but not write (as root, the child gives up root first).
      {"no permission to write the folder",
       [] {
         if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(6);
       },
       [&] {
         fs::permissions(dir_ / "progress.lock",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read |
                             fs::perms::others_write);
         fs::permissions(dir_,
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       [&] { fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add); }, "readonly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    make_gold_store(dir());
    const std::string before = read_file(db_path());
    if (c.block) c.block();
    ChildOpen r = open_in_child(dir(), c.in_child);
    EXPECT_EQ(r.status, 1) << r.message;
    EXPECT_NE(r.message.find(db_path().string()), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    EXPECT_EQ(read_file(db_path()), before);
    EXPECT_EQ(backups_in(dir_), std::vector<std::string>{});
    if (c.unblock) c.unblock();
    ProgressStore store;
    EXPECT_FALSE(store.open(dir()).recovered);
    EXPECT_EQ(store.get_int("gold"), 5);
  }
}

// The store never writes through a link: whatever it points at stays as it was, and the link
// is moved aside for a fresh file of the store's own. A FIFO or a directory in its place is
// moved aside without being opened (a FIFO would wait for a writer).
TEST_F(ProgressStoreTest, OnlyARegularFileInTheFolderIsEverOpened) {
  const fs::path outside = fs::path(dir_.string() + "-outside");
  struct Case {
    const char* name;
    std::function<void()> place;
  };
  const Case cases[] = {
      {"link to an empty file elsewhere",
       [&] {
         write_file(outside / "empty.db", "");
         fs::create_symlink(outside / "empty.db", db_path());
       }},
      {"link to a store elsewhere",
       [&] {
         make_gold_store(outside.string());
         fs::remove(outside / "progress.lock");
         fs::create_symlink(outside / "progress.db", db_path());
       }},
      {"link to /dev/null", [&] { fs::create_symlink("/dev/null", db_path()); }},
      {"dangling link", [&] { fs::create_symlink(outside / "gone.db", db_path()); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(db_path().c_str(), 0644), 0); }},
      {"directory", [&] { fs::create_directories(db_path() / "inside"); }},
  };
  const bool dev_null_journal = fs::exists("/dev/null-journal");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::remove_all(outside);
    fs::create_directories(dir_);
    fs::create_directories(outside);
    c.place();
    std::map<std::string, std::string> outside_before;
    for (const auto& e : fs::directory_iterator(outside))
      outside_before[e.path().filename().string()] = read_file(e.path());

    ChildOpen r = open_in_child(dir());
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(db_path())));
    auto backups = backups_in(dir_);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(backups[0])));
    std::map<std::string, std::string> outside_after;
    for (const auto& e : fs::directory_iterator(outside))
      outside_after[e.path().filename().string()] = read_file(e.path());
    EXPECT_EQ(outside_after, outside_before);
    ProgressStore store;
    store.open(dir());
    EXPECT_EQ(store.get_int("opened"), 1);
    EXPECT_FALSE(store.has("gold"));
  }
  EXPECT_EQ(fs::exists("/dev/null-journal"), dev_null_journal);
  fs::remove_all(outside);
}

// A link or a FIFO in place of a side file beside a healthy store stops the start; the store
// stays as it was and nothing is written through the link.
TEST_F(ProgressStoreTest, ALinkOrFifoForASideFileStopsTheStart) {
  const fs::path outside = fs::path(dir_.string() + "-outside");
  for (const char* side : {"-journal", "-wal"}) {
    for (bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(side) + (fifo ? " FIFO" : " link"));
      fs::remove_all(dir_);
      fs::remove_all(outside);
      make_gold_store(dir());
      fs::create_directories(outside);
      write_file(outside / "target", "");
      const fs::path p = db_path().string() + side;
      if (fifo)
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
      else
        fs::create_symlink(outside / "target", p);
      const std::string before = read_file(db_path());
      ChildOpen r = open_in_child(dir());
      EXPECT_EQ(r.status, 1) << r.message;
      EXPECT_NE(r.message.find(p.string()), std::string::npos) << r.message;
      EXPECT_EQ(read_file(db_path()), before);
      EXPECT_EQ(read_file(outside / "target"), "");
      EXPECT_EQ(backups_in(dir_), std::vector<std::string>{});
    }
  }
  fs::remove_all(outside);
}

// One copy of the game per data folder, for as long as its store is open; the lock goes with
// the process however it ends, and other folders are free.
TEST_F(ProgressStoreTest, ASecondCopyOnTheSameFolderIsRefused) {
  ProgressStore first;
  first.open(dir());
  first.set_int("gold", 5);
  ChildOpen second = open_in_child(dir());
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.message.find("another copy"), std::string::npos) << second.message;
  EXPECT_NE(second.message.find(dir()), std::string::npos) << second.message;
  ProgressStore same_process;
  EXPECT_THROW(same_process.open(dir()), std::runtime_error);
  EXPECT_EQ(open_in_child(dir() + "-elsewhere").status, 0);
  fs::remove_all(dir() + "-elsewhere");
  EXPECT_EQ(first.get_int("gold"), 5);
  first.close();
  EXPECT_EQ(open_in_child(dir()).status, 0);

  // A copy killed while playing leaves no lock behind.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);
    ProgressStore store;
    store.open(dir());
    char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(4);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(open_in_child(dir()).status, 1);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(open_in_child(dir()).status, 0);
  EXPECT_EQ(backups_in(dir_), std::vector<std::string>{});
}

// Copies started together on an empty folder: each opens the store or is refused, and none
// ever takes another's brand-new store for a foreign one and moves it aside.
TEST_F(ProgressStoreTest, CopiesStartingTogetherNeverMoveAStoreAside) {
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir_);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> kids;
    for (int k = 0; k < 4; ++k) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        ::alarm(20);
        char c;
        if (::read(go[0], &c, 1) < 0) ::_exit(4);  // all start at once: the pipe closes
        try {
          ProgressStore store;
          if (store.open(dir()).recovered) ::_exit(3);
          store.set_int("copy" + std::to_string(k), 1);
          ::_exit(0);
        } catch (const std::exception& e) {
          ::_exit(std::string(e.what()).find("another copy") != std::string::npos ? 1 : 5);
        }
      }
      kids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    int opened = 0;
    for (pid_t pid : kids) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) << WEXITSTATUS(status);
      opened += WEXITSTATUS(status) == 0;
    }
    EXPECT_GE(opened, 1);
    EXPECT_EQ(backups_in(dir_), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace prairie

namespace prairie {
namespace {

// The write steps of one group: three writes and the commit. A failure injected at any of them
// leaves the store as it was, tells the observers nothing and runs no after-commit work; with
// no failure all of it lands, observed in order once it has.
TEST_F(ProgressStoreTest, AGroupLandsWholeOrNotAtAll) {
  for (int fail_at = 0; fail_at <= 4; ++fail_at) {
    SCOPED_TRACE(::testing::Message() << "failing write " << fail_at);
    fs::remove_all(dir_);
    ProgressStore store;
    store.open(dir());
    store.set_int("Coins", 500);
    store.set_string("UnlockedCars", "0");
    std::vector<std::string> seen;
    store.on_change = [&](std::string_view kind, std::string_view key, std::string_view value) {
      seen.push_back(std::string(kind) + " " + std::string(key) + " " + std::string(value));
    };
    int after = 0;
    store.inject_fault(fail_at);
    StoreLogCapture log;
    ASSERT_TRUE(store.begin());
    store.set_int("Coins", 350);
    store.after_commit([&] { ++after; });
    store.set_string("UnlockedCars", "0,1");
    EXPECT_EQ(store.get_int("Coins"), fail_at == 1 ? 500 : 350) << "a group reads its own writes";
    store.delete_key("Owed");
    const bool landed = store.commit();
    EXPECT_EQ(landed, fail_at == 0);
    EXPECT_FALSE(store.in_transaction());
    store.close();
    store.open(dir());
    if (landed) {
      EXPECT_EQ(store.get_int("Coins"), 350);
      EXPECT_EQ(store.get_string("UnlockedCars"), "0,1");
      EXPECT_EQ(seen, (std::vector<std::string>{"set Coins 350", "set UnlockedCars 0,1"}));
      EXPECT_EQ(after, 1);
    } else {
      EXPECT_EQ(store.get_int("Coins"), 500);
      EXPECT_EQ(store.get_string("UnlockedCars"), "0");
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(after, 0);
      EXPECT_NE(log.text().find("error progress store: could not"), std::string::npos)
          << log.text();
    }
    // The store takes the next group as usual.
    StoreTransaction next(store);
    store.set_int("Coins", 1);
    EXPECT_TRUE(next.commit());
    EXPECT_EQ(store.get_int("Coins"), 1);
  }
}

// Nested groups land with the outermost; a rolled-back or failed inner group fails them all,
// and the writes that follow a failure are dropped rather than landing on their own. A guard
// left without commit rolls back.
TEST_F(ProgressStoreTest, NestedGroupsFailTogether) {
  ProgressStore store;
  store.open(dir());
  store.set_int("a", 1);
  {
    StoreTransaction outer(store);
    store.set_int("a", 2);
    {
      StoreTransaction inner(store);
      store.set_int("b", 2);
      EXPECT_TRUE(inner.commit());
    }
    EXPECT_TRUE(store.in_transaction());
    EXPECT_TRUE(outer.commit());
  }
  EXPECT_EQ(store.get_int("a"), 2);
  EXPECT_EQ(store.get_int("b"), 2);

  {
    StoreTransaction outer(store);
    store.set_int("a", 3);
    { StoreTransaction inner(store); }  // abandoned
    EXPECT_FALSE(store.set_int("c", 3));
    EXPECT_FALSE(outer.commit());
  }
  EXPECT_EQ(store.get_int("a"), 2);
  EXPECT_FALSE(store.has("c"));

  {
    StoreTransaction early_return(store);
    store.set_int("a", 4);
  }
  EXPECT_EQ(store.get_int("a"), 2);

  // Another program holding the write lock: the group cannot begin, and nothing of it lands,
  // not even once the lock is gone.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    StoreLogCapture log;
    StoreTransaction blocked(store);
    EXPECT_FALSE(store.set_int("a", 5));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_FALSE(store.set_int("d", 5));
    EXPECT_FALSE(blocked.commit());
    EXPECT_NE(log.text().find("could not begin a transaction"), std::string::npos) << log.text();
  }
  sqlite3_close(other);
  EXPECT_EQ(store.get_int("a"), 2);
  EXPECT_FALSE(store.has("d"));
}

// A process killed just before or just after each write step of a group: on the next open the
// group is there whole (killed after its commit) or not at all.
TEST_F(ProgressStoreTest, AKilledGroupIsThereWholeOrNotAtAll) {
  for (auto fault : {ProgressStore::Fault::kill_before, ProgressStore::Fault::kill_after}) {
    for (int at = 1; at <= 3; ++at) {
      const bool after = fault == ProgressStore::Fault::kill_after;
      SCOPED_TRACE(::testing::Message()
                   << "killed " << (after ? "after" : "before") << " write " << at);
      fs::remove_all(dir_);
      {
        ProgressStore store;
        store.open(dir());
        store.set_int("Coins", 500);
      }
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::alarm(10);
        ProgressStore store;
        store.open(dir());
        store.inject_fault(at, fault);
        store.begin();
        store.set_int("Coins", 350);
        store.set_string("UnlockedCars", "0,1");
        store.commit();
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      ProgressStore store;
      ASSERT_FALSE(store.open(dir()).recovered);
      if (after && at == 3) {
        EXPECT_EQ(store.get_int("Coins"), 350);
        EXPECT_EQ(store.get_string("UnlockedCars"), "0,1");
      } else {
        EXPECT_EQ(store.get_int("Coins"), 500);
        EXPECT_FALSE(store.has("UnlockedCars"));
      }
    }
  }
}

// Keys given a range read into it; others, and values read as another kind, are untouched.
TEST_F(ProgressStoreTest, RangedKeysReadIntoTheirRange) {
  static constexpr IntRange kRanges[] = {{"level", 0, 1000}, {"coins", 0, 2147483647}};
  const ProgressStore::IntRanges game =
      ProgressStore::set_int_ranges({kRanges, std::size(kRanges)});
  ProgressStore store;
  store.open(dir());
  struct Case {
    const char* key;
    int32_t stored, read;
  };
  const Case cases[] = {
      {"level", 2147483647, 1000},
      {"level", -5, 0},
      {"level", 17, 17},
      {"coins", -1, 0},
      {"coins", 2147483647, 2147483647},
      {"other", -2147483647 - 1, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    store.set_int(c.key, c.stored);
    EXPECT_EQ(store.get_int(c.key), c.read) << c.key << " " << c.stored;
  }
  store.set_string("level", "x");
  EXPECT_EQ(store.get_int("level", 77), 77) << "a default is given as asked";
  ProgressStore::set_int_ranges(game);
}

// A copy kept before an overwrite holds every key as it was, and the store goes on.
TEST_F(ProgressStoreTest, KeepCopyHoldsTheStoreAsItWas) {
  ProgressStore store;
  store.open(dir());
  store.set_int("Coins", 4850);
  store.set_string("UnlockedCars", "0,2");
  const std::string copy = store.keep_copy("before-first-run");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy.rfind(db_path().string() + ".before-first-run-", 0), 0u) << copy;
  store.set_int("Coins", 0);
  EXPECT_NE(store.keep_copy("before-first-run"), copy) << "a second copy never replaces the first";
  store.close();
  fs::path copy_dir = dir_ / "copy";
  fs::create_directories(copy_dir);
  fs::copy_file(copy, copy_dir / "progress.db");
  ProgressStore kept;
  ASSERT_FALSE(kept.open(copy_dir.string()).recovered);
  EXPECT_EQ(kept.get_int("Coins"), 4850);
  EXPECT_EQ(kept.get_string("UnlockedCars"), "0,2");
}

}  // namespace
}  // namespace prairie
