#include "progress_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <spdlog/spdlog.h>

namespace prairie {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKindInt = "int";
constexpr std::string_view kKindString = "string";
constexpr std::string_view kKindFloat = "float";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS progress("
    "key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "PRAGMA user_version=1;";
constexpr const char* kUpsert =
    "INSERT INTO progress(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

// A store of one player's progress never waits long on another program holding the file: the
// main loop would stall.
constexpr int kBusyTimeoutMs = 250;
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

struct ResetOnExit {
  sqlite3_stmt* stmt;
  ~ResetOnExit() { sqlite3_reset(stmt); }
};

// Binds without copying. An empty view may carry a null pointer, which SQLite would bind as NULL
// rather than as the empty key.
int bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt, index, text.empty() ? "" : text.data(),
                           static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string_view column_text(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  if (text == nullptr) return {};
  return {text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))};
}

std::string float_text(float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return {buf, res.ptr};
}

// Only SQLite's own verdict on the bytes of the file says it is damaged. Every other failure
// (a full disk, a read-only or foreign folder, a busy file, no memory) says nothing about the
// file, and moving a healthy file aside for it would lose the player's progress.
bool is_damage(int rc) {
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Never follow a link out of the data folder: the store is a regular file inside it.
constexpr int kOpenFlags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// A read-only connection cannot finish the journal that a killed process leaves behind (roll
// back a hot journal, rebuild a log's index); that says nothing about the file either.
struct NeedsRecovery {};

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

bool exists(const std::string& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// A name no earlier backup holds, so a second damage in the same second keeps the first backup.
std::string backup_name(const std::string& path) {
  const std::string base = path + ".damaged-" + timestamp();
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = exists(candidate);
    for (const char* side : kSideFiles) taken = taken || exists(candidate + side);
    if (!taken) return candidate;
  }
}

void move_aside(const std::string& path, const std::string& target) {
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    throw std::runtime_error("progress store: cannot move damaged " + path + " aside to " + target +
                             ": " + ec.message());
  }
  // A stale write-ahead log left beside a fresh file would be replayed into it.
  for (const char* side : kSideFiles) {
    if (!exists(path + side)) continue;
    fs::rename(path + side, target + side, ec);
    if (ec) {
      throw std::runtime_error("progress store: cannot move " + path + side + " aside to " +
                               target + side + ": " + ec.message());
    }
  }
}

// The key ranges the game declared (set_int_ranges).
ProgressStore::IntRanges& int_ranges() {
  static ProgressStore::IntRanges r;
  return r;
}

int64_t into_range(std::string_view key, int64_t v) {
  const ProgressStore::IntRanges& r = int_ranges();
  for (size_t i = 0; i < r.count; ++i) {
    if (r.ranges[i].key == key) return std::clamp<int64_t>(v, r.ranges[i].min, r.ranges[i].max);
  }
  return v;
}

void sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) spdlog::warn("progress store: could not sync folder {}", dir);
  ::close(fd);
}

}  // namespace

ProgressStore::ProgressStore() = default;

ProgressStore::~ProgressStore() {
  close();
}

bool ProgressStore::is_open() const {
  return db_ != nullptr;
}

const std::string& ProgressStore::path() const {
  return path_;
}

ProgressStore::IntRanges ProgressStore::set_int_ranges(IntRanges ranges) {
  return std::exchange(int_ranges(), ranges);
}

void ProgressStore::close() {
  if (depth_ > 0 && db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  depth_ = 0;
  group_failed_ = false;
  flush_after_ = false;
  pending_.clear();
  after_.clear();
  for (sqlite3_stmt** stmt : {&get_, &set_, &del_, &del_all_, &keys_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  path_.clear();
  dir_.clear();
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);  // drops the lock
    lock_fd_ = -1;
  }
}

// One copy of the game per data folder: two writing the same progress would each overwrite the
// other's changes. flock belongs to the open file, so the kernel releases it when the process
// dies however it dies, and a lock file left behind by a killed run does not lock anyone out.
void ProgressStore::lock_folder(const std::string& dir) {
  const std::string lock_path = (fs::path(dir) / "progress.lock").string();
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    throw std::runtime_error("progress store: cannot lock the data folder " + dir + " (" +
                             lock_path + "): " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("progress store: cannot lock the data folder " + dir + ": " +
                             lock_path + " is " + kind_of(st.st_mode));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      throw std::runtime_error(
          "progress store: another copy of the game is playing on the data "
          "folder " +
          dir + "; close it first, or give this one another --data-dir");
    }
    throw std::runtime_error("progress store: cannot lock the data folder " + dir + " (" +
                             lock_path + "): " + std::strerror(e));
  }
  lock_fd_ = fd;
}

StoreOpenResult ProgressStore::open(const std::string& dir) {
  close();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    throw std::runtime_error("progress store: cannot create the folder " + dir +
                             (ec ? ": " + ec.message() : ": a file is in the way"));
  }
  const std::string path = (fs::path(dir) / "progress.db").string();
  path_ = path;
  dir_ = dir;

  StoreOpenResult result;
  try {
    lock_folder(dir);
    bool needs_table = true;
    struct stat st {};
    const bool present = ::lstat(path.c_str(), &st) == 0;
    std::string reason;
    if (present && !S_ISREG(st.st_mode)) {
      // Never opened: a FIFO would wait for a writer, a link may lead out of the folder. Moving
      // it aside keeps whatever it is (or points at) untouched.
      reason = std::string("it is ") + kind_of(st.st_mode);
      if (S_ISLNK(st.st_mode)) {
        std::error_code link_ec;
        reason += " to " + fs::read_symlink(path, link_ec).string();
      }
      reason += ", and the store keeps only a file of its own";
    } else {
      // SQLite would follow a link or wait on a FIFO beside a healthy file: say so and stop,
      // rather than set the player's progress aside for it.
      for (const char* side : kSideFiles) {
        const std::string p = path + side;
        if (::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
          throw std::runtime_error("progress store: " + p + " is " + kind_of(st.st_mode) +
                                   ", not a file; move it away to play");
        }
      }
      if (present) {
        try {
          reason = check_existing(needs_table);
        } catch (const NeedsRecovery&) {
          reason = recover_log();
          if (reason.empty()) {
            try {
              reason = check_existing(needs_table);
            } catch (const NeedsRecovery&) {
              throw std::runtime_error("progress store: cannot read " + path +
                                       " even after opening it for writing");
            }
          }
        }
      }
    }
    if (!reason.empty()) {
      needs_table = true;
      result.recovered = true;
      result.moved_to = backup_name(path);
      move_aside(path, result.moved_to);
      result.message = "The progress file " + path + " could not be used (" + reason +
                       "), so it was moved to " + result.moved_to +
                       " and a fresh store was started.";
      spdlog::warn(
          "progress store: {} could not be used ({}); moved it to {} and started a fresh store",
          path, reason, result.moved_to);
    }
    open_connection(needs_table);
    prepare_statements();
  } catch (...) {
    close();
    throw;
  }
  return result;
}

// Judges the existing file through a read-only connection, so that a damaged file and its side
// files reach the backup exactly as they were found. Returns "" when the file is usable.
std::string ProgressStore::check_existing(bool& needs_table) const {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | kOpenFlags, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (is_damage(rc)) return why;
    throw std::runtime_error("progress store: cannot open " + path_ + ": " + why);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  // Runs one statement, collecting the first column of each row; returns the failure, if any.
  auto query = [&](const char* sql, std::vector<std::string>& rows) -> std::string {
    rows.clear();
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.emplace_back(column_text(stmt, 0));
    }
    std::string why = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (why.empty() || is_damage(rc)) return why;
    if ((rc & 0xff) == SQLITE_READONLY) throw NeedsRecovery{};
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
      throw std::runtime_error("progress store: " + path_ + " is in use by another program (" +
                               why + ")");
    }
    throw std::runtime_error("progress store: cannot read " + path_ + ": " + why);
  };

  // One read transaction: every answer below comes from the same state of the file.
  std::vector<std::string> rows;
  if (std::string why = query("BEGIN", rows); !why.empty()) return why;
  if (std::string why = query("PRAGMA quick_check", rows); !why.empty()) return why;
  if (rows.size() != 1 || rows[0] != "ok") {
    std::string first = rows.empty() ? "no answer" : rows[0];
    if (first.size() > 200) first.resize(200);
    return "integrity check failed: " + first;
  }
  // SQLite reads a page cut short as if its missing bytes were zeros, which the check above
  // passes, and keys on that page would read as absent; every file SQLite writes is a whole
  // number of pages.
  if (std::string why = query("PRAGMA page_size", rows); !why.empty()) return why;
  struct stat st {};
  if (!rows.empty() && ::stat(path_.c_str(), &st) == 0) {
    long long page = std::atoll(rows[0].c_str());
    if (page > 0 && st.st_size % page != 0) {
      return "it ends inside a page: " + std::to_string(st.st_size) +
             " bytes is no whole number of " + std::to_string(page) + "-byte pages";
    }
  }
  if (std::string why = query("SELECT name || ':' || pk FROM pragma_table_info('progress')", rows);
      !why.empty()) {
    return why;
  }
  needs_table = rows.empty();
  if (!needs_table) {
    if (rows != std::vector<std::string>{"key:1", "kind:0", "value:0"}) {
      return "its progress table has the wrong columns";
    }
    return "";
  }
  // An empty file (or one killed while being created) just needs the table; any other database
  // is not ours to write into.
  if (std::string why = query("SELECT count(*) FROM sqlite_master", rows); !why.empty()) {
    return why;
  }
  if (rows.size() != 1 || rows[0] != "0") return "it holds other tables but no progress table";
  return "";
}

// Opens the file read-write once, which recovers a journal left by a killed process into a
// state a read-only check can judge. Returns SQLite's verdict when that finds the file damaged;
// throws on any other failure (a full disk or a read-only folder cannot finish the journal).
std::string ProgressStore::recover_log() const {
  spdlog::info(
      "progress store: {} cannot be read without writing (a journal left by an interrupted run, "
      "or no index of its log yet); opening it for writing",
      path_);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | kOpenFlags, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close_v2);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) return "";
  std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (is_damage(rc)) return why;
  throw std::runtime_error("progress store: cannot open " + path_ + " for writing: " + why);
}

void ProgressStore::open_connection(bool create_table) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOpenFlags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (column_text(stmt, 0) != "wal") {
        spdlog::warn("progress store: {} cannot use write-ahead logging here", path_);
      }
      rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
  }
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && create_table) {
    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sync_dir(dir_);  // the new file's name must survive a power cut too
  }
  if (rc != SQLITE_OK) {
    std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    throw std::runtime_error("progress store: cannot open " + path_ + ": " + why);
  }
}

void ProgressStore::prepare_statements() {
  struct Entry {
    sqlite3_stmt** stmt;
    const char* sql;
  };
  const Entry entries[] = {
      {&get_, "SELECT kind, value FROM progress WHERE key = ?1"},
      {&set_, kUpsert},
      {&del_, "DELETE FROM progress WHERE key = ?1"},
      {&del_all_, "DELETE FROM progress"},
      {&keys_, "SELECT key FROM progress ORDER BY key"},
  };
  for (const Entry& e : entries) {
    if (sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error("progress store: cannot use " + path_ + ": " + sqlite3_errmsg(db_));
    }
  }
}

// Steps get_ to the key's row; nullptr when absent (or unreadable). The caller resets get_.
sqlite3_stmt* ProgressStore::find(std::string_view key) const {
  if (db_ == nullptr) return nullptr;
  int rc = bind_text(get_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(get_);
  if (rc == SQLITE_ROW) return get_;
  if (rc != SQLITE_DONE) {
    spdlog::error("progress store: could not read '{}' from {}: {}", key, path_,
                  sqlite3_errstr(rc));
  }
  return nullptr;
}

int32_t ProgressStore::get_int(std::string_view key, int32_t def) const {
  if (db_ == nullptr) return def;
  ResetOnExit reset{get_};
  sqlite3_stmt* row = find(key);
  if (row == nullptr || column_text(row, 0) != kKindInt ||
      sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
    return def;
  }
  sqlite3_int64 v = sqlite3_column_int64(row, 1);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    return def;
  }
  return static_cast<int32_t>(into_range(key, v));
}

std::string ProgressStore::get_string(std::string_view key, std::string_view def) const {
  if (db_ == nullptr) return std::string(def);
  ResetOnExit reset{get_};
  sqlite3_stmt* row = find(key);
  if (row == nullptr || column_text(row, 0) != kKindString) return std::string(def);
  return std::string(column_text(row, 1));
}

float ProgressStore::get_float(std::string_view key, float def) const {
  if (db_ == nullptr) return def;
  ResetOnExit reset{get_};
  sqlite3_stmt* row = find(key);
  if (row == nullptr || column_text(row, 0) != kKindFloat) return def;
  std::string_view text = column_text(row, 1);
  float v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return def;
  return v;
}

bool ProgressStore::has(std::string_view key) const {
  if (db_ == nullptr) return false;
  ResetOnExit reset{get_};
  return find(key) != nullptr;
}

bool ProgressStore::writable() {
  return db_ != nullptr && !(depth_ > 0 && group_failed_);
}

int ProgressStore::step_write(sqlite3_stmt* stmt, const char* sql) {
  if (fault_countdown_ > 0 && --fault_countdown_ == 0) {
    if (fault_ == Fault::fail) return SQLITE_FULL;
    if (fault_ == Fault::kill_before) ::raise(SIGKILL);
  }
  int rc = SQLITE_DONE;
  if (stmt != nullptr) {
    rc = sqlite3_step(stmt);
  } else {
    rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = SQLITE_DONE;
  }
  if (fault_countdown_ == 0 && fault_ == Fault::kill_after) ::raise(SIGKILL);
  return rc;
}

void ProgressStore::inject_fault(int nth_write, Fault fault) {
  fault_countdown_ = std::max(nth_write, 0);
  fault_ = fault;
  if (fault_countdown_ == 0) fault_ = Fault::fail;
}

void ProgressStore::changed(std::string_view kind, std::string_view key, std::string_view value) {
  if (depth_ > 0) {
    pending_.push_back({std::string(kind), std::string(key), std::string(value)});
  } else if (on_change) {
    on_change(kind, key, value);
  }
}

// A failed write inside a group dooms the group: SQLite may already have rolled it back, and a
// later write must not land on its own.
bool ProgressStore::commit_set(std::string_view key, std::string_view kind, int bind_rc) {
  ResetOnExit reset{set_};
  int rc = bind_rc;
  if (rc == SQLITE_OK) rc = bind_text(set_, 1, key);
  if (rc == SQLITE_OK) rc = bind_text(set_, 2, kind);
  if (rc == SQLITE_OK) rc = step_write(set_);
  if (rc != SQLITE_DONE) {
    spdlog::error("progress store: could not set '{}' in {}: {}", key, path_, sqlite3_errstr(rc));
    if (depth_ > 0) group_failed_ = true;
    return false;
  }
  return true;
}

bool ProgressStore::set_int(std::string_view key, int32_t v) {
  if (db_ == nullptr) return true;  // a closed store saves nothing, by design
  if (!writable()) return false;
  if (!commit_set(key, kKindInt, sqlite3_bind_int(set_, 3, v))) return false;
  changed("set", key, std::to_string(v));
  return true;
}

bool ProgressStore::set_string(std::string_view key, std::string_view v) {
  if (db_ == nullptr) return true;  // a closed store saves nothing, by design
  if (!writable()) return false;
  if (!commit_set(key, kKindString, bind_text(set_, 3, v))) return false;
  changed("set", key, v);
  return true;
}

bool ProgressStore::set_float(std::string_view key, float v) {
  if (db_ == nullptr) return true;  // a closed store saves nothing, by design
  if (!writable()) return false;
  const std::string text = float_text(v);
  if (!commit_set(key, kKindFloat, bind_text(set_, 3, text))) return false;
  changed("set", key, text);
  return true;
}

bool ProgressStore::delete_key(std::string_view key) {
  if (db_ == nullptr) return true;  // a closed store saves nothing, by design
  if (!writable()) return false;
  bool removed = false;
  {
    ResetOnExit reset{del_};
    int rc = bind_text(del_, 1, key);
    if (rc == SQLITE_OK) rc = step_write(del_);
    if (rc != SQLITE_DONE) {
      spdlog::error("progress store: could not delete '{}' from {}: {}", key, path_,
                    sqlite3_errstr(rc));
      if (depth_ > 0) group_failed_ = true;
      return false;
    }
    removed = sqlite3_changes(db_) > 0;
  }
  if (removed) changed("delete", key, "");
  return true;
}

bool ProgressStore::delete_all() {
  if (db_ == nullptr) return true;  // a closed store saves nothing, by design
  if (!writable()) return false;
  {
    ResetOnExit reset{del_all_};
    int rc = step_write(del_all_);
    if (rc != SQLITE_DONE) {
      spdlog::error("progress store: could not clear {}: {}", path_, sqlite3_errstr(rc));
      if (depth_ > 0) group_failed_ = true;
      return false;
    }
  }
  changed("delete_all", "", "");
  return true;
}

bool ProgressStore::begin() {
  if (depth_++ > 0) return !group_failed_;
  group_failed_ = false;
  if (db_ == nullptr) return true;
  // Taking the write lock at once: a group never fails halfway for another writer.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  changes_at_begin_ = sqlite3_total_changes64(db_);
  if (rc != SQLITE_OK) {
    spdlog::error("progress store: could not begin a transaction in {}: {}", path_,
                  sqlite3_errmsg(db_));
    group_failed_ = true;
    return false;
  }
  return true;
}

bool ProgressStore::commit() {
  if (depth_ == 0) return false;
  if (--depth_ > 0) return !group_failed_;
  bool landed = db_ == nullptr && !group_failed_;
  if (db_ != nullptr && !group_failed_) {
    // A group that changed nothing writes nothing when it ends.
    const bool wrote = sqlite3_total_changes64(db_) != changes_at_begin_;
    int rc = wrote ? step_write(nullptr, "COMMIT")
                   : sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!wrote && rc == SQLITE_OK) rc = SQLITE_DONE;
    landed = rc == SQLITE_DONE;
    if (!landed) {
      spdlog::error("progress store: could not commit to {}: {}", path_, sqlite3_errstr(rc));
    }
  }
  end_group(landed);
  return landed;
}

void ProgressStore::rollback() {
  if (depth_ == 0) return;
  group_failed_ = true;
  if (--depth_ == 0) end_group(false);
}

void ProgressStore::end_group(bool landed) {
  if (!landed && db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    if (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
      spdlog::error("progress store: could not roll back in {}: {}", path_, sqlite3_errmsg(db_));
    }
  }
  std::vector<Change> changes = std::move(pending_);
  std::vector<std::function<void()>> after = std::move(after_);
  const bool flush_now = landed && flush_after_;
  pending_.clear();
  after_.clear();
  group_failed_ = false;
  flush_after_ = false;
  if (!landed) return;
  if (on_change) {
    for (const Change& c : changes) on_change(c.kind, c.key, c.value);
  }
  if (flush_now) flush();
  for (auto& then : after) then();
}

void ProgressStore::after_commit(std::function<void()> then) {
  if (depth_ > 0) {
    if (!group_failed_) after_.push_back(std::move(then));
  } else {
    then();
  }
}

std::string ProgressStore::keep_copy(std::string_view tag) {
  if (db_ == nullptr || depth_ > 0) return "";
  std::string target = path_ + "." + std::string(tag) + "-" + timestamp();
  for (int n = 2; exists(target); ++n)
    target = path_ + "." + std::string(tag) + "-" + timestamp() + "-" + std::to_string(n);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "VACUUM INTO ?1", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = bind_text(stmt, 1, target);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    spdlog::error("progress store: could not keep a copy of {} as {}: {}", path_, target,
                  sqlite3_errmsg(db_));
    std::error_code ec;
    fs::remove(target, ec);
    return "";
  }
  sync_dir(dir_);
  return target;
}

void ProgressStore::flush() {
  if (db_ == nullptr) return;
  if (depth_ > 0) {
    flush_after_ = true;
    return;
  }
  // A checkpoint syncs the log, copies it into the main file and syncs that.
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    spdlog::error("progress store: could not sync {}: {}", path_, sqlite3_errmsg(db_));
    return;
  }
  sync_dir(dir_);
}

std::vector<std::string> ProgressStore::keys() const {
  std::vector<std::string> out;
  if (db_ == nullptr) return out;
  ResetOnExit reset{keys_};
  int rc;
  while ((rc = sqlite3_step(keys_)) == SQLITE_ROW) out.emplace_back(column_text(keys_, 0));
  if (rc != SQLITE_DONE) {
    spdlog::error("progress store: could not list keys of {}: {}", path_, sqlite3_errstr(rc));
  }
  return out;
}

}  // namespace prairie
