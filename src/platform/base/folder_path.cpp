#include "folder_path.h"

#include <filesystem>
#include <system_error>

namespace prairie {

namespace fs = std::filesystem;

namespace {

// Whether `inner` is `outer` or lies under it, comparing whole components.
bool under(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o) {
    if (o->empty()) continue;  // the empty last part of a folder written with a slash
    if (i == inner.end() || *i != *o) return false;
    ++i;
  }
  return true;
}

}  // namespace

std::string path_inside(const std::string& root, const std::string& rel, std::string* why) {
  auto refuse = [&] {
    if (why) *why = rel + " leaves the content folder " + root;
    return std::string();
  };
  // As the content reads it: the folder, a slash, the path (a leading slash stays inside).
  std::string full = root + "/" + rel;
  std::error_code ec;
  fs::path base = fs::absolute(root, ec).lexically_normal();
  if (ec) return full;  // no working folder: opening the file fails on its own
  if (!under(base, fs::absolute(full, ec).lexically_normal())) return refuse();
  // A link may lead out where the words do not. Where the links cannot be followed (a loop,
  // a folder that cannot be read), opening the file fails on its own.
  fs::path real_base = fs::weakly_canonical(base, ec);
  if (ec) return full;
  fs::path real = fs::weakly_canonical(full, ec);
  if (ec) return full;
  if (!under(real_base, real)) return refuse();
  return full;
}

}  // namespace prairie
