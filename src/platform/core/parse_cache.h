#pragma once
// The parsed form of files read again and again (scene files, at every load), kept while the
// file's bytes stay the same. Main thread only, like the rest of content loading.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

namespace prairie {

class ParseCache {
 public:
  using Parser = std::function<nlohmann::json(const std::string& bytes)>;
  // The parse of `bytes`, the text just read from `path`: the kept one when the bytes are those
  // parsed last time, else a new parse (kept in its place). A parse that throws keeps nothing.
  std::shared_ptr<const nlohmann::json> get(const std::string& path, std::string bytes,
                                            const Parser& parse);
  void clear();
  size_t size() const;

  static ParseCache& scenes();  // the one for scene files

 private:
  struct Entry {
    std::string bytes;
    std::shared_ptr<const nlohmann::json> parsed;
  };
  std::unordered_map<std::string, Entry> by_path_;
};

}  // namespace prairie
