#pragma once
// The physics world, on Bullet. Colliders and rigid bodies register themselves while live;
// the world steps on the engine's fixed steps of scaled time (none while the scale is 0).
//
// Rules the game relies on:
// - Colliders follow their object: a teleport, a reparent or a parent's move is seen at the
//   next step or query (GameObject::transform_version).
// - A pair of colliders is only considered when their layers collide (the collision matrix)
//   and at least one of them has a rigid body (on its object or an ancestor): static scenery
//   never reports against static scenery. Colliders under the same rigid body never pair.
// - Trigger enter / exit: a collider and a trigger volume begin / stop overlapping. Both
//   objects' components hear it, each given the other collider.
// - Collision enter: two solid colliders begin touching and at least one has a dynamic
//   (non-kinematic) body. Both objects' components hear it, with the other collider, its
//   object, a contact point and the normal pointing towards the receiver.
// - Hooks reach the live (enabled, active) components of the collider's own object.
// - A collider that leaves the world (disabled, its object deactivated or destroyed) leaves
//   silently: no exit hooks fire, for it or for what it overlapped. If it comes back while
//   still overlapping, enter fires again.
// - Hooks fire in a fixed order: by the registration order of the colliders involved.
//
// The collision matrix and gravity come from the data asset content/data/physics.json
// (type PhysicsSettings) when it exists; without it every layer collides with every layer.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/engine.h"
#include "platform/core/scene_event.h"
#include "platform/world/collider.h"
#include "platform/world/rigidbody.h"

namespace prairie {

inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Everything but layer 2, "Ignore Raycast".
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

enum class QueryTriggers { kHit, kIgnore };

struct RaycastHit {
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* game_object() const { return collider ? collider->owner() : nullptr; }
};

struct LayerPair {
  std::string a, b;
  static void bind(ClassBuilder<LayerPair>& b);
};

// content/data/physics.json: {"type": "PhysicsSettings", "fields": {"gravity": [0, -9.81, 0],
//   "ignoreCollisions": [{"a": "Player", "b": "UI"}]}}
class PhysicsSettings : public Asset {
 public:
  glm::vec3 gravity{0, -9.81f, 0};
  std::vector<LayerPair> ignore_collisions;
  static void bind(ClassBuilder<PhysicsSettings>& b);
};

// Where the pointer's ray starts and goes.
struct ViewRay {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};
};
// The ray from the main camera through a screen point (pixels, origin bottom-left). Null
// when the scene has no main camera.
std::optional<ViewRay> main_camera_ray(glm::vec2 screen_px);
// Where a world point shows on the screen; null when it is behind the camera or no camera.
std::optional<glm::vec2> main_camera_screen_point(glm::vec3 world);

// A tenth of a second of the broadphase's time or so (bench/physics_bench: BM_Load*); the
// game's own scenes hold fewer than a hundred overlapping pairs.
inline constexpr size_t kDefaultOverlapBudget = 1'000'000;

class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& e);
  ~PhysicsWorld() override;
  void fixed_step(float dt) override;
  void scene_loaded(Scene& s) override;
  void scene_unloading(Scene& s) override;

  // ---- the pile check. Colliders piled on each other cost the broadphase a visit for every
  // overlapping pair, so a scene of 20,000 at one point would take minutes to load and step.
  // After a scene loads, and before a step when objects went in since, the overlapping pairs
  // are counted (no further than the budget): past it an error names the scene's file and
  // where the pile is, and the world leaves every collider out until the next scene loads.
  void set_overlap_budget(size_t pairs) { overlap_budget_ = pairs; }
  size_t overlap_budget() const { return overlap_budget_; }
  // Whether the current scene's colliders were left out for piling past the budget.
  bool refused_pile() const;

  // ---- settings
  bool layers_collide(int a, int b) const;
  void set_layers_collide(int a, int b, bool on);
  glm::vec3 gravity() const { return gravity_; }
  void set_gravity(glm::vec3 g);

  // ---- queries. The first query of a frame brings the world up to date with every move made
  // since the last step (paused or not); later moves in the same frame are seen by the next
  // step, the next frame's queries, or after sync().
  // The nearest hit within max_distance along direction (normalised here), or nothing.
  // A ray that starts inside a collider does not hit that collider.
  std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                    float max_distance = std::numeric_limits<float>::infinity(),
                                    uint32_t layer_mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::kHit);
  // Colliders touching the sphere, nearest first: by the distance from the centre to the
  // collider's surface (0 inside it), ties in registration order.
  std::vector<Collider*> overlap_sphere(glm::vec3 center, float radius,
                                        uint32_t layer_mask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::kHit);
  // The collider under a screen point, seen from the main camera (triggers included).
  std::optional<RaycastHit> pick(glm::vec2 screen_px);

  // ---- counters, for tests and the transcript
  uint64_t step_count() const { return steps_; }
  size_t collider_count() const;

  // ---- used by colliders and bodies
  void add(Collider& c);
  // refresh: rebuild what remains of the object (not while it is being torn down).
  void remove(Collider& c, bool refresh = true);
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb, bool refresh = true);
  void apply_impulse(Rigidbody& rb, glm::vec3 impulse, bool angular);
  bool sleeping(const Rigidbody& rb) const;
  // Pushes moved objects and changed shapes into the world now.
  void sync();

  struct Impl;

 private:
  void pointer_pressed(glm::vec2 pos);
  void sync_for_query();
  void check_pile(const Scene* scene);
  size_t overlap_budget_ = kDefaultOverlapBudget;
  bool restore_ = false;      // the last scene was refused: bring back what survived it
  uint64_t query_frame_ = 0;  // frame + 1 of the last query sync
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  uint32_t matrix_[32];
  glm::vec3 gravity_{0, -9.81f, 0};
  uint64_t steps_ = 0;
};

}  // namespace prairie
