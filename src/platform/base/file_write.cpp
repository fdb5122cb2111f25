#include "file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace prairie {

namespace {

bool write_failed(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string folder_of_file(const std::string& path) {
  std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

const char* file_kind_text(mode_t m) {
  if (S_ISDIR(m)) return "a directory";
  if (S_ISFIFO(m)) return "a FIFO";
  if (S_ISLNK(m)) return "a link";
  if (S_ISSOCK(m)) return "a socket";
  if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
  return "not a regular file";
}

constexpr std::string_view kTempMark = ".tmp-";

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error,
                           FileWriteOptions options) {
  static std::atomic<unsigned> serial{0};
  // Several writers (threads, or other copies of the game sharing a cache) may replace the same
  // file at once: each has its own temporary file, and the last rename wins.
  const std::string tmp = path + std::string(kTempMark) + std::to_string(::getpid()) + "-" +
                          std::to_string(serial.fetch_add(1));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return write_failed(error, "cannot create " + tmp + ": " + std::strerror(errno));
  bool ok = write_all(fd, bytes);
  int e = errno;
  if (ok && options.durable && ::fsync(fd) != 0) {
    ok = false;
    e = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return write_failed(error, "cannot write " + tmp + ": " + std::strerror(e));
  }
  // rename() replaces a link or a FIFO at the path itself (never what a link points at), but
  // not a directory: say what is in the way.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    e = errno;
    ::unlink(tmp.c_str());
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return write_failed(error, "cannot replace " + path + ": it is a directory");
    return write_failed(error, "cannot replace " + path + ": " + std::strerror(e));
  }
  if (options.durable) {
    // The rename itself lasts only once the folder's entry is on disk.
    int dfd = ::open(folder_of_file(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      bool synced = ::fsync(dfd) == 0;
      e = errno;
      ::close(dfd);
      if (!synced)
        return write_failed(error, "cannot sync the folder of " + path + ": " + std::strerror(e));
    }
  }
  return true;
}

bool is_stale_temporary(const std::string& name, const std::string& target) {
  std::string_view n(name);
  std::string prefix = target + std::string(kTempMark);
  if (n.substr(0, prefix.size()) != prefix) return false;
  n.remove_prefix(prefix.size());
  size_t dash = n.find('-');
  if (dash == 0 || dash == std::string_view::npos) return false;
  long long pid = 0;
  for (char c : n.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 1'000'000'000) return false;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  // kill(pid, 0) fails with ESRCH only when no such process exists (EPERM: it runs as someone
  // else, and may still be writing).
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int open_for_append(const std::string& path, std::string* error) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a reader. Cleared once the descriptor
  // is known to be a regular file, so writes block as usual.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0644);
  auto refuse = [&](std::string text) {
    if (error) *error = std::move(text);
    return -1;
  };
  if (fd < 0) {
    int e = errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return refuse(path + " is " + file_kind_text(st.st_mode) + ", not a file of its own");
    return refuse("cannot open " + path + ": " + std::strerror(e));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(path + " is " + file_kind_text(st.st_mode) + ", not a file of its own");
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int e = errno;
    ::close(fd);
    return refuse("cannot open " + path + ": " + std::strerror(e));
  }
  return fd;
}

}  // namespace prairie
