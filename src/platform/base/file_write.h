#pragma once
// Writing the files the game owns where a player (or anything else) may have left a link, a
// FIFO or a directory in their place: nothing is written through a link, nothing waits on a
// FIFO, and a replaced file is either the old one or the new one, never half of each.
#include <string>
#include <string_view>

namespace prairie {

struct FileWriteOptions {
  // fsync the file before the rename and its folder after it, so a power cut keeps the old or
  // the new file. Derived data that is checked when read (a cache) can skip both.
  bool durable = true;
};

// Replaces `path` with `bytes` through a fresh temporary file beside it, named
// `path.tmp-PID-N` (created with O_EXCL|O_NOFOLLOW, so never an existing file or a link),
// renamed over `path`. A link at `path` is replaced, not followed; a directory there is an
// error. False with a reason in `error` on any failure, and the temporary file is gone.
bool write_file_atomically(const std::string& path, std::string_view bytes,
                           std::string* error = nullptr, FileWriteOptions options = {});

// Whether `name` is a temporary file write_file_atomically() made for `target` (in the same
// folder) whose writer is no longer running, so it can be removed.
bool is_stale_temporary(const std::string& name, const std::string& target);

// Opens `path` for appending, creating it (0644) when missing, as a file the game owns: a link
// is refused (O_NOFOLLOW), so is anything but a regular file, and a FIFO is never waited on.
// Returns the descriptor (blocking, close-on-exec), or -1 with a reason in `error`.
int open_for_append(const std::string& path, std::string* error = nullptr);

// Writes all of `bytes` to `fd`, retrying short writes and interrupts.
bool write_all(int fd, std::string_view bytes);

}  // namespace prairie
