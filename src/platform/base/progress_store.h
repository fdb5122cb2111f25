#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace prairie {

struct StoreOpenResult {
  bool recovered = false;  // the old file was damaged and has been moved aside
  std::string moved_to;    // where the damaged file went ("" when nothing was moved)
  std::string message;     // one sentence for the player or the log, naming both paths
};

// The bounds a stored whole number is read into: a value outside them reads as the nearer bound,
// so arithmetic on what the store gives cannot overflow however the file was edited.
struct IntRange {
  std::string_view key;
  int32_t min;
  int32_t max;
};

// The player's saved progress: a persistent map from case-sensitive keys to a 32-bit int, a
// UTF-8 string or a float. Every change is committed as it is made, so a killed process keeps
// every write that returned; writes made between begin() and commit() land together or not at
// all. Values keep their kind: reading a key as another kind gives the caller's default. Meant
// for one thread (the game's main loop).
class ProgressStore {
 public:
  ProgressStore();  // closed store; all reads give defaults, writes are dropped
  ~ProgressStore();
  ProgressStore(const ProgressStore&) = delete;
  ProgressStore& operator=(const ProgressStore&) = delete;

  // Opens (creating the folder and file) DIR/progress.db, and holds DIR/progress.lock for as
  // long as the store is open, so that a second copy of the game cannot write the same progress
  // (the kernel drops the lock when the process dies). A file SQLite reports as damaged or as no
  // database, or one of another program's databases, is moved aside as
  // DIR/progress.db.damaged-YYYYMMDD-HHMMSS (with its side files) and a fresh store starts; so
  // is a symbolic link in its place (the link, never what it points at). Any other failure
  // leaves every file where it is and throws std::runtime_error naming the path and the reason:
  // the folder cannot be made, another copy holds the lock, the disk is full, the folder is
  // read-only or not ours, or a directory, FIFO or device sits where a file should be.
  StoreOpenResult open(const std::string& dir);
  void close();
  bool is_open() const;
  const std::string& path() const;  // "" while closed

  // A present value outside its key's range (set_int_ranges) reads as the nearer bound.
  int32_t get_int(std::string_view key, int32_t def = 0) const;
  std::string get_string(std::string_view key, std::string_view def = "") const;
  float get_float(std::string_view key, float def = 0) const;
  // Each write returns whether it was made (inside a group: whether the group still stands).
  // A failed write is logged and changes nothing. A closed store drops every write and reports
  // it made: it stands for a game that saves nothing.
  bool set_int(std::string_view key, int32_t v);
  bool set_string(std::string_view key, std::string_view v);
  bool set_float(std::string_view key, float v);
  bool has(std::string_view key) const;
  bool delete_key(std::string_view key);
  bool delete_all();

  // A group of writes that lands whole or not at all, on SQLite's own transaction. Groups nest:
  // only the outermost commit writes, and a failure anywhere inside fails the whole group,
  // whose later writes are then dropped. commit() returns whether the group landed; on false
  // nothing of it did. rollback() abandons the group (at any depth). Observers (on_change,
  // after_commit) hear of a group's changes only once it has landed.
  bool begin();
  bool commit();
  void rollback();
  bool in_transaction() const { return depth_ > 0; }
  // Runs `then` now, or, inside a group, once the group has landed (never if it fails).
  void after_commit(std::function<void()> then);

  // Full sync: moves everything from the write-ahead log into the main file and syncs it.
  // Inside a group it happens once the group has landed.
  void flush();

  // Keeps a copy of the whole store beside it as DIR/progress.db.TAG-YYYYMMDD-HHMMSS and
  // returns its path, or "" (logged) when it cannot be made.
  std::string keep_copy(std::string_view tag);

  // The ranges of whole-number keys, for every store (the game names them once). The entries
  // must outlive the stores that read them. Returns the table it replaces.
  struct IntRanges {
    const IntRange* ranges = nullptr;
    size_t count = 0;
  };
  static IntRanges set_int_ranges(IntRanges ranges);

  // Test hook: the Nth write from now (1 = the next; each set, delete and commit counts) fails
  // as a full disk would (fail), or the process is killed just before (kill_before) or just
  // after (kill_after) making it. 0 turns the hook off.
  enum class Fault { fail, kill_before, kill_after };
  void inject_fault(int nth_write, Fault fault = Fault::fail);
  std::vector<std::string> keys() const;  // sorted bytewise, for debugging and transcripts

  // Told of every change that was committed: kind is "set", "delete" or "delete_all", value is
  // the new value as text ("" for deletes). Deleting an absent key changes nothing and is not
  // reported; delete_all always is, as it marks a reset.
  std::function<void(std::string_view kind, std::string_view key, std::string_view value)>
      on_change;

 private:
  void lock_folder(const std::string& dir);
  std::string check_existing(bool& needs_table) const;  // "" when the file is usable
  std::string recover_log() const;
  void open_connection(bool create_table);
  void prepare_statements();
  bool commit_set(std::string_view key, std::string_view kind, int bind_rc);
  sqlite3_stmt* find(std::string_view key) const;
  // Runs one write step (stmt, or the SQL text when stmt is null) through the test hook.
  int step_write(sqlite3_stmt* stmt, const char* sql = nullptr);
  bool writable();  // open, and not inside a group that has already failed
  void changed(std::string_view kind, std::string_view key, std::string_view value);
  void end_group(bool landed);

  struct Change {
    std::string kind, key, value;
  };

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* del_all_ = nullptr;
  sqlite3_stmt* keys_ = nullptr;
  std::string path_;
  std::string dir_;
  int lock_fd_ = -1;
  int depth_ = 0;              // nesting of begin() calls
  bool group_failed_ = false;  // a write of the open group failed: it cannot land
  bool flush_after_ = false;
  std::vector<Change> pending_;  // changes of the open group, told once it lands
  std::vector<std::function<void()>> after_;
  int64_t changes_at_begin_ = 0;
  int fault_countdown_ = 0;
  Fault fault_ = Fault::fail;
};

// Begins a group on construction and abandons it on destruction unless commit() was called:
// an early return or an exception never leaves half a group behind.
class StoreTransaction {
 public:
  explicit StoreTransaction(ProgressStore& store) : store_(store) { store_.begin(); }
  ~StoreTransaction() {
    if (!done_) store_.rollback();
  }
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  bool commit() {
    done_ = true;
    return store_.commit();
  }

 private:
  ProgressStore& store_;
  bool done_ = false;
};

}  // namespace prairie
