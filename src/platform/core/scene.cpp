/*
 * Hands ownership of root object trees to a scene and back out, and looks roots up by name.
 */
#include "platform/core/scene.h"

#include <algorithm>

namespace prairie {

Scene::~Scene() = default;

void Scene::set_object_scene(GameObject& g, Scene* s) {
  g.scene_ = s;
  for (auto& c : g.children_) set_object_scene(*c, s);
}

GameObject* Scene::add_root(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  raw->parent_ = nullptr;
  set_object_scene(*raw, this);
  roots_.push_back(std::move(go));
  // Comes last, so the tree already has its scene and its place in roots_ when activation runs.
  if (loaded_) raw->refresh_activation(true);
  return raw;
}

std::unique_ptr<GameObject> Scene::take_root(GameObject* go) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == go; });
  if (it == roots_.end()) return nullptr;
  auto out = std::move(*it);
  // The slot is already emptied by the move, so erasing it destroys no object.
  roots_.erase(it);
  return out;
}

GameObject* Scene::find_root(std::string_view name) const {
  for (auto& r : roots_)
    if (r->name() == name && !r->destroying_) return r.get();
  return nullptr;
}

}  // namespace prairie
