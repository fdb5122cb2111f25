/*
 * Reads a regular file whole through a single descriptor, checking its type and size before the
 * first read and the size again while reading. The result starts out as refused and turns to kOk
 * only at the very end, so an early return needs to set just a reason.
 */
#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace prairie {

namespace {

// Whole multiples of a MiB are shortened: 67108864 gives "64 MiB", while 1000000 stays "1000000
// bytes".
std::string size_text(size_t n) {
  if (n >= (size_t{1} << 20) && n % (size_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
  return std::to_string(n) + " bytes";
}

// Closes the descriptor on every way out of the read, including the early returns.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileRead read_regular_file(const std::string& path, size_t max_bytes) {
  FileRead r;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) {
    int e = errno;
    r.status = e == ENOENT ? FileRead::kMissing : FileRead::kRefused;
    r.reason = e == ENOENT ? "no such file" : std::strerror(e);
    return r;
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the answer still fits the file being read if
  // the path is replaced meanwhile.
  if (::fstat(f.fd, &st) != 0) {
    r.reason = std::strerror(errno);
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.reason = "is a directory";
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.reason = "is not a regular file";
    return r;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    r.reason = "larger than " + size_text(max_bytes);
    return r;
  }
  // The file may still grow while we read: the cap holds regardless of what stat said.
  r.bytes.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    // A full buffer does not prove the end of the file. For 100 bytes, the buffer grows to 4196
    // and the next read returns 0, which ends the loop.
    if (have == r.bytes.size()) {
      if (have > max_bytes) {
        r.bytes.clear();
        r.reason = "larger than " + size_text(max_bytes);
        return r;
      }
      r.bytes.resize(have + 4096);
    }
    ssize_t n = ::read(f.fd, r.bytes.data() + have, r.bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.bytes.clear();
      r.reason = std::strerror(errno);
      return r;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  r.bytes.resize(have);
  // Catches growth that ended inside the last buffer: with a cap of 100 and 150 bytes read, the
  // buffer never filled up, so the check in the loop did not run.
  if (have > max_bytes) {
    r.bytes.clear();
    r.reason = "larger than " + size_text(max_bytes);
    return r;
  }
  r.status = FileRead::kOk;
  return r;
}

}  // namespace prairie
