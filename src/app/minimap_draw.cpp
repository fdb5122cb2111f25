/*
 * Paints the minimap from marks already gathered, using MinimapFrame to turn world points into
 * panel pixels. Later shapes cover earlier ones, so the order is panel, route, items, destination
 * and start. Without marks nothing is drawn, not even the panel.
 */
#include "app/minimap_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/minimap_view.h"

namespace prairie {

namespace {

ImU32 col(glm::vec4 c, float alpha = 1) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}

ImVec2 iv(glm::vec2 p) {
  return ImVec2(p.x, p.y);
}

}  // namespace

void draw_minimap(ImDrawList* dl, const MinimapMarks& marks, float w, float h, double time) {
  if (marks.empty()) return;
  // The tighter of the two ratios, so the panel fits narrow windows too: 1920x1080 gives 1.5 and a
  // 300 pixel panel.
  float k = std::min(w / 1280.0f, h / 720.0f);
  float side = kMinimapSide * k, margin = 16 * k;
  glm::vec2 origin(w - side - margin, margin);
  MinimapFrame f(marks, origin, side);
  ImVec2 lo = iv(origin), hi = iv(origin + glm::vec2(side));
  dl->AddRectFilled(lo, hi, IM_COL32(36, 52, 30, 255), 6 * k);
  dl->AddRect(lo, hi, IM_COL32(240, 228, 200, 255), 6 * k, 0, 2 * k);
  // Route points do not affect the zoom and may fall outside the panel; clipping cuts the line at
  // the rim. It must be popped before returning, or later drawing in this list would be clipped
  // too.
  dl->PushClipRect(lo, hi, true);

  // The route: as calculated while shown, else a faint straight line to the destination.
  if (marks.route.size() >= 2) {
    std::vector<ImVec2> line;
    for (auto& p : marks.route) line.push_back(iv(f.to_panel(p)));
    dl->AddPolyline(line.data(), static_cast<int>(line.size()), col(marks.route_color), 0, 3 * k);
  } else if (marks.start && marks.destination) {
    dl->AddLine(iv(f.to_panel(*marks.start)), iv(f.to_panel(*marks.destination)),
                col(marks.route_color, 0.35f), 1.5f * k);
  }
  // Swings between 0 and 1. A highlighted item's ring grows from 3 to 6 scaled pixels beyond its
  // dot while its opacity factor falls from 0.9 to 0.4.
  float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(time * 4));
  for (auto& i : marks.items) {
    glm::vec2 p = f.to_panel(i.position);
    if (!f.inside(p) && !i.highlighted) continue;
    p = f.clamp(p);  // a highlighted item off the map stays at its edge, in its direction
    float r = std::clamp(i.size, 0.5f, 3.0f) * (i.highlighted ? 6 : 3.5f) * k;
    dl->AddCircleFilled(iv(p), r, col(i.color));
    if (i.highlighted)
      dl->AddCircle(iv(p), r + (3 + 3 * pulse) * k, col(i.color, 0.9f - 0.5f * pulse), 0, 2 * k);
  }
  if (marks.destination) {
    glm::vec2 p = f.clamp(f.to_panel(*marks.destination));
    dl->AddCircleFilled(iv(p), 7 * k, IM_COL32(220, 40, 30, 255));
    dl->AddCircle(iv(p), 7 * k, IM_COL32(255, 255, 255, 255), 0, 1.5f * k);
  }
  if (marks.start) {
    // Needs no clamping: the frame is centred on the start whenever there is one.
    glm::vec2 p = f.to_panel(*marks.start);
    float s = 7 * k;
    dl->AddTriangleFilled(ImVec2(p.x, p.y - s), ImVec2(p.x + s * 0.8f, p.y + s * 0.7f),
                          ImVec2(p.x - s * 0.8f, p.y + s * 0.7f), IM_COL32(255, 255, 255, 255));
  }
  dl->PopClipRect();
}

}  // namespace prairie
