#pragma once
// What the minimap shows, read from the scene: the route guide's start and destination and
// its route, and the minimap items (highlighted ones stand out). The map is seen from above:
// world +x to the right, world +z up, centred on the start point (the player) when there is
// one, and zoomed out far enough to show the destination.
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace prairie {

class Engine;

struct MinimapMark {
  glm::vec3 position{0};
  glm::vec4 color{1};
  float size = 1;
  bool highlighted = false;
};

struct MinimapMarks {
  std::optional<glm::vec3> start, destination;
  std::vector<glm::vec3> route;  // the calculated route while it is shown
  glm::vec4 route_color{1};
  std::vector<MinimapMark> items;
  bool empty() const { return !start && !destination && items.empty(); }
};

// Reads the active route guide (the first) and the active minimap items.
MinimapMarks gather_minimap(const Engine& e);

// Places world points in a square panel of `size` pixels whose top left is `origin`.
class MinimapFrame {
 public:
  // The smallest span shown, in metres across, so a close destination is not drawn huge.
  static constexpr float kMinSpan = 60;
  MinimapFrame(const MinimapMarks& marks, glm::vec2 origin, float size);
  glm::vec2 to_panel(glm::vec3 world) const;
  // Whether a panel point lies inside the panel (marks outside are pinned to its edge).
  bool inside(glm::vec2 p) const;
  glm::vec2 clamp(glm::vec2 p) const;
  glm::vec3 centre() const { return centre_; }
  float metres_per_pixel() const { return metres_per_pixel_; }

 private:
  glm::vec2 origin_;
  float size_;
  glm::vec3 centre_{0};
  float metres_per_pixel_ = 1;
};

}  // namespace prairie
