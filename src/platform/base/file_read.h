#pragma once
// Reading a whole file the player or a content author may have replaced with something else:
// a directory, a FIFO, a device or a link to one is refused at once (never waited on), and a
// file past a size cap is refused instead of read without end.
#include <cstddef>
#include <string>

namespace prairie {

struct FileRead {
  enum Status { kOk, kMissing, kRefused };
  Status status = kRefused;
  std::string bytes;   // the file's bytes when kOk
  std::string reason;  // why it was refused ("is a directory", "larger than 64 MiB", ...)
  bool ok() const { return status == kOk; }
};

FileRead read_regular_file(const std::string& path, size_t max_bytes);

}  // namespace prairie
