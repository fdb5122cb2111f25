/*
 * Builds triangle lists on the CPU, either generated from a shape's name or converted from content
 * and model meshes. The generated shapes append vertices first and then indices that refer to
 * them, using shared helpers for flat quads and for row-by-row grids. The results own their data
 * and keep no link to the source mesh.
 */
#include "app/mesh_geometry.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/media/model.h"
#include "platform/media/renderer.h"

namespace prairie {

namespace {

// u and v are half-edges from the centre c, so the quad is 2u by 2v. Both triangles wind
// counter-clockwise seen from the side that u cross v points to, so callers choose u and v to make
// that the side of n.
void add_quad(MeshData& m, glm::vec3 c, glm::vec3 u, glm::vec3 v, glm::vec3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({c - u - v, n, {0, 0}});
  m.vertices.push_back({c + u - v, n, {1, 0}});
  m.vertices.push_back({c + u + v, n, {1, 1}});
  m.vertices.push_back({c - u + v, n, {0, 1}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Each face has its own four vertices, 24 in all, because a corner shared between faces could hold
// only one normal and the edges would shade as if rounded.
MeshData box() {
  MeshData m;
  const glm::vec3 x{0.5f, 0, 0}, y{0, 0.5f, 0}, z{0, 0, 0.5f};
  add_quad(m, x, -z, y, {1, 0, 0});
  add_quad(m, -x, z, y, {-1, 0, 0});
  add_quad(m, y, x, -z, {0, 1, 0});
  add_quad(m, -y, x, z, {0, -1, 0});
  add_quad(m, z, x, y, {0, 0, 1});
  add_quad(m, -z, -x, y, {0, 0, -1});
  return m;
}

// Expects (cols + 1) * (rows + 1) vertices from `base` on, stored row by row. With 10 columns a
// row holds 11 vertices, so the first cell joins 0, 11, 1 and 1, 11, 12.
void add_grid_indices(MeshData& m, uint32_t base, int cols, int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      uint32_t a = base + r * (cols + 1) + c, b = a + cols + 1;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

// A sphere of the radius, its upper half raised and its lower half lowered by `stretch`: a
// capsule when stretch > 0.
MeshData round_shape(float radius, float stretch, int seg = 24, int rings = 16) {
  MeshData m;
  const float pi = glm::pi<float>();
  for (int r = 0; r <= rings; ++r) {
    float phi = pi * r / rings;  // 0 at the top
    float y = std::cos(phi), s = std::sin(phi);
    // With 16 rings, ring 8 is the equator and moves up while ring 9 moves down; the strip between
    // them stretches into the capsule's side. The normals ignore the shift.
    float off = r <= rings / 2 ? stretch : -stretch;
    // The last column repeats the first one's position with u = 1, so the texture does not run
    // backwards across the seam.
    for (int c = 0; c <= seg; ++c) {
      float th = 2 * pi * c / seg;
      glm::vec3 n{s * std::cos(th), y, s * std::sin(th)};
      m.vertices.push_back(
          {n * radius + glm::vec3(0, off, 0), n, {float(c) / seg, 1 - float(r) / rings}});
    }
  }
  add_grid_indices(m, 0, seg, rings);
  return m;
}

MeshData cylinder(int seg = 24) {
  MeshData m;
  const float pi = glm::pi<float>();
  for (int r = 0; r <= 1; ++r)
    for (int c = 0; c <= seg; ++c) {
      float th = 2 * pi * c / seg;
      glm::vec3 n{std::cos(th), 0, std::sin(th)};
      m.vertices.push_back(
          {n * 0.5f + glm::vec3(0, r ? -1.0f : 1.0f, 0), n, {float(c) / seg, float(1 - r)}});
    }
  add_grid_indices(m, 0, seg, 1);
  // The caps get their own rim vertices, since the wall's normals point sideways and a cap's point
  // straight up or down.
  for (float side : {1.0f, -1.0f}) {
    auto centre = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, side, 0}, {0, side, 0}, {0.5f, 0.5f}});
    for (int c = 0; c <= seg; ++c) {
      float th = 2 * pi * c / seg;
      m.vertices.push_back({{0.5f * std::cos(th), side, 0.5f * std::sin(th)},
                            {0, side, 0},
                            {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)}});
    }
    // A fan around the centre: rim vertex c sits at centre + 1 + c, and the repeated last rim
    // vertex saves wrapping the index.
    for (int c = 0; c < seg; ++c)
      m.indices.insert(m.indices.end(), {centre, centre + 1 + c, centre + 2 + c});
  }
  return m;
}

MeshData plane() {
  MeshData m;
  const int n = 10;
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n; ++c)
      m.vertices.push_back({{c - 5.0f, 0, r - 5.0f}, {0, 1, 0}, {float(c) / n, float(r) / n}});
  add_grid_indices(m, 0, n, n);
  return m;
}

}  // namespace

MeshData builtin_mesh(std::string_view name) {
  if (name == "box") return box();
  if (name == "sphere") return round_shape(0.5f, 0);
  if (name == "capsule") return round_shape(0.5f, 0.5f);
  if (name == "cylinder") return cylinder();
  if (name == "plane") return plane();
  return {};
}

MeshData mesh_from_asset(const Mesh& src) {
  MeshData m;
  m.vertices.resize(src.vertices.size());
  for (size_t i = 0; i < src.vertices.size(); ++i) {
    m.vertices[i].position = src.vertices[i];
    // Starts at zero because the triangle loop below adds to it.
    m.vertices[i].normal = glm::vec3(0);
    m.vertices[i].uv = i < src.uvs.size() ? src.uvs[i] : glm::vec2(0);
  }
  const size_t count = src.vertices.size();
  for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
    int a = src.indices[t], b = src.indices[t + 1], c = src.indices[t + 2];
    // Tested before any corner is read, so a dropped triangle adds neither indices nor normals.
    if (a < 0 || b < 0 || c < 0 || size_t(a) >= count || size_t(b) >= count || size_t(c) >= count)
      continue;
    // The cross product's length is twice the triangle's area, so leaving it unnormalised gives
    // large triangles more say.
    glm::vec3 n = glm::cross(src.vertices[b] - src.vertices[a], src.vertices[c] - src.vertices[a]);
    for (int k : {a, b, c}) m.vertices[k].normal += n;  // area-weighted
    m.indices.insert(m.indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
  }
  for (auto& v : m.vertices) {
    float len = glm::length(v.normal);
    // A vertex with no usable triangle, or whose normals cancel out, points up instead of dividing
    // by zero.
    v.normal = len > 1e-12f ? v.normal / len : glm::vec3(0, 1, 0);
  }
  return m;
}

// The part brings its own normals, one for every position; only the uvs may run short, and those
// fall back to zero.
MeshData mesh_from_part(const PartMeshData& src) {
  MeshData m;
  m.vertices.resize(src.positions.size());
  for (size_t i = 0; i < src.positions.size(); ++i)
    m.vertices[i] = {src.positions[i], src.normals[i],
                     i < src.uvs.size() ? src.uvs[i] : glm::vec2(0)};
  m.indices = src.indices;
  return m;
}

}  // namespace prairie
