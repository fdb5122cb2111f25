/*
 * Turns the player's settings into JSON text and back. Loading starts from a default
 * WindowSettings and overwrites it field by field, so an absent or wrongly typed entry costs only
 * that field, while an unreadable file or unparsable text gives the defaults whole. Saving passes
 * the text from window_settings_json to the atomic writer. The loader and the writer each spell
 * out the key names, so a renamed key must change in both.
 */
#include "app/window_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/base/file_read.h"
#include "platform/base/file_write.h"
#include "platform/base/json_read.h"

namespace prairie {

namespace {
constexpr int kMinWidth = 320, kMinHeight = 200, kMaxSide = 16384;
constexpr size_t kMaxFileBytes = size_t{1} << 20;
}  // namespace

// A new field must be added here too, or a change to it alone compares as equal.
bool WindowSettings::operator==(const WindowSettings& o) const {
  return width == o.width && height == o.height && fullscreen == o.fullscreen &&
         volume == o.volume && pause_on_focus_loss == o.pause_on_focus_loss &&
         bindings.all() == o.bindings.all();
}

std::string default_window_settings_path() {
  // A variable that is set but empty counts as unset.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    return std::string(x) + "/prairie/settings.json";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::string(h) + "/.config/prairie/settings.json";
  return "prairie-settings.json";
}

WindowSettings load_window_settings(const std::string& path, std::string* problem) {
  WindowSettings s;
  FileRead f = read_regular_file(path, kMaxFileBytes);
  // Returns without touching `problem`, so a first run reports nothing.
  if (f.status == FileRead::kMissing) return s;
  if (!f.ok()) {
    if (problem) *problem = path + " cannot be read (" + f.reason + "); using the default settings";
    return s;
  }
  nlohmann::json j;
  try {
    j = parse_json_text(f.bytes);
  } catch (const JsonTextError& e) {
    if (problem)
      *problem = path + (e.pointer().empty() ? "" : " at " + e.pointer()) + " is not valid JSON (" +
                 e.what() + "); using the default settings";
    return s;
  }
  if (!j.is_object()) {
    if (problem) *problem = path + " does not hold an object; using the default settings";
    return s;
  }
  if (auto r = j.find("resolution"); r != j.end() && r->is_array() && r->size() == 2 &&
                                     (*r)[0].is_number() && (*r)[1].is_number()) {
    // Read as doubles: a huge number must clamp, not overflow an int.
    auto side = [](const nlohmann::json& v, int lo) {
      // d != d is true only for NaN, which clamp would pass on to an int cast that cannot
      // represent it.
      double d = v.get<double>();
      return d != d ? lo
                    : static_cast<int>(
                          std::clamp(d, static_cast<double>(lo), static_cast<double>(kMaxSide)));
    };
    // For example, [100, 99999] becomes 320 by 16384.
    s.width = side((*r)[0], kMinWidth);
    s.height = side((*r)[1], kMinHeight);
  }
  if (auto v = j.find("fullscreen"); v != j.end() && v->is_boolean()) s.fullscreen = v->get<bool>();
  if (auto v = j.find("volume"); v != j.end() && v->is_number()) {
    double d = v->get<double>();
    s.volume = d != d ? 1.0f : static_cast<float>(std::clamp(d, 0.0, 1.0));
  }
  if (auto v = j.find("pause_on_focus_loss"); v != j.end() && v->is_boolean())
    s.pause_on_focus_loss = v->get<bool>();
  // Looks up each known action instead of walking the file's entries, so extra names are ignored.
  if (auto b = j.find("bindings"); b != j.end() && b->is_object())
    for (auto& a : KeyBindings::actions())
      if (auto k = b->find(a.name); k != b->end() && k->is_string())
        s.bindings.bind(a.name, k->get<std::string>());
  return s;
}

std::string window_settings_json(const WindowSettings& s) {
  nlohmann::json j;
  j["resolution"] = {s.width, s.height};
  j["fullscreen"] = s.fullscreen;
  // The float widens to double, so 0.1f is written as 0.10000000149011612 and narrows back to the
  // same float.
  j["volume"] = s.volume;
  j["pause_on_focus_loss"] = s.pause_on_focus_loss;
  // Starts as an object because a default json value would be written as null if there were no
  // bindings.
  nlohmann::json b = nlohmann::json::object();
  for (auto& [action, key] : s.bindings.all()) b[action] = key;
  j["bindings"] = b;
  return j.dump(2) + "\n";
}

bool save_window_settings(const std::string& path, const WindowSettings& s, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  // With `ec` a failure here does not throw; a folder that is still missing surfaces through the
  // write's result.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  return write_file_atomically(path, window_settings_json(s), error);
}

}  // namespace prairie
