#include "platform/core/parse_cache.h"

#include <nlohmann/json.hpp>

namespace prairie {

std::shared_ptr<const nlohmann::json> ParseCache::get(const std::string& path, std::string bytes,
                                                      const Parser& parse) {
  auto it = by_path_.find(path);
  // Comparing the bytes costs far less than parsing them, and unlike a file time it cannot be
  // fooled by a quick rewrite.
  if (it != by_path_.end() && it->second.bytes == bytes) return it->second.parsed;
  auto parsed = std::make_shared<const nlohmann::json>(parse(bytes));
  by_path_[path] = Entry{std::move(bytes), parsed};
  return parsed;
}

void ParseCache::clear() {
  by_path_.clear();
}

size_t ParseCache::size() const {
  return by_path_.size();
}

ParseCache& ParseCache::scenes() {
  static ParseCache c;
  return c;
}

}  // namespace prairie
