#pragma once
// Navigation on Recast/Detour. When a scene loads, the solid colliders under each NavSurface
// are baked into a navigation mesh: walkable surfaces where the slope allows, obstacles where
// the surface says so (boxes, meshes exactly; spheres and capsules as their boxes). A scene
// without a walkable surface has no mesh: sampling finds nothing and agents report failure.
//
// Agents move in the animation step of each frame on scaled time, so a paused game holds
// them, and write their position (and heading) back to their object.
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;
class dtPathCorridor;

namespace prairie {

// Marks geometry for the navigation mesh: the solid colliders on this object and, with
// includeChildren, below it. walkable false makes them obstacles that agents go around.
class NavSurface : public Component {
 public:
  bool walkable = true;
  bool include_children = true;
  static void bind(ClassBuilder<NavSurface>& b);
};

struct NavBuildSettings {
  float cell_size = 0.25f;
  float cell_height = 0.2f;
  float agent_height = 2.0f;
  float agent_radius = 0.5f;
  float max_climb = 0.45f;
  float max_slope_deg = 45.0f;
  int tile_cells = 128;
};

struct NavPath {
  std::vector<glm::vec3> corners;  // start, turns, end
  bool complete = false;           // false: it ends at the nearest reachable point
  float length() const;
};

class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Triangles in world space; areas[i] is true where triangle i may be walked on (slope
  // permitting), false for an obstacle. Returns false when no walkable polygon came out.
  bool build(const std::vector<glm::vec3>& vertices, const std::vector<int>& triangles,
             const std::vector<bool>& walkable, const NavBuildSettings& s = {});
  bool empty() const { return polygons_ == 0; }
  int polygon_count() const { return polygons_; }

  // The nearest point of the mesh within max_distance of p.
  std::optional<glm::vec3> nearest_point(glm::vec3 p, float max_distance) const;
  std::optional<NavPath> find_path(glm::vec3 from, glm::vec3 to) const;

  // The current scene's mesh: the nearest navigable point within max_distance, or nothing
  // (also when the scene has no mesh).
  static std::optional<glm::vec3> sample_position(glm::vec3 p, float max_distance);

  dtNavMesh* detour() const { return mesh_; }
  dtNavMeshQuery* query() const { return query_; }
  const dtQueryFilter& filter() const { return *filter_; }

 private:
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int polygons_ = 0;
};

class NavAgent : public Component {
 public:
  float speed = 3.5f;
  float angular_speed = 120;  // degrees per second
  float acceleration = 8;
  float stopping_distance = 0;
  bool is_stopped = false;
  bool update_rotation = true;
  glm::vec3 destination{0};      // written in code or content: the agent replans next frame
  float remaining_distance = 0;  // along the path; 0 without one
  static void bind(ClassBuilder<NavAgent>& b);
  NavAgent();
  ~NavAgent() override;

  void on_enable() override;
  void on_disable() override;

  // Plans a path; false (and no path) when there is no mesh or no way from here.
  bool set_destination(glm::vec3 target);
  void reset_path();
  // Places the agent on the mesh at once; false when p is not near the mesh.
  bool warp(glm::vec3 p);
  bool has_path() const { return has_path_; }
  bool is_on_navmesh() const { return on_mesh_; }
  glm::vec3 velocity() const { return velocity_; }
  bool path_complete() const { return complete_; }

 private:
  friend class NavigationSystem;
  void step(float dt);
  bool place(glm::vec3 p);
  void forget();
  std::vector<glm::vec3> corner_line() const;  // position, then the path's corners
  std::unique_ptr<dtPathCorridor> corridor_;
  const NavMesh* mesh_ = nullptr;
  glm::vec3 requested_{0};
  glm::vec3 velocity_{0};
  float current_speed_ = 0;
  uint64_t version_ = ~0ull;
  bool has_path_ = false, on_mesh_ = false, complete_ = false, registered_ = false;
};

class NavigationSystem : public EngineSystem {
 public:
  explicit NavigationSystem(Engine& e) : engine_(e) {}
  ~NavigationSystem() override;
  void scene_loaded(Scene&) override { rebuild(); }
  void scene_unloading(Scene&) override;
  void animation_step(float dt) override;

  // Bakes the mesh from the live NavSurfaces now (scenes do it when they load).
  bool rebuild(const NavBuildSettings& s = {});
  const NavMesh* mesh() const { return mesh_ && !mesh_->empty() ? mesh_.get() : nullptr; }

  void add(NavAgent& a);
  void remove(NavAgent& a);

 private:
  Engine& engine_;
  std::unique_ptr<NavMesh> mesh_;
  std::vector<NavAgent*> agents_;
};

}  // namespace prairie
