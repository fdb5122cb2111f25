/*
 * Keeps the object tree: each object owns its components and children, and from its local pose
 * works out its world pose. An object is live when its own switch and all those above it are on
 * and, at the root, its scene is loaded. Switching, moving or adding objects ends in
 * refresh_activation, which runs awake, on_enable and on_disable down the tree and tells the
 * engine which components are live. Hooks may change the tree while it is being walked, so flags
 * are set before a hook runs and read again after it.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/core/scene.h"
#include "platform/core/scene_index.h"

namespace prairie {

// ---- rotations ------------------------------------------------------------------------------

glm::quat quat_from_euler_deg(glm::vec3 d) {
  glm::vec3 r = glm::radians(d);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Applied to a vector, the rightmost factor acts first: roll about z, then pitch about x, then
  // yaw about y. euler_deg_from_quat relies on this order.
  return glm::normalize(qy * qx * qz);
}

// Pitch comes from asin, so it lies within 90 degrees of level, and a steeper one returns as an
// equal rotation: (120, 0, 0) reads back as about (60, 180, 180).
glm::vec3 euler_deg_from_quat(glm::quat q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; the rotation is Ry * Rx * Rz.
  float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Both atan2 calls below have cos(pitch) as a common factor. Past about 89.2 degrees it is too
  // near zero to separate yaw from roll.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // looking straight up or down: fold the roll into the yaw
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  // Brings angles into 0 up to 360, so -30 becomes 330. Values within 0.0005 of a full turn become
  // 0, which hides rounding noise around zero.
  auto wrap = [](float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 359.9995f) w = 0;
    return w;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

// ---- components -----------------------------------------------------------------------------

Component::~Component() {
  SceneIndex::remove(*this);
}

std::string_view Component::type_name() const {
  return type_ ? std::string_view(type_->name) : "Component";
}

std::string Component::describe() const {
  return std::string(type_name()) + (owner_ ? " on " + owner_->path() : std::string());
}

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive object only the flag changes; refresh_activation reads it when the object
  // becomes active.
  if (!owner_ || !owner_->active_in_hierarchy_ || destroying_) return;
  Engine& e = Engine::current();
  if (on) {
    // Reached when the awake of an earlier component on the same object enables this one before
    // the activation loop has got to it.
    if (!awoken_) {
      awoken_ = true;
      call_hook(this, "awake", [this] { awake(); });
    }
    // awake may have disabled this component, switched the object off or already made the
    // component live, so all three are checked again.
    if (enabled_ && owner_->active_in_hierarchy_ && !live_) {
      live_ = true;
      e.component_went_live(*this);
      call_hook(this, "on_enable", [this] { on_enable(); });
    }
  } else if (live_) {
    live_ = false;
    e.component_went_dead(*this);
    call_hook(this, "on_disable", [this] { on_disable(); });
  }
}

// ---- objects --------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

void GameObject::bind(ClassBuilder<GameObject>& b) {
  b.op("SetActive", &GameObject::SetActive);
}
PRAIRIE_TYPE(GameObject)

GameObject::~GameObject() {
  // Children and components go first, while this object still answers for them.
  children_.clear();
  components_.clear();
  SceneIndex::remove_tagged(*this);
}

void GameObject::set_tag(std::string t) {
  if (t == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(t);
  SceneIndex::tag_changed(*this, old);
}

std::string GameObject::describe() const {
  return "object " + path();
}

std::string GameObject::path() const {
  std::string p;
  for (const GameObject* g = this; g; g = g->parent_) p = "/" + g->name_ + p;
  return p;
}

void GameObject::set_active(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  if (destroying_) return;
  // A root has no parent to ask, so its loaded scene stands in for an active one.
  bool parent_live = parent_ ? parent_->active_in_hierarchy_ : (scene_ && scene_->loaded());
  refresh_activation(parent_live);
}

void GameObject::refresh_activation(bool parent_active) {
  bool now = parent_active && active_self_ && !destroying_;
  // If the effective state stays the same, nothing below can change either, so the whole subtree
  // is skipped.
  if (now == active_in_hierarchy_) return;
  // Set before any hook runs, so that a hook calling set_active(false) starts a nested pass that
  // switches off what is already live. The outer pass then sees the flag and stops.
  active_in_hierarchy_ = now;
  Engine& e = Engine::current();
  if (now) {
    // Index loops: hooks may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroying_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        call_hook(c, "awake", [c] { c->awake(); });
      }
      if (!active_in_hierarchy_) return;  // the hook switched this object off again
      if (c->enabled_ && !c->live_) {
        c->live_ = true;
        e.component_went_live(*c);
        call_hook(c, "on_enable", [c] { c->on_enable(); });
      }
      if (!active_in_hierarchy_) return;
    }
    for (size_t i = 0; i < children_.size(); ++i)
      children_[i]->refresh_activation(active_in_hierarchy_);
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      // Done even for components that are not live, since a disabled one may still own sequences.
      e.stop_sequences_of(*c);
      if (c->live_) {
        c->live_ = false;
        e.component_went_dead(*c);
        call_hook(c, "on_disable", [c] { c->on_disable(); });
      }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refresh_activation(false);
  }
}

GameObject* GameObject::find_child(std::string_view n) const {
  for (auto& c : children_)
    if (c->name_ == n && !c->destroying_) return c.get();
  return nullptr;
}

// Empty parts are skipped, so "/A//B/" finds the same object as "A/B", and an empty path gives
// this object. A missing part gives nullptr.
GameObject* GameObject::find(std::string_view rel) const {
  const GameObject* g = this;
  while (!rel.empty() && g) {
    auto slash = rel.find('/');
    std::string_view part = rel.substr(0, slash);
    if (!part.empty()) g = g->find_child(part);
    if (slash == std::string_view::npos) break;
    rel.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(g);
}

GameObject* GameObject::root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g;
}

static void set_scene_recursive(GameObject& g, Scene* s);

void GameObject::set_parent(GameObject* parent, bool keep_world) {
  if (parent == parent_ || parent == this) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose is read while the old parent is still linked, because these getters go through
  // parent_.
  glm::vec3 wp = position();
  glm::quat wr = rotation();
  glm::vec3 ws = lossy_scale();
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == this; });
    self = std::move(*it);
    sib.erase(it);
  } else if (scene_) {
    self = scene_->take_root(this);
  }
  if (!self) return;  // not placed anywhere yet: the loader owns it
  // With no new parent, the object becomes a root of the scene it is already in.
  Scene* target_scene = parent ? parent->scene_ : scene_;
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
    set_scene_recursive(*this, parent->scene_);
  } else if (target_scene) {
    target_scene->roots_.push_back(std::move(self));
  }
  if (keep_world) {
    set_position(wp);
    set_rotation(wr);
    glm::vec3 ps = parent ? parent->lossy_scale() : glm::vec3(1);
    // World scale 3 under a parent of scale 2 gives local scale 1.5. The lower bound prevents a
    // division by zero.
    set_local_scale(ws / glm::max(ps, glm::vec3(1e-6f)));
  } else {
    touch();
  }
  // Comes last, as hooks may run here and must find the object in its new place.
  bool parent_live = parent ? parent->active_in_hierarchy_ : (scene_ && scene_->loaded());
  refresh_activation(parent_live);
}

static void set_scene_recursive(GameObject& g, Scene* s) {
  Scene::set_object_scene(g, s);
}

GameObject* GameObject::add_child(std::unique_ptr<GameObject> child) {
  GameObject* raw = child.get();
  raw->parent_ = this;
  children_.push_back(std::move(child));
  Scene::set_object_scene(*raw, scene_);
  raw->touch();
  raw->refresh_activation(active_in_hierarchy_);
  return raw;
}

// Marks the whole subtree, because local_to_world compares only an object's own version and would
// otherwise miss a change made to an ancestor.
void GameObject::touch() {
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* x = stack.back();
    stack.pop_back();
    ++x->transform_version_;
    for (auto& c : x->children_) stack.push_back(c.get());
  }
}

glm::vec3 GameObject::local_euler_angles() const {
  return euler_deg_from_quat(local_rot_);
}
void GameObject::set_local_euler_angles(glm::vec3 deg) {
  set_local_rotation(quat_from_euler_deg(deg));
}

glm::mat4 GameObject::local_to_world() const {
  // The cached matrix holds while the versions match, so any change of local pose or parent has to
  // raise transform_version_.
  if (world_version_ == transform_version_) return world_;
  glm::mat4 m = glm::translate(glm::mat4(1), local_pos_) * glm::mat4_cast(local_rot_) *
                glm::scale(glm::mat4(1), local_scale_);
  world_ = parent_ ? parent_->local_to_world() * m : m;
  world_version_ = transform_version_;
  return world_;
}

glm::vec3 GameObject::position() const {
  return parent_ ? glm::vec3(parent_->local_to_world() * glm::vec4(local_pos_, 1)) : local_pos_;
}

glm::quat GameObject::rotation() const {
  return parent_ ? parent_->rotation() * local_rot_ : local_rot_;
}

glm::vec3 GameObject::lossy_scale() const {
  // Multiplies axis by axis and ignores rotation, so under a turned, unevenly scaled parent it is
  // only an approximation.
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void GameObject::set_position(glm::vec3 p) {
  if (parent_) p = glm::vec3(glm::inverse(parent_->local_to_world()) * glm::vec4(p, 1));
  set_local_position(p);
}

void GameObject::set_rotation(glm::quat q) {
  // World rotation is parent * local, so the parent's inverse goes on the left.
  set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 GameObject::euler_angles() const {
  return euler_deg_from_quat(rotation());
}
void GameObject::set_euler_angles(glm::vec3 deg) {
  set_rotation(quat_from_euler_deg(deg));
}

void GameObject::rotate(glm::vec3 local_euler_deg) {
  // Multiplying on the right turns the object about its own axes, not its parent's.
  set_local_rotation(local_rot_ * quat_from_euler_deg(local_euler_deg));
}

void GameObject::look_at(glm::vec3 target, glm::vec3 world_up) {
  glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  // A direction parallel to the up vector leaves no sideways axis to build from. Looking straight
  // up with up (0, 1, 0) therefore uses z instead.
  if (std::fabs(glm::dot(dir, glm::normalize(world_up))) > 0.9999f) world_up = glm::vec3(0, 0, 1);
  // quatLookAt looks down -z; our forward is +z.
  set_rotation(glm::quatLookAtLH(dir, world_up));
}

glm::vec3 GameObject::transform_point(glm::vec3 local) const {
  return glm::vec3(local_to_world() * glm::vec4(local, 1));
}
glm::vec3 GameObject::inverse_transform_point(glm::vec3 world) const {
  return glm::vec3(glm::inverse(local_to_world()) * glm::vec4(world, 1));
}

void GameObject::attach_component(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  SceneIndex::add(*raw);
  // On an inactive object the component is already owned and indexed, but awake waits for
  // refresh_activation.
  if (!active_in_hierarchy_) return;
  Engine& e = Engine::current();
  raw->awoken_ = true;
  call_hook(raw, "awake", [raw] { raw->awake(); });
  if (raw->enabled_ && active_in_hierarchy_ && !raw->live_ && !raw->destroying_) {
    raw->live_ = true;
    e.component_went_live(*raw);
    call_hook(raw, "on_enable", [raw] { raw->on_enable(); });
  }
}

Component* GameObject::add_component(const TypeInfo& type) {
  if (!type.add_to) return nullptr;
  return type.add_to(*this);
}

Component* GameObject::get_component(const TypeInfo& type) const {
  // The first match in order of attachment wins; components being destroyed are passed over.
  for (auto& c : components_)
    if (!c->destroying_ && c->type() && c->type()->is_a(type)) return c.get();
  return nullptr;
}

}  // namespace prairie
