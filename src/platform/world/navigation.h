#pragma once
// Navigation on Recast/Detour. When a scene loads, the solid colliders under each NavSurface
// are baked into a tiled navigation mesh: walkable surfaces where the slope allows, obstacles
// where the surface says so (terrains, boxes and meshes exactly; spheres and capsules as their
// boxes). Every live Terrain is walkable ground without a NavSurface of its own. A scene
// without a walkable surface has no mesh: sampling finds nothing and agents report failure.
//
// A bake is keyed by a hash of everything it reads (geometry, walkable flags, settings) and
// kept in the cache directory, $XDG_CACHE_HOME/prairie (else ~/.cache/prairie), never with
// saved progress; a scene whose inputs were baked before loads that mesh instead. A cold bake
// builds its tiles on worker threads and reports its progress (0 to 1) as it goes.
//
// Agents move in the animation step of each frame on scaled time, so a paused game holds
// them, and write their position (and heading) back to their object.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

class Terrain;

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

// What a bake reads: triangles in world space, walkable or obstacle, and terrains, whose
// cells are cut per tile rather than copied whole.
struct NavInput {
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;
  std::vector<bool> walkable;  // one a triangle
  struct Ground {
    const Terrain* terrain = nullptr;
    bool walkable = true;
  };
  std::vector<Ground> terrains;
  // A hash of the inputs and the settings: equal for a bake that would come out the same.
  uint64_t key(const NavBuildSettings& s) const;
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
  // The same from a full input; progress hears the share of tiles done (0 to 1).
  bool build(const NavInput& in, const NavBuildSettings& s = {},
             const std::function<void(float)>& progress = {}, int threads = 0);
  bool empty() const { return polygons_ == 0; }
  int polygon_count() const { return polygons_; }
  int tile_count() const;

  // The baked mesh as a file, tagged with the key of its inputs; written atomically.
  bool save(const std::string& path, uint64_t key) const;
  // Reads a file save() wrote for this key; false (and no mesh) with a reason otherwise: also
  // for anything but a regular file, a file past the cache's size cap, and a tile whose
  // counts or indices are not those of a bake.
  bool load(const std::string& path, uint64_t key, std::string* why = nullptr);
  // The same from the file's bytes.
  bool load_bytes(std::string_view bytes, uint64_t key, std::string* why = nullptr);

  // The nearest point of the mesh within max_distance of p. Across the ground the search box
  // ends where the mesh does (Detour walks every tile position the box covers).
  std::optional<glm::vec3> nearest_point(glm::vec3 p, float max_distance) const;
  std::optional<NavPath> find_path(glm::vec3 from, glm::vec3 to) const;

  // The current scene's mesh: the nearest navigable point within max_distance, or nothing
  // (also when the scene has no mesh).
  static std::optional<glm::vec3> sample_position(glm::vec3 p, float max_distance);

  dtNavMesh* detour() const { return mesh_; }
  dtNavMeshQuery* query() const { return query_; }
  const dtQueryFilter& filter() const { return *filter_; }

 private:
  void clear();
  bool start(const float* bmin, int tiles_x, int tiles_z, float tile_width);
  bool finish();
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int polygons_ = 0;
  glm::vec3 lo_{0}, hi_{0};  // the box around every tile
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

  // Bakes the mesh from the live NavSurfaces now, or loads it from the cache when these
  // inputs were baked before (scenes do it when they load).
  bool rebuild(const NavBuildSettings& s = {});
  const NavMesh* mesh() const { return mesh_ && !mesh_->empty() ? mesh_.get() : nullptr; }

  // How far the current bake is, 0 to 1 (1 when idle). The listener hears it as each tile is
  // done, on the thread that called rebuild(), so a loading screen can draw from it (at the
  // pace it chooses: a large bake has a thousand tiles).
  float progress() const { return progress_; }
  void set_progress_listener(std::function<void(float)> fn) { listener_ = std::move(fn); }
  // Whether the last rebuild read the cache rather than baking.
  bool loaded_from_cache() const { return from_cache_; }
  // Where baked meshes are kept; empty turns the cache off. Defaults to cache_directory().
  void set_cache_dir(std::string dir) { cache_dir_ = std::move(dir); }
  const std::string& cache_dir() const { return cache_dir_; }
  // How much the cache keeps, the most recently used first (the newest bake always stays).
  void set_cache_limits(size_t files, uintmax_t bytes) {
    cache_files_ = files;
    cache_bytes_ = bytes;
  }
  static std::string cache_directory();
  // The inputs rebuild() would bake now.
  NavInput gather() const;

  void add(NavAgent& a);
  void remove(NavAgent& a);

 private:
  void report(float p);
  Engine& engine_;
  std::unique_ptr<NavMesh> mesh_;
  std::vector<NavAgent*> agents_;
  std::string cache_dir_ = cache_directory();
  size_t cache_files_ = 256;
  uintmax_t cache_bytes_ = uintmax_t{256} << 20;
  std::function<void(float)> listener_;
  float progress_ = 1;
  bool from_cache_ = false;
};

}  // namespace prairie
