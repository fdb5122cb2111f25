/*
 * Collects key, pointer, scroll and axis events in a queue and turns them into state that holds
 * for one frame. The queue_* calls only append. begin_frame() drops the last frame's presses and
 * releases, carries out the releases put off until now, then applies the queue in arrival order.
 * Readers such as get_axis() therefore see no queued event until the next begin_frame().
 */
#include "input.h"

#include <algorithm>

namespace prairie {

const std::vector<std::string_view>& Input::key_names() {
  // Built once, on the first call; the views point at string literals, so they stay valid.
  static const std::vector<std::string_view> names = {
      "a",         "b",      "c",          "d",           "e",         "f",          "g",
      "h",         "i",      "j",          "k",           "l",         "m",          "n",
      "o",         "p",      "q",          "r",           "s",         "t",          "u",
      "v",         "w",      "x",          "y",           "z",         "0",          "1",
      "2",         "3",      "4",          "5",           "6",         "7",          "8",
      "9",         "f1",     "f2",         "f3",          "f4",        "f5",         "f6",
      "f7",        "f8",     "f9",         "f10",         "f11",       "f12",        "space",
      "return",    "escape", "tab",        "backspace",   "delete",    "up",         "down",
      "left",      "right",  "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
      "right alt", "-",      "=",          ",",           ".",         "/",          ";"};
  return names;
}

bool Input::is_key_name(std::string_view name) {
  const auto& all = key_names();
  return std::find(all.begin(), all.end(), name) != all.end();
}

// Pointer movement counts at a tenth of a pixel and adds to what was queued for the same axis: a
// move from x 100 to 130 with 0.5 queued gives 3.5. A name with nothing queued reads as 0.
float Input::get_axis(std::string_view name) const {
  if (name == "Mouse X") {
    auto it = axes_.find(name);
    return (pointer_pos_.x - last_pos_.x) * 0.1f + (it != axes_.end() ? it->second : 0.0f);
  }
  if (name == "Mouse Y") {
    auto it = axes_.find(name);
    return (pointer_pos_.y - last_pos_.y) * 0.1f + (it != axes_.end() ? it->second : 0.0f);
  }
  if (name == "Mouse ScrollWheel") return scroll_;
  auto it = axes_.find(name);
  return it != axes_.end() ? it->second : 0.0f;
}

void Input::queue_key(std::string_view name, bool down) {
  queue_.push_back({Event::kKey, std::string(name), down});
}
void Input::queue_key_tap(std::string_view name) {
  queue_.push_back({Event::kKeyTap, std::string(name), true});
}
void Input::queue_pointer(glm::vec2 pos, bool held) {
  queue_.push_back({Event::kPointer, "", held, pos});
}
void Input::queue_pointer_move(glm::vec2 pos) {
  queue_.push_back({Event::kMove, "", false, pos});
}
void Input::queue_scroll(float amount) {
  queue_.push_back({Event::kScroll, "", false, {}, amount});
}
void Input::queue_axis(std::string_view name, float value) {
  queue_.push_back({Event::kAxis, std::string(name), false, {}, value});
}

void Input::begin_frame() {
  down_.clear();
  up_.clear();
  // Ends the taps of the last frame before the queue is read, so a key tapped again now gets both
  // its release and a new press.
  for (auto& k : release_next_) {
    held_.erase(k);
    up_.insert(k);
  }
  release_next_.clear();
  pointer_pressed_ = pointer_released_ = false;
  if (pointer_release_next_) {
    pointer_held_ = false;
    pointer_released_ = true;
    pointer_release_next_ = false;
  }
  // Taken before the queue is applied, so the mouse axes cover all the movement of this feed.
  last_pos_ = pointer_pos_;
  scroll_ = 0;
  axes_.clear();
  for (auto& e : queue_) {
    switch (e.kind) {
      case Event::kKey:
        // Only a change of state counts: a repeated down for a held key gives no second press, and
        // an up for a key that is not held gives no release.
        if (e.down && !held_.count(e.name)) {
          held_.insert(e.name);
          down_.insert(e.name);
        } else if (!e.down && held_.count(e.name)) {
          held_.erase(e.name);
          up_.insert(e.name);
        }
        break;
      case Event::kKeyTap:
        held_.insert(e.name);
        down_.insert(e.name);
        // The key stays held for this whole frame; the next begin_frame() releases it.
        release_next_.insert(e.name);
        break;
      case Event::kPointer:
        pointer_pos_ = e.pos;
        if (e.down && !pointer_held_) {
          pointer_held_ = pointer_pressed_ = true;
        } else if (!e.down && pointer_held_) {
          if (pointer_pressed_) {
            pointer_release_next_ = true;  // pressed and released in one feed: seen for a frame
          } else {
            pointer_held_ = false;
            pointer_released_ = true;
          }
        }
        break;
      case Event::kMove:
        pointer_pos_ = e.pos;
        break;
      case Event::kScroll:
        // Amounts in one feed add up: 1 and then 2 read as 3.
        scroll_ += e.amount;
        break;
      case Event::kAxis:
        axes_[e.name] += e.amount;
        break;
    }
  }
  // Cleared before the listener runs, so whatever it queues is kept for the next frame.
  queue_.clear();
  if (pointer_pressed_ && press_listener_) press_listener_(pointer_pos_);
}

}  // namespace prairie
