/*
 * Collects the minimap's marks from the scene, then works out the centre and zoom that fit them
 * into a square panel. The frame fixes both in its constructor, so a new one is needed when the
 * marks move.
 */
#include "app/minimap_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/packages/minimap.h"

namespace prairie {

MinimapMarks gather_minimap(const Engine& e) {
  MinimapMarks m;
  for (RouteGuide* g : e.find_all<RouteGuide>()) {
    if (!g->is_active_and_enabled()) continue;
    if (GameObject* s = g->start_point.get()) m.start = s->position();
    if (GameObject* d = g->destination_point.get()) m.destination = d->position();
    if (g->shown()) m.route = g->route();
    m.route_color = g->color;
    // Stops at the first active guide, even if its start or destination is unset.
    break;
  }
  for (MinimapItem* i : e.find_all<MinimapItem>()) {
    if (!i->is_active_and_enabled()) continue;
    m.items.push_back({i->game_object().position(), i->color, i->size, i->highlighted()});
  }
  return m;
}

MinimapFrame::MinimapFrame(const MinimapMarks& marks, glm::vec2 origin, float size)
    : origin_(origin), size_(std::max(1.0f, size)) {
  std::vector<glm::vec3> pts;
  if (marks.start) pts.push_back(*marks.start);
  if (marks.destination) pts.push_back(*marks.destination);
  for (auto& i : marks.items)
    if (i.highlighted) pts.push_back(i.position);
  // Ordinary items affect the zoom only when there is no start, destination or highlighted item to
  // fit.
  if (pts.empty())
    for (auto& i : marks.items) pts.push_back(i.position);
  if (marks.start) {
    centre_ = *marks.start;
  } else if (!pts.empty()) {
    glm::vec3 lo = pts[0], hi = pts[0];
    for (auto& p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    centre_ = (lo + hi) * 0.5f;
  }
  // Half the span reaches the farthest point, with a margin so marks sit inside the rim.
  float reach = kMinSpan / 2;
  // The farther axis decides, as the panel is square. A destination 100 m east of the start gives
  // a reach of 115, so a 200 pixel panel shows 1.15 m per pixel and puts it 87 pixels right of the
  // middle.
  for (auto& p : pts)
    reach = std::max({reach, std::abs(p.x - centre_.x) * 1.15f, std::abs(p.z - centre_.z) * 1.15f});
  metres_per_pixel_ = 2 * reach / size_;
}

glm::vec2 MinimapFrame::to_panel(glm::vec3 w) const {
  glm::vec2 mid = origin_ + glm::vec2(size_ / 2);
  // Subtracted because panel y grows downwards while world +z points up the map.
  return {mid.x + (w.x - centre_.x) / metres_per_pixel_,
          mid.y - (w.z - centre_.z) / metres_per_pixel_};
}

bool MinimapFrame::inside(glm::vec2 p) const {
  return p.x >= origin_.x && p.y >= origin_.y && p.x <= origin_.x + size_ &&
         p.y <= origin_.y + size_;
}

glm::vec2 MinimapFrame::clamp(glm::vec2 p) const {
  return glm::clamp(p, origin_, origin_ + glm::vec2(size_));
}

}  // namespace prairie
