#pragma once
// Where the interface's controls are on screen. Canvas units have their origin at the bottom
// left with y up, as rect transforms describe them; a canvas is the whole screen scaled from
// its reference resolution (matching width and height equally).
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace prairie {

class Engine;
class GameObject;
class Canvas;
class RectTransform;

struct UiRect {
  glm::vec2 min{0}, max{0};
  glm::vec2 size() const { return max - min; }
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

// One control: its rect before rotation, and the rotation of it and its parents (canvas units
// to canvas units, about their pivots).
struct UiNode {
  GameObject* object = nullptr;
  const Canvas* canvas = nullptr;
  UiRect rect;
  glm::mat3 rotation{1};
  int depth = 0;
};

float canvas_scale(glm::vec2 screen, glm::vec2 reference);
// A rect transform's rect inside its parent's, and the point it turns about.
UiRect place_rect(const UiRect& parent, const RectTransform& rt);
glm::vec2 pivot_point(const UiRect& rect, const RectTransform& rt);

struct UiLayout {
  float scale = 1;            // screen pixels per canvas unit
  glm::vec2 screen{0};        // pixels
  std::vector<UiNode> nodes;  // in drawing order: canvases by sort order, then the hierarchy
  // Canvas units (y up) from screen pixels (y down) and back.
  glm::vec2 to_canvas(glm::vec2 px) const { return {px.x / scale, (screen.y - px.y) / scale}; }
  glm::vec2 to_screen(glm::vec2 c) const { return {c.x * scale, screen.y - c.y * scale}; }
};

// Lays out every active canvas that is not inside another (a nested canvas draws with its
// parent). Objects without a rect transform take their parent's rect.
UiLayout layout_canvases(const Engine& e, glm::vec2 screen);

// Whether a control takes pointer presses: an enabled image marked as a raycast target, or a
// text input.
bool is_pointer_target(const GameObject& g);
// The topmost pointer target under a point in canvas units; null for none.
const UiNode* hit_test(const UiLayout& layout, glm::vec2 canvas_point);

}  // namespace prairie
