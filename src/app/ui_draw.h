#pragma once
// Draws the game's interface from its UI model with Dear ImGui's draw lists, and turns the
// mouse into the same presses, holds, clicks and typing the automation script makes: a click
// on a drawn button calls Button::click() as input, a press and release on a control deliver
// pointer down and up, and a text input takes typing and ends its edit on Enter or a click
// elsewhere.
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "app/ui_layout.h"
#include "platform/core/handle.h"

struct ImDrawList;
struct ImFont;

namespace prairie {

class Engine;
class InputField;
class TextureCache;

// The interface font baked at a few sizes; text is drawn from the nearest larger one.
struct UiFonts {
  std::vector<std::pair<float, ImFont*>> baked;  // by size, ascending
  ImFont* pick(float px) const;
};

// The smallest text drawn, in pixels at 1280x720 (phones set smaller sizes than a desktop
// can read).
inline constexpr float kMinTextPx = 12;

class UiDraw {
 public:
  struct Pointer {
    glm::vec2 pos{-1};  // window pixels, y down
    bool down = false;
  };
  // A press or release of the button as it happened. A quick click brings both within one
  // frame, so presses are taken from these and not from the state at drawing time.
  struct PointerEdge {
    glm::vec2 pos{-1};
    bool down = false;
  };
  // Lays out and draws every canvas into `dl`, after applying the frame's presses and
  // releases in order. With `interactive` off (a script is playing, or the game is paused) it
  // only draws and lets go of a held control.
  void frame(Engine& e, glm::vec2 screen, const Pointer& p, const std::vector<PointerEdge>& edges,
             bool interactive, ImDrawList* dl, const UiFonts& fonts, TextureCache& textures);
  // The pointer is over a control that takes presses (so the world should not see them).
  bool pointer_over_ui() const { return over_; }
  // A control that takes presses lies at this point of the screen (pixels from the top left)
  // in the layout last drawn: for a press that arrives with the move that brought it there.
  bool over_ui_at(glm::vec2 px) const {
    return hit_test(layout_, layout_.to_canvas(px)) != nullptr;
  }
  bool editing_text() const;
  const UiLayout& layout() const { return layout_; }

 private:
  void finish_edit(Engine& e);
  void press(Engine& e, glm::vec2 pos);
  void release(Engine& e, glm::vec2 pos, bool interactive);
  void draw_input_editor(Engine& e, const UiNode& n, const UiFonts& fonts);

  UiLayout layout_;
  Handle<GameObject> pressed_;
  Handle<InputField> editing_;
  std::string edit_buf_;
  bool edit_focus_ = false, edit_was_active_ = false;
  bool over_ = false;
};

}  // namespace prairie
