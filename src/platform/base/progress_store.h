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

// The player's saved progress: a persistent map from case-sensitive keys to a 32-bit int, a
// UTF-8 string or a float. Every change is committed as it is made, so a killed process keeps
// every write that returned. Values keep their kind: reading a key as another kind gives the
// caller's default. Meant for one thread (the game's main loop).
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

  int32_t get_int(std::string_view key, int32_t def = 0) const;
  std::string get_string(std::string_view key, std::string_view def = "") const;
  float get_float(std::string_view key, float def = 0) const;
  void set_int(std::string_view key, int32_t v);
  void set_string(std::string_view key, std::string_view v);
  void set_float(std::string_view key, float v);
  bool has(std::string_view key) const;
  void delete_key(std::string_view key);
  void delete_all();

  // Full sync: moves everything from the write-ahead log into the main file and syncs it.
  void flush();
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

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* del_all_ = nullptr;
  sqlite3_stmt* keys_ = nullptr;
  std::string path_;
  std::string dir_;
  int lock_fd_ = -1;
};

}  // namespace prairie
