#pragma once
// Input: keys, the primary pointer, axes and scroll. The window and the automation script both
// feed it through queue_*; the frame loop applies what was queued at the start of a frame.
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace prairie {

class Input {
 public:
  // Key names are lower case: "a".."z", "0".."9", "space", "escape", "return", "left shift",
  // "up", "down", "left", "right", "tab", "f1".. as the window maps them.
  bool get_key(std::string_view name) const { return held_.count(std::string(name)) != 0; }
  bool get_key_down(std::string_view name) const { return down_.count(std::string(name)) != 0; }
  bool get_key_up(std::string_view name) const { return up_.count(std::string(name)) != 0; }

  bool pointer_held() const { return pointer_held_; }
  bool pointer_pressed() const { return pointer_pressed_; }
  bool pointer_released() const { return pointer_released_; }
  glm::vec2 pointer_position() const { return pointer_pos_; }  // pixels, origin bottom-left
  // "Mouse X", "Mouse Y" (pointer movement this frame) and "Mouse ScrollWheel".
  float get_axis(std::string_view name) const;

  // Every key name the window can feed, and whether `name` is one of them.
  static const std::vector<std::string_view>& key_names();
  static bool is_key_name(std::string_view name);

  // Feeding. A key tapped (down then up within one frame of the feed) is seen held for one frame.
  void queue_key(std::string_view name, bool down);
  void queue_key_tap(std::string_view name);
  void queue_pointer(glm::vec2 pos, bool held);
  void queue_pointer_move(glm::vec2 pos);
  void queue_scroll(float amount);
  void queue_axis(std::string_view name, float value);

  // Frame loop: applies the queue and clears the per-frame states.
  void begin_frame();

  // Called when a press of the primary pointer is applied, with its position: physics uses it
  // to find the collider under the pointer. One listener; null removes it.
  void set_press_listener(std::function<void(glm::vec2)> fn) { press_listener_ = std::move(fn); }

 private:
  struct Event {
    enum Kind { kKey, kKeyTap, kPointer, kMove, kScroll, kAxis } kind;
    std::string name;
    bool down = false;
    glm::vec2 pos{0};
    float amount = 0;
  };
  std::vector<Event> queue_;
  std::set<std::string> held_, down_, up_, release_next_;
  bool pointer_held_ = false, pointer_pressed_ = false, pointer_released_ = false;
  bool pointer_release_next_ = false;
  glm::vec2 pointer_pos_{0}, last_pos_{0};
  float scroll_ = 0;
  std::map<std::string, float, std::less<>> axes_;
  std::function<void(glm::vec2)> press_listener_;
};

}  // namespace prairie
