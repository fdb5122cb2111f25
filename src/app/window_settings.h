#pragma once
// The player's window settings: resolution, fullscreen, volume, key bindings and whether the
// game pauses when the window loses focus. They live in $XDG_CONFIG_HOME/prairie/settings.json
// (~/.config/prairie/settings.json without it) and are saved whenever they change.
#include <string>

#include "app/key_bindings.h"

namespace prairie {

struct WindowSettings {
  int width = 1280, height = 720;
  bool fullscreen = false;
  float volume = 1;  // 0..1, the listener volume
  bool pause_on_focus_loss = true;
  KeyBindings bindings;

  bool operator==(const WindowSettings& o) const;
};

std::string default_window_settings_path();

// Reads the file. A missing file gives the defaults; a malformed one gives the defaults and a
// reason in `problem` (the file is left alone until the next save). Values out of range are
// brought into range, unknown actions and key names keep their defaults.
WindowSettings load_window_settings(const std::string& path, std::string* problem = nullptr);
// Writes the file (creating its folder) through a synced temporary file renamed into place; a
// link at the path is replaced, never written through.
bool save_window_settings(const std::string& path, const WindowSettings& s,
                          std::string* error = nullptr);

std::string window_settings_json(const WindowSettings& s);

}  // namespace prairie
