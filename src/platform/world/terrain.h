#pragma once
// The ground of an open world: a grid of heights centred on its object (the object's position
// moves it; its rotation and scale are not used), generated from seeded noise or read from a
// 16-bit grey PNG, then shaped by content: flat pads for towns, carved roads and river beds,
// raised mesas. The terrain is its own collider (a height field, tag and layer "Terrain"), the
// navigation bake reads its cells, and the window draws the mesh build_mesh() makes.
//
// Every cell is split into two triangles along the diagonal from its (+x, -z) corner to its
// (-x, +z) corner, as the physics height field splits it, so height(), normal(), the collider,
// the navigation source and the drawn mesh all describe the same surface.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/world/collider.h"

namespace prairie {

// What the ground is at a point, for colour, footsteps and riding.
enum class Surface : uint8_t { kGrass, kDryGrass, kDirtRoad, kRock, kSand, kWater };
const char* surface_name(Surface s);

// Which shape a content-placed terrain shape is; read from its name in content.
struct TerrainShapeKind {
  enum Kind { kPad, kRoad, kRiver, kMesa } value = kPad;
  static void load_field(TerrainShapeKind& k, const json& j, LoadContext& ctx,
                         const std::string& path);
};

// One content-placed shape. Points are (x, z) relative to the terrain's centre.
//   pad:   flattened to the ground height at its first point, plus `height`; a circle of
//          `radius` around one point, or the polygon of three or more points.
//   mesa:  raised by `height` over the same footprint as a pad, its sides `falloff` wide.
//   road:  a polyline `width` wide, carved `depth` below the ground along its centre line;
//          painted dirt.
//   river: like a road, its bed water in the middle and sand at the banks.
// Shapes apply in the order listed; each blends into the ground over `falloff` metres.
struct TerrainShape {
  TerrainShapeKind kind;
  std::vector<glm::vec2> points;
  float radius = 10;
  float width = 6;
  float depth = 0.3f;
  float height = 0;
  float falloff = 6;
  static void bind(ClassBuilder<TerrainShape>& b);
};

// What the renderer draws: one vertex per grid sample taken (every `step` samples).
struct TerrainMesh {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec4> colors;
  std::vector<uint32_t> indices;  // three a triangle, counter-clockwise seen from above
};

class Terrain : public Collider {
 public:
  glm::vec2 size{256, 256};  // metres along x and z
  float cell_size = 1;       // metres between samples (a height map sets it from its pixels)
  float height_scale = 20;   // metres from the lowest to the highest noise or map value
  int seed = 1;
  float feature_size = 200;  // metres across the largest hills
  int octaves = 4;
  std::string height_map;  // content path of a 16-bit grey PNG; replaces the noise
  float water_level = -1;  // heights below it are water (metres above the object)
  float rock_slope = 35;   // degrees; steeper ground is rock
  std::vector<TerrainShape> shapes;
  static void bind(ClassBuilder<Terrain>& b);
  ~Terrain() override;

  void awake() override;
  Shape shape() const override { return Shape::kHeightField; }

  // Builds the heights again from the fields (awake does it once); the collider follows.
  void rebuild();

  // ---- queries, in world space; outside the grid the edge continues flat
  float height(float x, float z) const;
  glm::vec3 normal(float x, float z) const;  // of the triangle under the point
  // Blended between the grid's vertex normals: no step at cell edges, for leaning a rider or
  // a horse into the ground (normal() is what the collider's contacts report).
  glm::vec3 smooth_normal(float x, float z) const;
  Surface surface(float x, float z) const;
  float slope_degrees(float x, float z) const;
  bool contains(float x, float z) const;
  // The live terrain whose grid covers (x, z), or null.
  static Terrain* under(float x, float z);

  // ---- the grid: samples row by row, a row along +x, rows along +z
  int columns() const { return nx_; }
  int rows() const { return nz_; }
  glm::vec2 cell() const { return cell_; }  // spacing along x and z
  const std::vector<float>& samples() const { return h_; }
  float min_height() const { return min_h_; }
  float max_height() const { return max_h_; }
  glm::vec3 origin() const;  // world position of sample (0, 0)
  // Counts rebuilds, so physics and navigation notice new heights.
  uint64_t revision() const { return revision_; }
  // Sample (i, j) of the grid, local height (add the object's y for world).
  float at(int i, int j) const { return h_[static_cast<size_t>(j) * nx_ + i]; }

  // World-space triangles of the cells overlapping [lo, hi] in x and z, appended.
  void triangles(glm::vec2 lo, glm::vec2 hi, std::vector<glm::vec3>& vertices,
                 std::vector<int>& indices) const;

  // The lit, coloured mesh of the whole terrain (every `step` samples), or of one chunk of
  // `chunk_cells` cells a side (chunks counted from the -x, -z corner).
  TerrainMesh build_mesh(int step = 1) const;
  TerrainMesh build_chunk(int chunk_x, int chunk_z, int chunk_cells, int step = 1) const;
  int chunk_count_x(int chunk_cells) const;
  int chunk_count_z(int chunk_cells) const;
  static glm::vec4 surface_color(Surface s);

 private:
  void generate_noise();
  bool load_height_map();
  bool apply_shape(const TerrainShape& s, size_t index);  // false: an error, left out
  std::string grid_key() const;
  bool take_kept_grid(const std::string& key);
  void keep_grid(const std::string& key) const;
  float local_height(float lx, float lz) const;  // lx, lz from sample (0, 0), metres
  glm::vec3 grid_normal(int i, int j) const;     // smooth, for drawing
  Surface surface_at_sample(int i, int j) const;
  TerrainMesh mesh_of(int i0, int j0, int i1, int j1, int step) const;

  std::vector<float> h_;
  std::vector<uint8_t> paint_;  // per sample: 0 nothing painted, else Surface + 1
  int nx_ = 0, nz_ = 0;
  glm::vec2 cell_{1, 1};
  float min_h_ = 0, max_h_ = 0;
  uint64_t revision_ = 0;
};

}  // namespace prairie
