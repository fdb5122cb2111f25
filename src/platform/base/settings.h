#pragma once
// Settings: named values that are not game progress (links, ad-network behaviour, ...).
// Defaults come from content/settings.json, a player's or tester's overrides from
// DATA_DIR/settings.json, then from --set flags and the automation script.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace prairie {

class Settings {
 public:
  Settings();
  ~Settings();

  // Merges a JSON object file into the settings; a missing file is fine, a malformed one
  // throws std::runtime_error naming the file.
  void merge_file(const std::string& path);
  void set(std::string_view key, nlohmann::json value);
  // "key=value": numbers and true/false are parsed, anything else is a string.
  void set_from_flag(std::string_view key_eq_value);
  bool has(std::string_view key) const;
  std::string get_string(std::string_view key, std::string_view def = "") const;
  double get_number(std::string_view key, double def = 0) const;
  bool get_bool(std::string_view key, bool def = false) const;
  const nlohmann::json& all() const { return *values_; }
  // Counts changes, so a reader that caches values knows when to read them again.
  uint64_t version() const { return version_; }

 private:
  uint64_t version_ = 0;
  // A JSON object; by pointer so this header needs only the JSON library's declarations.
  std::unique_ptr<nlohmann::json> values_;
};

}  // namespace prairie
