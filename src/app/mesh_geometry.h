#pragma once
// Triangle geometry for the world renderer: the built-in shapes at their standard sizes
// (box 1 on a side, sphere 1 across, capsule and cylinder 2 high and 1 across, plane 10 by 10
// facing up) and content meshes with normals worked out when drawn.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace prairie {

class Mesh;
struct PartMeshData;

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 color{1, 1, 1, 1};  // multiplies the material's colour (terrain paints with it)
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

// Empty for a name that is not a built-in shape.
MeshData builtin_mesh(std::string_view name);
// A content mesh: its triangles, smooth normals, its uvs where given. Triangles that point at
// missing vertices are dropped.
MeshData mesh_from_asset(const Mesh& m);
// A model part's triangles as the renderer uploads them.
MeshData mesh_from_part(const PartMeshData& m);

}  // namespace prairie
