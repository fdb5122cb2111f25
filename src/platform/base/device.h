#pragma once
// Device services: links, vibration, screen sleep, frame rate, reachability, quitting and the
// platform's settings screen. Headless runs record what was asked.
#include <string>
#include <vector>

namespace prairie {

class Device {
 public:
  explicit Device(bool headless = true) : headless_(headless) {}
  bool headless() const { return headless_; }

  // Opens a link in the system browser (desktop: xdg-open, given the address as one argument,
  // never through a shell). Only http, https and mailto links are opened.
  void open_url(const std::string& url);
  const std::vector<std::string>& opened_urls() const { return urls_; }

  // Counted, and noted in the transcript; a phone would buzz.
  void vibrate();
  int vibrations() const { return vibrations_; }

  void set_keep_screen_awake(bool on) { keep_awake_ = on; }
  bool keep_screen_awake() const { return keep_awake_; }
  void set_target_frame_rate(int fps) { target_fps_ = fps; }
  int target_frame_rate() const { return target_fps_; }
  int refresh_rate() const { return refresh_rate_; }
  // The screen in pixels, as pointer positions count them. The window reports its size;
  // headless runs keep the size the window opens at.
  void set_screen_size(int w, int h) {
    if (w > 0 && h > 0) {
      screen_w_ = w;
      screen_h_ = h;
    }
  }
  int screen_width() const { return screen_w_; }
  int screen_height() const { return screen_h_; }
  void set_refresh_rate(int hz) { refresh_rate_ = hz; }

  // Whether the network can be reached. Headless runs and tests set it; the desktop reads the
  // machine's interfaces (at most once a second) unless a setting or the script has fixed it.
  bool reachable() const;
  void set_reachable(bool on) {
    reachable_ = on;
    reachable_fixed_ = true;
  }

  void open_settings_screen();
  int settings_screen_opened() const { return settings_opened_; }

  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

 private:
  bool headless_;
  std::vector<std::string> urls_;
  int vibrations_ = 0;
  bool keep_awake_ = false;
  int target_fps_ = -1;
  int refresh_rate_ = 60;
  int screen_w_ = 1280, screen_h_ = 720;
  bool reachable_ = true;
  bool reachable_fixed_ = false;
  mutable bool polled_reachable_ = false;
  mutable double polled_at_ = -1;  // seconds on the steady clock; below zero: never polled
  int settings_opened_ = 0;
  bool quit_requested_ = false;
};

}  // namespace prairie
