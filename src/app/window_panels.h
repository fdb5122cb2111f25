#pragma once
// The window's own panels, drawn over the game with Dear ImGui: the pause panel and its
// settings (resolution, fullscreen, volume, focus pause, key bindings), the stand-in ad
// network's full-screen ad and banners, and the consent form.
#include <string>

#include "app/window_script.h"
#include "app/window_settings.h"

namespace prairie {

class Engine;

struct PanelResult {
  bool resume = false;
  bool quit = false;
  bool settings_changed = false;
  bool display_changed = false;  // resolution or fullscreen
};

class WindowPanels {
 public:
  // The pause panel (and the settings page when open). Rebinding waits for the next key,
  // which the window passes to capture_key().
  PanelResult pause_panel(WindowSettings& s);
  bool capturing_key() const { return !rebinding_.empty(); }
  // A key pressed while rebinding; returns whether a binding changed.
  bool capture_key(WindowSettings& s, const std::string& key);
  void close_settings() {
    settings_open_ = false;
    rebinding_.clear();
  }

  // Full-screen ad, banners and consent form, when the services show them. Returns whether
  // something covers the game (so the pointer belongs to it).
  bool service_overlays(Engine& e, float width, float height);
  // Where the service panels and their buttons were drawn this frame, for the script's locate.
  const ScreenPanels& screen_panels() const { return drawn_; }

  // One line naming the keys, for the corner of the screen.
  static std::string prompt_line(const WindowSettings& s);

 private:
  bool settings_open_ = false;
  std::string rebinding_;  // the action waiting for a key
  ScreenPanels drawn_;
};

}  // namespace prairie
