// The debug view's triangles of a navigation mesh cover the walkable ground and none of it
// twice.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/navmesh_view.h"
#include "platform/world/navigation.h"

namespace prairie {
namespace {

TEST(NavmeshView, TrianglesCoverTheWalkableFloorOnce) {
  NavMesh none;
  EXPECT_TRUE(navmesh_triangles(none).empty());

  // A 20x20 floor: agents keep their radius (0.5) from the edge.
  std::vector<glm::vec3> v = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  NavMesh m;
  ASSERT_TRUE(m.build(v, {0, 2, 1, 0, 3, 2}, {true, true}));
  auto tris = navmesh_triangles(m);
  ASSERT_FALSE(tris.empty());
  ASSERT_EQ(tris.size() % 3, 0u);
  float area = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    area += glm::length(glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i])) / 2;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(tris[i + k].y, 0, 0.3f);
      EXPECT_LE(std::abs(tris[i + k].x), 10);
      EXPECT_LE(std::abs(tris[i + k].z), 10);
    }
  }
  // Eroded by the agent's radius (and rounded to cells), and never counted twice.
  EXPECT_GT(area, 18 * 18);
  EXPECT_LT(area, 20 * 20);
}

}  // namespace
}  // namespace prairie
