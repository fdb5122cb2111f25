#pragma once
// The navigation mesh as triangles, for the debug view: every walkable polygon of the
// current scene's mesh at its detail height.
#include <vector>

#include <glm/vec3.hpp>

namespace prairie {

class NavMesh;

// Three corners a triangle, in world space.
std::vector<glm::vec3> navmesh_triangles(const NavMesh& mesh);

}  // namespace prairie
