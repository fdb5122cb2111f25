#pragma once
// Scene objects and their components: the tree that a scene is made of.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/handle.h"

namespace prairie {

struct TypeInfo;
template <class T>
class ClassBuilder;
class GameObject;
class Scene;
class Collider;
struct Collision;
struct ComponentBucket;
class SceneIndex;

// Anything that has a handle: objects, components, assets.
class Object {
 public:
  Object() : id_(HandleTable::add(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { HandleTable::remove(id_); }
  HandleId handle_id() const { return id_; }
  virtual std::string describe() const { return "object"; }

 private:
  HandleId id_;
};

template <class T>
Handle<T>::Handle(const T* p) : id_(p ? p->handle_id() : HandleId{}) {}

template <class T>
Handle<T>::Handle(HandleId id) {
  if (dynamic_cast<T*>(HandleTable::lookup(id))) id_ = id;
}

// Every way of making a handle has checked that its object is a T, and a slot's generation
// changes when its object goes, so the object found is that same T.
template <class T>
T* Handle<T>::get() const {
  return static_cast<T*>(HandleTable::lookup(id_));
}

template <class T>
template <class U>
Handle<U> Handle<T>::as() const {
  U* u = dynamic_cast<U*>(HandleTable::lookup(id_));
  return u ? Handle<U>(u) : Handle<U>();
}

// Which lifecycle hooks a component type overrides, so the frame loop visits only those.
enum HookFlags : uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookStart = 1u << 2,
  kHookAnimatorMove = 1u << 3,  // takes over root motion
};

class Component : public Object {
 public:
  ~Component() override;
  GameObject& game_object() const { return *owner_; }
  GameObject* owner() const { return owner_; }
  const TypeInfo* type() const { return type_; }
  std::string_view type_name() const;
  std::string describe() const override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled, on an object active in the hierarchy, and created.
  bool is_active_and_enabled() const { return live_; }
  bool started() const { return started_; }
  uint32_t hook_flags() const { return hooks_; }

  // Lifecycle hooks, in the order the runtime calls them.
  virtual void awake() {}        // once, when the object is first active in the hierarchy
  virtual void on_enable() {}    // after awake and at every later activation
  virtual void start() {}        // once, before the first update
  virtual void update() {}       // every frame
  virtual void late_update() {}  // every frame, after animation
  virtual void on_disable() {}
  virtual void on_destroy() {}
  // Physics and input hooks; the world services fill in the arguments.
  virtual void on_trigger_enter(Collider&) {}
  virtual void on_trigger_exit(Collider&) {}
  virtual void on_collision_enter(const Collision&) {}
  virtual void on_pointer_down() {}     // a pointer went down on this object's collider
  virtual void on_ui_pointer_down() {}  // a pointer went down on this object's control
  virtual void on_ui_pointer_up() {}
  virtual void on_animator_move() {}  // root motion: a behaviour that takes over the motion

 private:
  friend class GameObject;
  friend class Engine;
  template <class T>
  friend T* add_component_to(GameObject&, const TypeInfo*);
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint32_t hooks_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // on_enable has run and on_disable has not
  bool started_ = false;
  bool destroying_ = false;
  int32_t update_slot_ = -1;
  int32_t late_slot_ = -1;
  uint32_t sequences_ = 0;  // running sequences owned, so most stops cost nothing
  friend class SceneIndex;
  ComponentBucket* bucket_ = nullptr;  // the index of its type, once attached
  uint32_t bucket_slot_ = 0;
  mutable uint32_t slot_in_owner_ = 0;  // a hint: where it was in its object's list
};

class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  static void bind(ClassBuilder<GameObject>& b);
  ~GameObject() override;
  std::string describe() const override;

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t);
  bool compare_tag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void set_layer(int l) { layer_ = l; }
  Scene* scene() const { return scene_; }
  std::string path() const;  // "/Root/Child"

  // Activation. Switching on runs created/enabled hooks below; off runs disabled hooks.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool on);
  void SetActive(bool on) { set_active(on); }

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  GameObject* find_child(std::string_view name) const;     // direct child
  GameObject* find(std::string_view relative_path) const;  // "A/B/C" below this object
  // Reparents, keeping the world transform unless keep_world is false. Null moves to the root.
  void set_parent(GameObject* parent, bool keep_world = true);
  // Adopts an object that belongs nowhere yet (freshly built), keeping its local transform.
  GameObject* add_child(std::unique_ptr<GameObject> child);
  GameObject* root();

  // Transform: local values, and world values computed through the parents.
  glm::vec3 local_position() const { return local_pos_; }
  glm::quat local_rotation() const { return local_rot_; }
  glm::vec3 local_scale() const { return local_scale_; }
  void set_local_position(glm::vec3 p) {
    local_pos_ = p;
    touch();
  }
  void set_local_rotation(glm::quat q) {
    local_rot_ = glm::normalize(q);
    touch();
  }
  void set_local_scale(glm::vec3 s) {
    local_scale_ = s;
    touch();
  }
  glm::vec3 local_euler_angles() const;  // degrees
  void set_local_euler_angles(glm::vec3 deg);
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossy_scale() const;
  void set_position(glm::vec3 p);
  void set_rotation(glm::quat q);
  glm::vec3 euler_angles() const;  // degrees
  void set_euler_angles(glm::vec3 deg);
  glm::mat4 local_to_world() const;
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  void translate(glm::vec3 world_offset) { set_position(position() + world_offset); }
  void rotate(glm::vec3 local_euler_deg);
  void look_at(glm::vec3 world_target, glm::vec3 world_up = {0, 1, 0});
  glm::vec3 transform_point(glm::vec3 local) const;
  glm::vec3 inverse_transform_point(glm::vec3 world) const;
  // Counts every transform change below this object, so world services can notice moves.
  uint64_t transform_version() const { return transform_version_; }

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get_component() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;
  template <class T>
  void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const;
  template <class T>
  T* get_component_in_parent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (auto* t = g->get_component<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* add_component();
  Component* add_component(const TypeInfo& type);
  Component* get_component(const TypeInfo& type) const;

 private:
  friend class Engine;
  friend class Scene;
  friend class Component;
  void touch();
  void refresh_activation(bool parent_active);

 public:
  // Internal: takes a new component and runs its hooks when this object is live.
  void attach_component(std::unique_ptr<Component> c);

 private:
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // becomes true once the object is placed in a loaded scene
  bool destroying_ = false;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 local_pos_{0};
  glm::quat local_rot_{1, 0, 0, 0};
  glm::vec3 local_scale_{1};
  uint64_t transform_version_ = 0;
  // local_to_world() as of world_version_: touch() bumps the version of the object and of
  // everything below it, so a move of any parent makes the copy stale. Filled on the main
  // thread; threads that read transforms (the navigation bake) must find it fresh.
  mutable glm::mat4 world_{1};
  mutable uint64_t world_version_ = ~uint64_t{0};
  friend class SceneIndex;
  uint32_t tag_slot_ = 0;
  mutable uint32_t sibling_slot_ = 0;  // a hint: where it was among its siblings
};

// Switches a referenced object on or off; an unset reference skips the step.
inline void set_active(const Handle<GameObject>& h, bool on) {
  if (GameObject* g = h.get()) g->set_active(on);
}

// Rotation from Euler angles in degrees: about z, then x, then y (yaw last), +z forward, +y up.
glm::quat quat_from_euler_deg(glm::vec3 deg);
glm::vec3 euler_deg_from_quat(glm::quat q);  // each angle in [0, 360)

// Internal: attaches a new component of type T, running its hooks if the object is live.
template <class T>
T* add_component_to(GameObject& go, const TypeInfo* type);
const TypeInfo* type_info_of_cpp(const std::type_info& t);  // null when unregistered

template <class T>
uint32_t hook_flags_of() {
  uint32_t f = 0;
  if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) f |= kHookUpdate;
  if (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) f |= kHookLateUpdate;
  if (!std::is_same_v<decltype(&T::start), void (Component::*)()>) f |= kHookStart;
  if (!std::is_same_v<decltype(&T::on_animator_move), void (Component::*)()>)
    f |= kHookAnimatorMove;
  return f;
}

template <class T>
T* add_component_to(GameObject& go, const TypeInfo* type) {
  auto c = std::make_unique<T>();
  T* raw = c.get();
  raw->type_ = type ? type : type_info_of_cpp(typeid(T));
  raw->hooks_ = hook_flags_of<T>();
  go.attach_component(std::move(c));
  return raw;
}

template <class T>
T* GameObject::add_component() {
  return add_component_to<T>(*this, nullptr);
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (auto* t = get_component<T>()) return t;
  for (auto& ch : children_)
    if (auto* t = ch->get_component_in_children<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::get_components_in_children(std::vector<T*>& out, bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
  for (auto& ch : children_) ch->get_components_in_children<T>(out, include_inactive);
}

}  // namespace prairie
