#pragma once
// Interface controls: text labels, images, buttons and text input. The window draws them; the
// automation script clicks and types into them.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/base/text16.h"
#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/core/scene_event.h"

namespace prairie {

// Placement of a control inside its parent's rectangle (or the screen, for a canvas).
class RectTransform : public Component {
 public:
  glm::vec2 anchor_min{0.5f}, anchor_max{0.5f}, pivot{0.5f};
  glm::vec2 anchored_position{0}, size_delta{100, 30};
  float rotation_z = 0;  // degrees
  static void bind(ClassBuilder<RectTransform>& b);
};

// The root of a screen-space interface.
class Canvas : public Component {
 public:
  int sort_order = 0;
  glm::vec2 reference_resolution{1280, 720};
  static void bind(ClassBuilder<Canvas>& b);
};

class Text : public Component {
 public:
  Text16 text;
  int font_size = 24;
  glm::vec4 color{1, 1, 1, 1};
  int alignment = 4;  // 0..8: rows top to bottom, columns left to right; 4 is centred
  static void bind(ClassBuilder<Text>& b);
  void set_text(Text16 t) { text = std::move(t); }
  void set_text_utf8(std::string_view utf8) { text = Text16::from_utf8(utf8); }
  std::string utf8() const { return text.utf8(); }
  // Lengths count 16-bit units, as typing letter by letter does.
  size_t length() const { return text.length(); }
  void append(const Text16& more) { text += more; }
  void append(char16_t unit) { text += unit; }
  void append_utf8(std::string_view utf8) { text += Text16::from_utf8(utf8); }
  void clear() { text = Text16(); }
  bool equals(const Text16& other) const { return text == other; }
};

class Image : public Component {
 public:
  glm::vec4 color{1, 1, 1, 1};
  Sprite* sprite = nullptr;
  float fill_amount = 1;
  bool raycast_target = true;
  static void bind(ClassBuilder<Image>& b);
};

class Button : public Component {
 public:
  bool interactable = true;
  SceneEvent onClick;
  static void bind(ClassBuilder<Button>& b);
  // A click: runs the listeners when the button can be pressed. Returns whether it ran them.
  bool click();
};

// Pointer down and up on a control (hold buttons): scene events from content and listeners
// from code. The window and the script's hold command deliver them.
class EventTrigger : public Component {
 public:
  SceneEvent onPointerDown;
  SceneEvent onPointerUp;
  static void bind(ClassBuilder<EventTrigger>& b);
  void on_ui_pointer_down() override;
  void on_ui_pointer_up() override;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// Delivers pointer down or up to every live component of a control, as a touch on it would.
void send_pointer_down(GameObject& control);
void send_pointer_up(GameObject& control);

class InputField : public Component {
 public:
  Text16 text;
  int character_limit = 0;  // 0: no limit (counted in 16-bit units)
  bool interactable = true;
  SceneEvent onEndEdit;
  // Code listeners receive the final text.
  std::vector<std::function<void(const Text16&)>> end_edit_listeners;
  static void bind(ClassBuilder<InputField>& b);
  // Typed text is one line: control characters are dropped, and so are the invisible ones
  // that reorder or hide what is shown around them (bidirectional overrides, zero-width
  // spaces and joiners); the limit cuts between characters, never inside a surrogate pair.
  void set_text(Text16 t);
  void end_edit();
  static Text16 typed_line(const Text16& t, int limit);
};

}  // namespace prairie
