#pragma once
// Interface controls: text labels, images, buttons and text input. The window draws them; the
// automation script clicks and types into them.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/asset.h"
#include "platform/behaviour.h"
#include "platform/scene_event.h"
#include "platform/text16.h"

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
  std::string utf8() const { return text.utf8(); }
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

class InputField : public Component {
 public:
  Text16 text;
  int character_limit = 0;  // 0: no limit (counted in 16-bit units)
  bool interactable = true;
  SceneEvent onEndEdit;
  // Code listeners receive the final text.
  std::vector<std::function<void(const Text16&)>> end_edit_listeners;
  static void bind(ClassBuilder<InputField>& b);
  void set_text(Text16 t);
  void end_edit();
};

}  // namespace prairie
