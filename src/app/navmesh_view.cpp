/*
 * Walks a Detour mesh tile by tile and polygon by polygon, copying each detail triangle out as
 * three separate corners. Without a Detour mesh the list is empty.
 */
#include "app/navmesh_view.h"

#include <DetourNavMesh.h>

#include "platform/world/navigation.h"

namespace prairie {

std::vector<glm::vec3> navmesh_triangles(const NavMesh& mesh) {
  std::vector<glm::vec3> out;
  const dtNavMesh* m = mesh.detour();
  if (!m) return out;
  for (int ti = 0; ti < m->getMaxTiles(); ++ti) {
    const dtMeshTile* t = m->getTile(ti);
    if (!t || !t->header) continue;
    for (int pi = 0; pi < t->header->polyCount; ++pi) {
      const dtPoly& p = t->polys[pi];
      // An off-mesh connection is a link between two points, with no surface to show.
      if (p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& d = t->detailMeshes[pi];
      for (int k = 0; k < d.triCount; ++k) {
        const unsigned char* tri = &t->detailTris[(d.triBase + k) * 4];
        for (int v = 0; v < 3; ++v) {
          // Low indices name the polygon's own corners and the rest its extra detail vertices:
          // with 4 corners, index 5 is vertBase + 1.
          const float* c = tri[v] < p.vertCount
                               ? &t->verts[p.verts[tri[v]] * 3]
                               : &t->detailVerts[(d.vertBase + tri[v] - p.vertCount) * 3];
          out.emplace_back(c[0], c[1], c[2]);
        }
      }
    }
  }
  return out;
}

}  // namespace prairie
