/*
 * Tracks which minimap items are highlighted and keeps a two-point route between objects. A
 * highlighter holds its items through handles and moves a counter on each item in step with its
 * list, so an item held by two highlighters stays highlighted until both let go. A route guide has
 * no route until calculate() is first called; after that, late_update() rebuilds it from the
 * objects' positions while auto_update is on.
 */
#include "platform/packages/minimap.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "platform/base/transcript.h"

namespace prairie {

void MinimapItem::bind(ClassBuilder<MinimapItem>& b) {
  b.field("icon", &MinimapItem::icon)
      .field("color", &MinimapItem::color)
      .field("size", &MinimapItem::size);
}
PRAIRIE_TYPE(MinimapItem)

void MinimapHighlighter::bind(ClassBuilder<MinimapHighlighter>& b) {
  b.op("AddItem", &MinimapHighlighter::AddItem)
      .op("RemoveItem", &MinimapHighlighter::RemoveItem)
      .op("Clear", &MinimapHighlighter::clear);
}
PRAIRIE_TYPE(MinimapHighlighter)

void MinimapHighlighter::on_destroy() {
  // Items can outlive the highlighter; without this they would keep its count and stay
  // highlighted.
  clear();
}

bool MinimapHighlighter::contains(const MinimapItem* item) const {
  if (!item) return false;
  Handle<MinimapItem> h(item);
  return std::find(items_.begin(), items_.end(), h) != items_.end();
}

bool MinimapHighlighter::add_item(MinimapItem* item) {
  if (!item || contains(item)) return false;
  // Handles of destroyed items stay in the list until an add or clear() drops them; items() and
  // count() skip them meanwhile.
  std::erase_if(items_, [](const Handle<MinimapItem>& h) { return !h.get(); });
  items_.emplace_back(item);
  // Matched by one decrement in remove_item() or clear(); the contains() check above keeps a
  // repeated add from counting twice.
  ++item->highlights_;
  if (item->owner()) transcript_note("minimap", "highlight " + item->owner()->path());
  return true;
}

bool MinimapHighlighter::remove_item(MinimapItem* item) {
  if (!contains(item)) return false;
  Handle<MinimapItem> h(item);
  std::erase(items_, h);
  --item->highlights_;
  if (item->owner()) transcript_note("minimap", "unhighlight " + item->owner()->path());
  return true;
}

void MinimapHighlighter::clear() {
  for (auto& h : items_)
    if (MinimapItem* i = h.get()) --i->highlights_;
  items_.clear();
}

std::vector<MinimapItem*> MinimapHighlighter::items() const {
  std::vector<MinimapItem*> out;
  for (auto& h : items_)
    if (MinimapItem* i = h.get()) out.push_back(i);
  return out;
}

void RouteGuide::bind(ClassBuilder<RouteGuide>& b) {
  b.field("startPoint", &RouteGuide::start_point)
      .field("destinationPoint", &RouteGuide::destination_point)
      .field("autoUpdate", &RouteGuide::auto_update)
      .field("color", &RouteGuide::color)
      .op("Calculate", &RouteGuide::Calculate)
      .op("Show", &RouteGuide::Show)
      .op("Hide", &RouteGuide::Hide)
      .op("CalculateAndShow", &RouteGuide::CalculateAndShow);
}
PRAIRIE_TYPE(RouteGuide)

void RouteGuide::set_start_point(GameObject* g) {
  start_point = Handle<GameObject>(g);
  if (calculated_ && auto_update) calculate();
}

void RouteGuide::set_destination_point(GameObject* g) {
  destination_point = Handle<GameObject>(g);
  if (g) transcript_note("minimap", "route to " + g->path());
  if (calculated_ && auto_update) calculate();
}

bool RouteGuide::calculate() {
  route_.clear();
  GameObject* a = start_point.get();
  GameObject* b = destination_point.get();
  // Set before the points are checked, so a call with a point missing still lets late_update()
  // build the route once both exist.
  calculated_ = true;
  if (!a || !b) return false;
  route_ = {a->position(), b->position()};
  return true;
}

// Sums the segments: (0,0,0) to (3,0,4) gives 5, and an empty route gives 0.
float RouteGuide::route_length() const {
  float n = 0;
  for (size_t i = 1; i < route_.size(); ++i) n += glm::distance(route_[i - 1], route_[i]);
  return n;
}

void RouteGuide::late_update() {
  if (!calculated_ || !auto_update) return;
  GameObject* a = start_point.get();
  GameObject* b = destination_point.get();
  if (!a || !b) {
    // calculated_ stays true, so the route comes back when the missing point is set again.
    route_.clear();
    return;
  }
  route_ = {a->position(), b->position()};
}

}  // namespace prairie
