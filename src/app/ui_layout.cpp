/*
 * Turns the tree of game objects under each root canvas into a flat list of placed rects, and
 * finds which of them a point hits. layout_canvases picks and sorts the roots, then visit walks
 * each tree, passing the parent's rect and accumulated rotation down. Rects stay unrotated
 * throughout; rotation is kept beside them as a matrix, which hit_test undoes.
 */
#include "app/ui_layout.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

#include "platform/core/engine.h"
#include "platform/media/ui.h"

namespace prairie {

namespace {

// Applied right to left: p moves to the origin, the turn happens there, then p moves back. With y
// up, positive degrees turn counterclockwise.
glm::mat3 about(glm::vec2 p, float degrees) {
  float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  glm::mat3 t1(1), r(1), t2(1);
  t1[2] = glm::vec3(p, 1);
  r[0] = glm::vec3(c, s, 0);
  r[1] = glm::vec3(-s, c, 0);
  t2[2] = glm::vec3(-p, 1);
  return t1 * r * t2;
}

void visit(GameObject& g, const Canvas* canvas, const UiRect& parent, const glm::mat3& parent_rot,
           int depth, std::vector<UiNode>& out) {
  if (!g.active_in_hierarchy()) return;
  UiNode n;
  n.object = &g;
  n.canvas = canvas;
  n.depth = depth;
  n.rect = parent;
  n.rotation = parent_rot;
  // Depth 0 is the canvas itself, which keeps the whole screen whatever its own transform says.
  if (auto* rt = g.get_component<RectTransform>(); rt && depth > 0) {
    n.rect = place_rect(parent, *rt);
    // The pivot is in unrotated units, so this turn must apply first and the parents' after it.
    if (rt->rotation_z != 0)
      n.rotation = parent_rot * about(pivot_point(n.rect, *rt), rt->rotation_z);
  }
  out.push_back(n);
  UiRect r = n.rect;
  glm::mat3 rot = n.rotation;
  for (auto& ch : g.children()) visit(*ch, canvas, r, rot, depth + 1, out);
}

}  // namespace

// The geometric mean of both ratios: 2560x720 against 1280x720 gives sqrt(2 * 1), about 1.41. The
// fallback of 1 keeps later divisions by the scale finite.
float canvas_scale(glm::vec2 screen, glm::vec2 ref) {
  if (ref.x <= 0 || ref.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  return std::sqrt((screen.x / ref.x) * (screen.y / ref.y));
}

UiRect place_rect(const UiRect& p, const RectTransform& rt) {
  glm::vec2 ps = p.size();
  glm::vec2 amin = p.min + rt.anchor_min * ps, amax = p.min + rt.anchor_max * ps;
  // size_delta adds to the anchors' span: in a parent 1280 wide, anchors 0 to 1 with delta -40
  // give 1240, and a centred pivot puts it at 20 to 1260.
  glm::vec2 size = (amax - amin) + rt.size_delta;
  glm::vec2 pivot_pos = amin + (amax - amin) * rt.pivot + rt.anchored_position;
  UiRect r;
  r.min = pivot_pos - size * rt.pivot;
  r.max = r.min + size;
  return r;
}

glm::vec2 pivot_point(const UiRect& r, const RectTransform& rt) {
  return r.min + r.size() * rt.pivot;
}

UiLayout layout_canvases(const Engine& e, glm::vec2 screen) {
  UiLayout l;
  l.screen = screen;
  std::vector<Canvas*> roots;
  for (Canvas* c : e.find_all<Canvas>())
    if (c->enabled() &&
        !(c->owner()->parent() && c->owner()->parent()->get_component_in_parent<Canvas>()))
      roots.push_back(c);
  // Stable, so canvases with equal sort_order keep the order find_all gave.
  std::stable_sort(roots.begin(), roots.end(),
                   [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
  // One scale for the frame: the first canvas's reference resolution (they share one in practice).
  l.scale = canvas_scale(
      screen, roots.empty() ? glm::vec2(1280, 720) : roots.front()->reference_resolution);
  UiRect whole{{0, 0}, screen / l.scale};
  for (Canvas* c : roots) visit(c->game_object(), c, whole, glm::mat3(1), 0, l.nodes);
  return l;
}

bool is_pointer_target(const GameObject& g) {
  if (auto* img = g.get_component<Image>(); img && img->enabled() && img->raycast_target)
    return true;
  return g.get_component<InputField>() != nullptr;
}

// The result points into l.nodes and lasts only as long as they do.
const UiNode* hit_test(const UiLayout& l, glm::vec2 p) {
  // Backwards, since later nodes are drawn over earlier ones.
  for (auto it = l.nodes.rbegin(); it != l.nodes.rend(); ++it) {
    if (!is_pointer_target(*it->object)) continue;
    glm::vec3 local = glm::inverse(it->rotation) * glm::vec3(p, 1);
    if (it->rect.contains(glm::vec2(local))) return &*it;
  }
  return nullptr;
}

}  // namespace prairie
