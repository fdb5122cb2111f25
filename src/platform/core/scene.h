#pragma once
// A loaded scene: its root objects and where it came from in the build list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace prairie {

class SceneSource;

class Scene {
 public:
  Scene(std::string name, int build_index) : name_(std::move(name)), build_index_(build_index) {}
  ~Scene();
  const std::string& name() const { return name_; }
  int build_index() const { return build_index_; }
  // Whether objects placed here are live (an unloaded scene being built is not).
  bool loaded() const { return loaded_; }

  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* add_root(std::unique_ptr<GameObject> go);   // activates it when the scene is loaded
  std::unique_ptr<GameObject> take_root(GameObject* go);  // detaches without hooks
  GameObject* find_root(std::string_view name) const;
  // Marks a subtree as belonging to a scene.
  static void set_object_scene(GameObject& g, Scene* s);
  // The file the scene was loaded from, with where its objects are written; null for a scene
  // built in code.
  SceneSource* source() const { return source_.get(); }
  void set_source(std::shared_ptr<SceneSource> s) { source_ = std::move(s); }

 private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  int build_index_ = -1;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::shared_ptr<SceneSource> source_;
};

}  // namespace prairie
