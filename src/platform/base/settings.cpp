/*
 * Holds the settings as one JSON object that files, direct sets and flags write into in turn, so
 * the latest write to a key wins. Each writer raises version_ after its change, which tells a
 * caching reader to read again. The getters look a key up on each call and convert the stored
 * value then, giving the caller's default when the key is absent.
 */
#include "settings.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "file_read.h"
#include "json_read.h"

namespace prairie {

namespace {
// Far more than any settings file; bounds a file that was replaced by something huge.
constexpr size_t kMaxSettingsBytes = size_t{16} << 20;
}  // namespace

Settings::Settings() : values_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
Settings::~Settings() = default;

void Settings::merge_file(const std::string& path) {
  FileRead f = read_regular_file(path, kMaxSettingsBytes);
  if (f.status == FileRead::kMissing) return;
  if (!f.ok()) throw std::runtime_error(path + ": cannot read the settings: " + f.reason);
  nlohmann::json j;
  try {
    j = parse_json_text(f.bytes);
  } catch (const JsonTextError& e) {
    throw std::runtime_error(path + (e.pointer().empty() ? "" : " at " + e.pointer()) + ": " +
                             e.what());
  }
  // The checks all come before the first write, so a bad file leaves values and version as they
  // were.
  if (!j.is_object()) throw std::runtime_error(path + ": expected a JSON object of settings");
  // The merge is shallow: {"a":{"y":2}} over {"a":{"x":1}} leaves a with only y.
  for (auto& [k, v] : j.items()) (*values_)[k] = v;
  ++version_;
}

void Settings::set(std::string_view key, nlohmann::json value) {
  (*values_)[std::string(key)] = std::move(value);
  ++version_;
}

void Settings::set_from_flag(std::string_view kv) {
  auto eq = kv.find('=');
  // The first '=' splits, so a=b=c sets a to "b=c".
  if (eq == std::string_view::npos || eq == 0)
    throw std::runtime_error("--set expects KEY=VALUE, got '" + std::string(kv) + "'");
  std::string key(kv.substr(0, eq));
  std::string val(kv.substr(eq + 1));
  // Parsing without exceptions marks text that is no JSON as discarded. So 3 becomes a number,
  // while abc and [1] are kept as their raw text.
  nlohmann::json j = nlohmann::json::parse(val, nullptr, false);
  if (j.is_discarded() || j.is_object() || j.is_array()) j = val;
  (*values_)[key] = j;
  ++version_;
}

bool Settings::has(std::string_view key) const {
  return values_->contains(std::string(key));
}

std::string Settings::get_string(std::string_view key, std::string_view def) const {
  auto it = values_->find(std::string(key));
  if (it == values_->end()) return std::string(def);
  if (it->is_string()) return it->get<std::string>();
  // Other kinds come back as JSON text, e.g. the number 3 as "3".
  return it->dump();
}

double Settings::get_number(std::string_view key, double def) const {
  auto it = values_->find(std::string(key));
  if (it == values_->end() || !it->is_number()) return def;
  return it->get<double>();
}

bool Settings::get_bool(std::string_view key, bool def) const {
  auto it = values_->find(std::string(key));
  if (it == values_->end()) return def;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  return def;
}

}  // namespace prairie
