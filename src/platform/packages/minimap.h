#pragma once
// The minimap: items on objects, a highlighter that marks some of them, and a route guide that
// draws a route from a start point to a destination point.
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"

namespace prairie {

// An object's mark on the minimap.
class MinimapItem : public Behaviour {
 public:
  Sprite* icon = nullptr;
  glm::vec4 color{1, 1, 1, 1};
  float size = 1;
  static void bind(ClassBuilder<MinimapItem>& b);
  bool highlighted() const { return highlights_ > 0; }

 private:
  friend class MinimapHighlighter;
  int highlights_ = 0;  // highlighters that hold this item
};

// Marks items: each is held at most once; items that are destroyed drop out.
class MinimapHighlighter : public Behaviour {
 public:
  static void bind(ClassBuilder<MinimapHighlighter>& b);
  void on_destroy() override;
  // False when the item was already held (or is null).
  bool add_item(MinimapItem* item);
  // False when the item was not held.
  bool remove_item(MinimapItem* item);
  void clear();
  bool contains(const MinimapItem* item) const;
  // The live items, in the order they were added.
  std::vector<MinimapItem*> items() const;
  size_t count() const { return items().size(); }
  void AddItem(Handle<MinimapItem> i) { add_item(i.get()); }
  void RemoveItem(Handle<MinimapItem> i) { remove_item(i.get()); }

 private:
  std::vector<Handle<MinimapItem>> items_;
};

// The route drawn on the minimap. Calculate takes a straight route between the two points;
// with autoUpdate the route follows the points as they move, once it was calculated.
class RouteGuide : public Behaviour {
 public:
  Handle<GameObject> start_point;
  Handle<GameObject> destination_point;
  bool auto_update = true;
  glm::vec4 color{1, 0.8f, 0.2f, 1};
  static void bind(ClassBuilder<RouteGuide>& b);
  void late_update() override;

  bool has_start_point() const { return start_point.is_set(); }
  bool has_destination_point() const { return destination_point.is_set(); }
  void set_start_point(GameObject* g);
  void set_destination_point(GameObject* g);
  // Builds the route from the current points; false (and no route) when one is unset.
  bool calculate();
  void show() { shown_ = true; }
  void hide() { shown_ = false; }
  bool shown() const { return shown_; }
  const std::vector<glm::vec3>& route() const { return route_; }
  float route_length() const;
  void Calculate() { calculate(); }
  void Show() { show(); }
  void Hide() { hide(); }
  void CalculateAndShow() {
    calculate();
    show();
  }

 private:
  std::vector<glm::vec3> route_;
  bool shown_ = false;
  bool calculated_ = false;
};

}  // namespace prairie
