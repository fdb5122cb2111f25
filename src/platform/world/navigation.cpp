/*
 * Bakes level geometry into a tiled Detour mesh, answers path and nearest-point queries on it, and
 * walks agents along it. The system gathers colliders and terrains into one input, hashes that
 * into a cache key, then loads the matching file or bakes the tiles on worker threads. Agents hold
 * a plain pointer to the system's mesh and a corridor of polygon references into it, so they must
 * forget both before the mesh is dropped and be placed again once a new one stands. Every
 * animation step replans where the destination changed, then moves each registered agent along its
 * corridor.
 */
#include "platform/world/navigation.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <Recast.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/base/file_read.h"
#include "platform/base/file_write.h"
#include "platform/world/collider.h"
#include "platform/world/nav_cache_file.h"
#include "platform/world/terrain.h"

namespace prairie {

void NavSurface::bind(ClassBuilder<NavSurface>& b) {
  b.field("walkable", &NavSurface::walkable)
      .field("includeChildren", &NavSurface::include_children);
}
PRAIRIE_TYPE(NavSurface)
PRAIRIE_SYSTEM(NavigationSystem)

namespace {

// Caps both the polygons and the corners of one path. A longer route is cut off and reported as
// incomplete, since its last polygon is not the goal's.
constexpr int kMaxPath = 1024;
// An agent looks this many corners ahead; corner_line bridges whatever lies beyond with one
// straight leg.
constexpr int kMaxCorners = 16;
constexpr int kMaxNodes = 16384;
// Half sizes of the search box, in x, y, z: a start point finds ground up to 2 m to each side and
// 4 m above or below. Targets get a wider box.
const float kAgentExtents[3] = {2, 4, 2};
const float kTargetExtents[3] = {5, 10, 5};
// Detour's filter passes only polygons that share a bit with its include flags, so a polygon left
// with flags 0 can never be walked.
constexpr unsigned short kWalkFlag = 1;
// A million metres at the default cell size: far past any level, far within an int.
constexpr double kMaxGridCellsAcross = 1 << 22;

// Recast's pieces, freed together.
struct TileBuild {
  // Null until its stage is reached. bake_tile returns early from many places, and the destructor
  // then frees whatever exists; Recast's free functions accept null.
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~TileBuild() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// One tile's result, made on a worker thread and added to the mesh on the caller's.
struct TileResult {
  // Allocated by Detour. The mesh takes ownership when addTile succeeds; until then it must be
  // released with dtFree. Null means the tile has nothing to add.
  unsigned char* data = nullptr;
  int size = 0;
  int polygons = 0;
  // Set when dtCreateNavMeshData refuses the tile, so that the caller's thread can warn about it.
  bool too_many = false;
};

// The smallest power of two not below v: 5 gives 8, 8 gives 8, and anything below 1 gives 1. Needs
// v of at most 2^30, or the shift overflows.
int next_pow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
// The exponent of the largest power of two not above v: 8 and 9 both give 3. Zero and negative
// values give 0.
int ilog2(int v) {
  int r = 0;
  while ((1 << (r + 1)) <= v) ++r;
  return r;
}

// Walkable where the input says so and the slope allows, else an obstacle that still blocks.
void mark_areas(const float* verts, const int* tris, size_t nt, bool walk, float max_slope_deg,
                std::vector<unsigned char>& areas) {
  // For a unit normal, y is the cosine of the slope, so steeper means smaller. With a limit of 45
  // degrees (0.707), a 30 degree face has 0.866 and passes.
  float limit = std::cos(glm::radians(max_slope_deg));
  for (size_t i = 0; i < nt; ++i) {
    unsigned char a = RC_NULL_AREA;
    if (walk) {
      const float* v0 = &verts[tris[3 * i] * 3];
      const float* v1 = &verts[tris[3 * i + 1] * 3];
      const float* v2 = &verts[tris[3 * i + 2] * 3];
      glm::vec3 e0(v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]);
      glm::vec3 e1(v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]);
      glm::vec3 n = glm::cross(e0, e1);
      float len = glm::length(n);
      // Triangles without area have no normal and stay unwalkable. Winding matters: a floor wound
      // the wrong way has a negative n.y and fails under any limit below 90 degrees.
      if (len > 0 && n.y / len > limit) a = RC_WALKABLE_AREA;
    }
    // Pushed for unwalkable triangles too, because Recast reads one area per triangle by position.
    areas.push_back(a);
  }
}

}  // namespace

// Hashes the settings and the geometry that shape a bake. Constants fixed inside build, such as
// the simplification error, are not part of it: changing one calls for a higher kNavCacheFormat,
// or old files keep being loaded.
uint64_t NavInput::key(const NavBuildSettings& s) const {
  NavHash k;
  k.put(kNavCacheFormat);
  k.put(sizeof(dtPolyRef));
  k.put(s.cell_size);
  k.put(s.cell_height);
  k.put(s.agent_height);
  k.put(s.agent_radius);
  k.put(s.max_climb);
  k.put(s.max_slope_deg);
  k.put(s.tile_cells);
  // Counts go in ahead of the contents, so values that move from one array to the next still
  // change the key.
  k.put(vertices.size());
  k.bytes(vertices.data(), vertices.size() * sizeof(glm::vec3));
  k.put(triangles.size());
  k.bytes(triangles.data(), triangles.size() * sizeof(int));
  // A vector<bool> packs its bits and offers no pointer to them, so the flags are widened to bytes
  // for hashing.
  std::vector<unsigned char> w(walkable.begin(), walkable.end());
  k.bytes(w.data(), w.size());
  for (const Ground& g : terrains) {
    k.put(g.walkable);
    k.put(g.terrain->origin());
    k.put(g.terrain->columns());
    k.put(g.terrain->rows());
    k.put(g.terrain->cell());
    k.bytes(g.terrain->samples().data(), g.terrain->samples().size() * sizeof(float));
  }
  return k.h;
}

// Sums the straight legs between corners; a path of fewer than two corners has length 0.
float NavPath::length() const {
  float l = 0;
  for (size_t i = 1; i < corners.size(); ++i) l += glm::distance(corners[i - 1], corners[i]);
  return l;
}

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(0xffff);
  filter_->setExcludeFlags(0);
}

NavMesh::~NavMesh() {
  clear();
}

void NavMesh::clear() {
  // The query keeps a pointer to the mesh, so it goes first. Both calls accept null, which lets
  // clear run on an empty object.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  polygons_ = 0;
}

int NavMesh::tile_count() const {
  if (!mesh_) return 0;
  int n = 0;
  // The const pointer selects Detour's public getTile; the overload for a non-const mesh is
  // private. Slots without a header are unused.
  const dtNavMesh* m = mesh_;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) ++n;
  return n;
}

bool NavMesh::start(const float* bmin, int tiles_x, int tiles_z, float tile_width) {
  // Tile and polygon numbers share 22 bits of a polygon reference, of which tiles take at most 14.
  // For 5 by 3 tiles, 15 rounds up to 16: 4 bits for tiles, leaving 2^18 polygons a tile.
  int tile_bits = std::min(ilog2(next_pow2(tiles_x * tiles_z)), 14);
  dtNavMeshParams params{};
  dtVcopy(params.orig, bmin);
  params.tileWidth = tile_width;
  params.tileHeight = tile_width;
  params.maxTiles = 1 << tile_bits;
  params.maxPolys = 1 << (22 - tile_bits);
  if (tiles_x * tiles_z > params.maxTiles) {
    spdlog::error("navigation: the walkable area needs {} tiles, more than the {} a mesh can hold",
                  tiles_x * tiles_z, params.maxTiles);
    return false;
  }
  mesh_ = dtAllocNavMesh();
  if (!mesh_ || dtStatusFailed(mesh_->init(&params))) {
    spdlog::error("navigation: could not start a navigation mesh");
    return false;
  }
  return true;
}

// Shared last step of build and load_bytes: measures the bounds of the added tiles, which
// nearest_point relies on, and creates the query. Returns false for a mesh without polygons.
bool NavMesh::finish() {
  if (!mesh_) return false;
  glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
  const dtNavMesh* m = mesh_;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], t->header->bmin[a]);
        hi[a] = std::max(hi[a], t->header->bmax[a]);
      }
  // With no tile added, lo is still FLT_MAX and above hi, so the bounds become zero instead of an
  // inverted box.
  lo_ = lo.x <= hi.x ? lo : glm::vec3(0);
  hi_ = lo.x <= hi.x ? hi : glm::vec3(0);
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(mesh_, kMaxNodes))) {
    polygons_ = 0;
    return false;
  }
  return polygons_ > 0;
}

bool NavMesh::build(const std::vector<glm::vec3>& vertices, const std::vector<int>& triangles,
                    const std::vector<bool>& walkable, const NavBuildSettings& s) {
  NavInput in;
  in.vertices = vertices;
  in.triangles = triangles;
  in.walkable = walkable;
  return build(in, s);
}

// Drops the current mesh before looking at the input, so a refused bake leaves nothing to query.
// Progress is reported on the calling thread; with a single worker it is heard just once, at the
// end.
bool NavMesh::build(const NavInput& in, const NavBuildSettings& s,
                    const std::function<void(float)>& progress, int threads) {
  clear();
  size_t nt = in.triangles.size() / 3;
  if (in.walkable.size() != nt || in.triangles.size() % 3 != 0) return false;
  for (int i : in.triangles)
    if (i < 0 || static_cast<size_t>(i) >= in.vertices.size()) {
      spdlog::error("navigation: a triangle names vertex {} of {}; nothing is baked", i,
                    in.vertices.size());
      return false;
    }
  bool any = std::any_of(in.walkable.begin(), in.walkable.end(), [](bool w) { return w; });
  for (auto& g : in.terrains) any = any || (g.walkable && g.terrain->columns() >= 2);
  // Needs something walkable, either a triangle or a terrain with at least two columns. The
  // negated comparisons also refuse NaN cell sizes.
  if (!any || !(s.cell_size > 0) || !(s.cell_height > 0) || s.tile_cells < 8) return false;

  std::vector<float> verts;
  verts.reserve(in.vertices.size() * 3);
  for (auto& v : in.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
  float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  auto grow = [&](glm::vec3 p) {
    for (int k = 0; k < 3; ++k) {
      bmin[k] = std::min(bmin[k], p[k]);
      bmax[k] = std::max(bmax[k], p[k]);
    }
  };
  for (auto& v : in.vertices) grow(v);
  for (auto& g : in.terrains) {
    if (g.terrain->columns() < 2) continue;
    glm::vec3 o = g.terrain->origin();
    // Samples sit on cell corners, so 129 columns spaced 2 m apart reach 256 m. Two opposite
    // corners, at the lowest and highest sample, are enough to grow the box.
    glm::vec2 far = glm::vec2(g.terrain->columns() - 1, g.terrain->rows() - 1) * g.terrain->cell();
    grow({o.x, o.y + g.terrain->min_height(), o.z});
    grow({o.x + far.x, o.y + g.terrain->max_height(), o.z + far.y});
  }
  std::vector<unsigned char> areas;
  areas.reserve(nt);
  // One triangle at a time, since each has its own walkable flag. The areas are worked out once
  // here and only read by the workers.
  for (size_t i = 0; i < nt; ++i)
    mark_areas(verts.data(), &in.triangles[3 * i], 1, in.walkable[i], s.max_slope_deg, areas);

  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.max_slope_deg;
  // Height and radius round up and climb rounds down, so counting in cells never grants an agent
  // more than it asked for. With 0.3 m cells, a height of 2 m becomes 7 cells and a climb of 0.5 m
  // becomes 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Counted in cells: isolated regions under 64 cells are dropped, and regions under 400 are
  // merged into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tile_cells;
  // Each tile is baked with a margin of its neighbours' geometry. Erosion needs walkableRadius
  // cells of it, and the 3 extra give the region and contour steps context, so that edges of
  // adjoining tiles line up.
  cfg.borderSize = cfg.walkableRadius + 3;
  // Cells across including both margins: 64 cells with a border of 5 make 74.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = 6 * cfg.cs;
  cfg.detailSampleMaxError = 1 * cfg.ch;

  // The cell grid counts in ints: geometry far past any level (a collider 1e30 long, a NaN)
  // would overflow it. A mesh holds at most 2^14 tiles, so larger grids cannot be built anyway.
  for (int a : {0, 2}) {
    double cells = (static_cast<double>(bmax[a]) - bmin[a]) / cfg.cs;
    if (!(cells <= kMaxGridCellsAcross) || cfg.tileSize <= 0) {
      spdlog::error(
          "navigation: the walkable area spans {} to {} m ({} cells of {} m), more than "
          "the {} cells a mesh can hold",
          bmin[a], bmax[a], cells, cfg.cs, kMaxGridCellsAcross);
      return false;
    }
  }
  int gw = 0, gh = 0;
  rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
  // Division rounding up: 130 cells at 64 a tile need 3 tiles. At least one tile is made even when
  // the geometry has no width on an axis.
  int tw = std::max(1, (gw + cfg.tileSize - 1) / cfg.tileSize);
  int th = std::max(1, (gh + cfg.tileSize - 1) / cfg.tileSize);
  // The product is taken in 64 bits: 2^22 cells at 8 a tile are 2^19 tiles on a side, whose square
  // does not fit an int.
  if (static_cast<int64_t>(tw) * th > (1 << 14)) {
    spdlog::error("navigation: the walkable area needs {} tiles, more than the {} a mesh can hold",
                  static_cast<int64_t>(tw) * th, 1 << 14);
    return false;
  }
  float tcs = cfg.tileSize * cfg.cs;
  float border = cfg.borderSize * cfg.cs;
  if (!start(bmin, tw, th, tcs)) return false;

  // Which triangles reach into which tile (with its border).
  std::vector<std::vector<int>> bucket(static_cast<size_t>(tw) * th);
  for (size_t i = 0; i < nt; ++i) {
    float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
    for (int k = 0; k < 3; ++k) {
      const glm::vec3& v = in.vertices[in.triangles[3 * i + k]];
      lo[0] = std::min(lo[0], v.x);
      lo[1] = std::min(lo[1], v.z);
      hi[0] = std::max(hi[0], v.x);
      hi[1] = std::max(hi[1], v.z);
    }
    // Widened by the border, because a tile also rasterises its margin. With 16 m tiles and a 1 m
    // border, a triangle spanning 15.5 to 15.8 m goes into tile 0 (14.5 / 16) and tile 1 (16.8 /
    // 16). The clamp keeps the outer margin inside the grid.
    int x0 = std::clamp(static_cast<int>(std::floor((lo[0] - bmin[0] - border) / tcs)), 0, tw - 1);
    int x1 = std::clamp(static_cast<int>(std::floor((hi[0] - bmin[0] + border) / tcs)), 0, tw - 1);
    int z0 = std::clamp(static_cast<int>(std::floor((lo[1] - bmin[2] - border) / tcs)), 0, th - 1);
    int z1 = std::clamp(static_cast<int>(std::floor((hi[1] - bmin[2] + border) / tcs)), 0, th - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        bucket[static_cast<size_t>(z) * tw + x].push_back(static_cast<int>(i));
  }

  // Runs on several threads at once: it reads the shared input and writes nothing shared but its
  // own result. Each early return leaves out.data null, so a failed step and an empty tile both
  // end as a gap in the mesh.
  auto bake_tile = [&](int tx, int ty, TileResult& out) {
    rcContext ctx(false);
    TileBuild b;
    rcConfig tc = cfg;
    // The margin widens the box on x and z only. In y every tile spans the full height of the
    // input, so stacked floors share one tile.
    tc.bmin[0] = bmin[0] + tx * tcs - border;
    tc.bmin[1] = bmin[1];
    tc.bmin[2] = bmin[2] + ty * tcs - border;
    tc.bmax[0] = bmin[0] + (tx + 1) * tcs + border;
    tc.bmax[1] = bmax[1];
    tc.bmax[2] = bmin[2] + (ty + 1) * tcs + border;
    b.hf = rcAllocHeightfield();
    if (!b.hf ||
        !rcCreateHeightfield(&ctx, *b.hf, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
      return;
    // Buckets are stored row by row: tile (tx, ty) is entry ty * tw + tx.
    const std::vector<int>& mine = bucket[static_cast<size_t>(ty) * tw + tx];
    if (!mine.empty()) {
      std::vector<int> tris;
      std::vector<unsigned char> a;
      tris.reserve(mine.size() * 3);
      a.reserve(mine.size());
      for (int i : mine) {
        tris.insert(tris.end(), in.triangles.begin() + 3 * i, in.triangles.begin() + 3 * i + 3);
        a.push_back(areas[i]);
      }
      if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(in.vertices.size()),
                                tris.data(), a.data(), static_cast<int>(a.size()), *b.hf,
                                tc.walkableClimb))
        return;
    }
    for (auto& g : in.terrains) {
      std::vector<glm::vec3> tv;
      std::vector<int> tt;
      // Ground triangles are made for this tile's box only, so a large terrain is never expanded
      // into one list.
      g.terrain->triangles({tc.bmin[0], tc.bmin[2]}, {tc.bmax[0], tc.bmax[2]}, tv, tt);
      if (tt.empty()) continue;
      std::vector<unsigned char> a;
      a.reserve(tt.size() / 3);
      // Reads the vectors as a flat float array, which needs glm::vec3 to be three packed floats.
      // The empty check above ensures there is a first element.
      const float* fv = &tv[0].x;
      mark_areas(fv, tt.data(), tt.size() / 3, g.walkable, s.max_slope_deg, a);
      if (!rcRasterizeTriangles(&ctx, fv, static_cast<int>(tv.size()), tt.data(), a.data(),
                                static_cast<int>(a.size()), *b.hf, tc.walkableClimb))
        return;
    }
    // Makes low obstacles, such as kerbs within the climb, walkable. It has to run before the
    // ledge filter, whose effect it would otherwise undo.
    rcFilterLowHangingWalkableObstacles(&ctx, tc.walkableClimb, *b.hf);
    rcFilterLedgeSpans(&ctx, tc.walkableHeight, tc.walkableClimb, *b.hf);
    rcFilterWalkableLowHeightSpans(&ctx, tc.walkableHeight, *b.hf);
    b.chf = rcAllocCompactHeightfield();
    if (!b.chf ||
        !rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, *b.hf, *b.chf))
      return;
    if (b.chf->spanCount == 0) return;
    // Pulls the walkable area back from walls and drops by the agent's radius. Paths can then
    // treat the agent as a point that may touch the mesh's edge.
    if (!rcErodeWalkableArea(&ctx, tc.walkableRadius, *b.chf)) return;
    // The watershed split in rcBuildRegions reads this field, so it must be built first.
    if (!rcBuildDistanceField(&ctx, *b.chf)) return;
    // Passing the border size keeps the margin out of the finished polygons, so neighbouring tiles
    // meet without overlapping.
    if (!rcBuildRegions(&ctx, *b.chf, tc.borderSize, tc.minRegionArea, tc.mergeRegionArea)) return;
    b.cset = rcAllocContourSet();
    if (!b.cset ||
        !rcBuildContours(&ctx, *b.chf, tc.maxSimplificationError, tc.maxEdgeLen, *b.cset))
      return;
    if (b.cset->nconts == 0) return;
    b.pmesh = rcAllocPolyMesh();
    if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.cset, tc.maxVertsPerPoly, *b.pmesh)) return;
    b.dmesh = rcAllocPolyMeshDetail();
    if (!b.dmesh || !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, tc.detailSampleDist,
                                           tc.detailSampleMaxError, *b.dmesh))
      return;
    if (b.pmesh->npolys == 0) return;
    for (int i = 0; i < b.pmesh->npolys; ++i) {
      // The flag is derived from the area and so must be set before the next line resets that area
      // to 0, the plain ground type in Detour.
      b.pmesh->flags[i] = b.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
      if (b.pmesh->areas[i] == RC_WALKABLE_AREA) b.pmesh->areas[i] = 0;
    }
    dtNavMeshCreateParams p{};
    p.verts = b.pmesh->verts;
    p.vertCount = b.pmesh->nverts;
    p.polys = b.pmesh->polys;
    p.polyAreas = b.pmesh->areas;
    p.polyFlags = b.pmesh->flags;
    p.polyCount = b.pmesh->npolys;
    p.nvp = b.pmesh->nvp;
    p.detailMeshes = b.dmesh->meshes;
    p.detailVerts = b.dmesh->verts;
    p.detailVertsCount = b.dmesh->nverts;
    p.detailTris = b.dmesh->tris;
    p.detailTriCount = b.dmesh->ntris;
    // Detour wants these in metres, unlike the cell counts in the Recast configuration.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    // The grid position is how addTile finds the neighbours to link to; a wrong one would leave
    // paths unable to cross the tile's edge.
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    dtVcopy(p.bmin, b.pmesh->bmin);
    dtVcopy(p.bmax, b.pmesh->bmax);
    p.cs = tc.cs;
    p.ch = tc.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
      out.too_many = true;
      return;
    }
    out.polygons = b.pmesh->npolys;
  };

  // Tiles are independent: workers take the next one until none are left, and the caller
  // hears the progress as they finish.
  int total = tw * th;
  std::vector<TileResult> results(static_cast<size_t>(total));
  // Hands out tile numbers: fetch_add gives each index to exactly one worker, so the result slots
  // need no lock.
  std::atomic<int> next{0};
  // Guarded by lock, unlike next, because the caller sleeps on finished until it changes.
  int done = 0;
  std::mutex lock;
  std::condition_variable finished;
  auto work = [&] {
    for (int k; (k = next.fetch_add(1)) < total;) {
      try {
        // Undoes the row-by-row numbering: with 3 tiles across, number 7 is x 1, y 2.
        bake_tile(k % tw, k / tw, results[static_cast<size_t>(k)]);
      } catch (const std::bad_alloc&) {
        // An exception leaving a thread would end the program, so running out of memory costs just
        // this tile. bake_tile fills in its data as its last step, so this reset drops no
        // allocation.
        results[static_cast<size_t>(k)] = {};
      }
      std::lock_guard<std::mutex> g(lock);
      // Counted for failed tiles too; otherwise the caller would wait forever for the total.
      ++done;
      finished.notify_one();
    }
  };
  int n = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which becomes 1. There are never more than 8 threads, nor
  // more threads than tiles.
  n = std::clamp(n, 1, std::min(8, total));
  std::vector<std::thread> pool;
  // The workers read each terrain's position; read here first, the objects' cached world
  // transforms are fresh, so the workers only read them.
  for (auto& g : in.terrains) g.terrain->origin();
  if (n == 1) {
    work();
  } else {
    for (int i = 0; i < n; ++i) pool.emplace_back(work);
    std::unique_lock<std::mutex> g(lock);
    int told = -1;
    while (done < total) {
      if (done != told) {
        told = done;
        if (progress) {
          // Released during the callback, so a slow listener does not hold up workers that want to
          // count a finished tile.
          g.unlock();
          progress(static_cast<float>(told) / total);
          g.lock();
        }
      }
      // Compares against the last count told, so a notification sent while the lock was released
      // is not missed: the wait returns at once.
      finished.wait(g, [&] { return done != told; });
    }
  }
  // The workers refer to local variables of this function and write the results read below, so
  // every one must end first.
  for (auto& t : pool) t.join();
  if (progress) progress(1);

  // Tiles are added in grid order, not in the order they finished, so thread timing does not
  // change the mesh.
  for (int k = 0; k < total; ++k) {
    TileResult& r = results[static_cast<size_t>(k)];
    if (r.too_many)
      spdlog::warn("navigation: tile {},{} has too many polygons and is left out", k % tw, k / tw);
    if (!r.data) continue;
    // With DT_TILE_FREE_DATA the mesh frees the data later, but only if the tile was accepted; a
    // refused one is still ours to free.
    if (dtStatusFailed(mesh_->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(r.data);
      continue;
    }
    polygons_ += r.polygons;
  }
  return finish();
}

// ---- the cache file (nav_cache_file.h) ----------------------------------------------------

bool NavMesh::save(const std::string& path, uint64_t key) const {
  // Without a mesh there is nothing to write, and the call fails.
  if (!mesh_) return false;
  NavCacheFile file;
  file.key = key;
  file.params = *mesh_->getParams();
  file.polygons = polygons_;
  const dtNavMesh* m = mesh_;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    if (!t || !t->header || !t->dataSize) continue;
    // A view into the mesh's own memory, valid because the mesh stays untouched until
    // encode_nav_cache has copied it.
    file.tiles.emplace_back(reinterpret_cast<const char*>(t->data),
                            static_cast<size_t>(t->dataSize));
  }
  // A cache is checked when read, so a power cut that tears the file costs a bake, not a sync
  // on every bake. Other runs baking the same inputs at once each write their own temporary
  // file, and the last rename wins with an equal mesh.
  return write_file_atomically(path, encode_nav_cache(file), nullptr, {.durable = false});
}

// Whatever the outcome, the old mesh is gone. On failure why, if given, receives a reason phrased
// to follow "is".
bool NavMesh::load(const std::string& path, uint64_t key, std::string* why) {
  clear();
  FileRead f = read_regular_file(path, kMaxNavCacheBytes);
  if (!f.ok()) {
    if (why) *why = "unreadable (" + f.reason + ")";
    return false;
  }
  return load_bytes(f.bytes, key, why);
}

bool NavMesh::load_bytes(std::string_view bytes, uint64_t key, std::string* why) {
  clear();
  // Clears again, because a refusal can come after some tiles are already in: a file is taken
  // whole or not at all.
  auto fail = [&](std::string reason) {
    clear();
    if (why) *why = std::move(reason);
    return false;
  };
  NavCacheFile file;
  std::string reason;
  // The decoded tiles are views into bytes, so that buffer must stay alive until the loop below
  // has copied them.
  if (!decode_nav_cache(bytes, key, file, &reason)) return fail(reason);
  mesh_ = dtAllocNavMesh();
  if (!mesh_ || dtStatusFailed(mesh_->init(&file.params)))
    return fail("its parameters are refused");
  int64_t polygons = 0;
  for (std::string_view tile : file.tiles) {
    // Must come before addTile, which follows the counts and indices in the tile without checking
    // them.
    if (!check_nav_tile(reinterpret_cast<const unsigned char*>(tile.data()), tile.size(),
                        file.params, &reason))
      return fail(reason);
    // Copied for two reasons: the mesh frees its tiles with dtFree, and tiles in the file may
    // start at unaligned offsets.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (!data) return fail("out of memory");
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(
            mesh_->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return fail("a tile is refused");
    }
    // Still readable after addTile, since the mesh now owns this same block. Summed in 64 bits so
    // that large counts cannot wrap.
    polygons += reinterpret_cast<const dtMeshHeader*>(data)->polyCount;
  }
  if (polygons != file.polygons) return fail("damaged (polygon count)");
  polygons_ = file.polygons;
  if (!finish()) return fail("it holds no walkable polygon");
  // Detour's searches visit every tile position their box covers: tiles spread over far more
  // positions than a mesh holds tiles would make every search walk them all.
  double across = ((hi_.x - lo_.x) / file.params.tileWidth + 2) *
                  ((hi_.z - lo_.z) / file.params.tileHeight + 2);
  // The two spare positions on each axis weigh most on a thin strip: 16384 tiles by 1 gives 16386
  // * 3 = 49158, still within the 65536 allowed.
  if (!(across <= 4.0 * (1 << 14))) return fail("damaged (tiles spread past their grid)");
  return true;
}

std::optional<glm::vec3> NavMesh::nearest_point(glm::vec3 p, float max_distance) const {
  // Detour measures squared distances in floats: past these they overflow, and its nearest-edge
  // search then finds no edge and reads through a null pointer.
  constexpr float kFar = 1e8f;
  // The comparisons are negated so that a NaN coordinate or distance is refused as well.
  if (empty() || !(max_distance >= 0) || !(glm::abs(p.x) <= kFar) || !(glm::abs(p.y) <= kFar) ||
      !(glm::abs(p.z) <= kFar))
    return std::nullopt;
  float ext[3];
  for (int a = 0; a < 3; ++a) {
    // Reaches just past the far side of the mesh, so a huge max_distance does not make the search
    // visit endless tile positions. For bounds 0 to 100 and p at 30, the cap is 70 + 1 = 71.
    float to_far_side = std::max(std::abs(p[a] - lo_[a]), std::abs(p[a] - hi_[a])) + 1;
    ext[a] = std::min(max_distance, a == 1 ? kFar : to_far_side);
  }
  dtPolyRef ref = 0;
  float out[3];
  // The search can succeed without finding a polygon, so the reference is tested too.
  if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, filter_.get(), &ref, out)) || !ref)
    return std::nullopt;
  glm::vec3 q(out[0], out[1], out[2]);
  // The search box reaches farther at its corners than the distance asked for: with a limit of 10,
  // a point 8 away on both x and z is inside the box but 11.3 away.
  if (glm::distance(p, q) > max_distance) return std::nullopt;
  return q;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls it tight into
// corners. An unreachable goal still gives a path, to the closest place found, with complete left
// false.
std::optional<NavPath> NavMesh::find_path(glm::vec3 from, glm::vec3 to) const {
  if (empty()) return std::nullopt;
  dtPolyRef a = 0, b = 0;
  float sa[3], sb[3];
  query_->findNearestPoly(&from.x, kAgentExtents, filter_.get(), &a, sa);
  query_->findNearestPoly(&to.x, kTargetExtents, filter_.get(), &b, sb);
  if (!a || !b) return std::nullopt;
  std::vector<dtPolyRef> polys(kMaxPath);
  int n = 0;
  dtStatus st = query_->findPath(a, b, sa, sb, filter_.get(), polys.data(), &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return std::nullopt;
  float end[3];
  dtVcopy(end, sb);
  // When the search stopped short, the path ends at the point of its last polygon nearest the
  // goal; the goal itself lies outside the chain.
  if (polys[n - 1] != b) query_->closestPointOnPoly(polys[n - 1], sb, end, nullptr);
  std::vector<float> pts(kMaxPath * 3);
  int np = 0;
  if (dtStatusFailed(query_->findStraightPath(sa, end, polys.data(), n, pts.data(), nullptr,
                                              nullptr, &np, kMaxPath)))
    return std::nullopt;
  NavPath path;
  path.complete = polys[n - 1] == b && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  for (int i = 0; i < np; ++i)
    path.corners.emplace_back(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
  return path;
}

// Looks the point up on the running system's mesh; with no engine, system or mesh there is simply
// no answer.
std::optional<glm::vec3> NavMesh::sample_position(glm::vec3 p, float max_distance) {
  if (!Engine::has_current()) return std::nullopt;
  auto* sys = engine().system<NavigationSystem>();
  const NavMesh* m = sys ? sys->mesh() : nullptr;
  return m ? m->nearest_point(p, max_distance) : std::nullopt;
}

// ---- agents ---------------------------------------------------------------------------------

void NavAgent::bind(ClassBuilder<NavAgent>& b) {
  b.field("speed", &NavAgent::speed)
      .field("angularSpeed", &NavAgent::angular_speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("stoppingDistance", &NavAgent::stopping_distance)
      .field("isStopped", &NavAgent::is_stopped)
      .field("updateRotation", &NavAgent::update_rotation)
      .field("destination", &NavAgent::destination)
      .field("remainingDistance", &NavAgent::remaining_distance)
      .op("ResetPath", &NavAgent::reset_path);
}
PRAIRIE_TYPE(NavAgent)

NavAgent::NavAgent() = default;

NavAgent::~NavAgent() {
  // The system clears registered_ in its own destructor, so an agent that outlives it does not
  // call into it here.
  if (registered_ && Engine::has_current())
    if (auto* s = engine().system<NavigationSystem>()) s->remove(*this);
}

void NavAgent::on_enable() {
  if (auto* s = engine().system<NavigationSystem>()) s->add(*this);
}

void NavAgent::on_disable() {
  if (auto* s = engine().system<NavigationSystem>()) s->remove(*this);
}

// Drops everything tied to the current mesh. destination and requested_ keep their equal values,
// so an agent does not set off again by itself on a new mesh: that takes a changed destination or
// a call to set_destination.
void NavAgent::forget() {
  corridor_.reset();
  mesh_ = nullptr;
  has_path_ = on_mesh_ = complete_ = false;
  remaining_distance = 0;
  current_speed_ = 0;
  velocity_ = glm::vec3(0);
}

// Ties the agent to the polygon nearest p, within kAgentExtents, and drops its path. It does not
// move the object; callers that change or accept a new position must record the transform version
// themselves.
bool NavAgent::place(glm::vec3 p) {
  has_path_ = complete_ = false;
  remaining_distance = 0;
  on_mesh_ = false;
  if (!mesh_) return false;
  dtPolyRef ref = 0;
  float q[3];
  mesh_->query()->findNearestPoly(&p.x, kAgentExtents, &mesh_->filter(), &ref, q);
  if (!ref) return false;
  if (!corridor_) {
    // Made on first use and kept, since init allocates room for kMaxPath polygons.
    corridor_ = std::make_unique<dtPathCorridor>();
    corridor_->init(kMaxPath);
  }
  corridor_->reset(ref, q);
  on_mesh_ = true;
  return true;
}

bool NavAgent::warp(glm::vec3 p) {
  if (!place(p)) return false;
  const float* q = corridor_->getPos();
  game_object().set_position({q[0], q[1], q[2]});
  // Taken after the move, so the next step does not mistake it for someone else's and place the
  // agent again.
  version_ = game_object().transform_version();
  return true;
}

void NavAgent::reset_path() {
  has_path_ = complete_ = false;
  remaining_distance = 0;
  // Shrinks the corridor to the polygon underfoot, so the agent stays on the mesh without a goal.
  if (corridor_ && on_mesh_) corridor_->reset(corridor_->getFirstPoly(), corridor_->getPos());
}

bool NavAgent::set_destination(glm::vec3 target) {
  // Both are set even if planning fails below; otherwise step would see a difference and search
  // again every frame.
  destination = requested_ = target;
  has_path_ = complete_ = false;
  remaining_distance = 0;
  if (!mesh_ || !on_mesh_ || !corridor_) return false;
  auto* q = mesh_->query();
  dtPolyRef end = 0;
  float ep[3];
  q->findNearestPoly(&target.x, kTargetExtents, &mesh_->filter(), &end, ep);
  if (!end) return false;
  std::vector<dtPolyRef> path(kMaxPath);
  int n = 0;
  // Starts from the corridor's own polygon instead of searching by position, so an agent under a
  // bridge is not taken for one on top of it.
  dtStatus st = q->findPath(corridor_->getFirstPoly(), end, corridor_->getPos(), ep,
                            &mesh_->filter(), path.data(), &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return false;
  // An unreachable target still returns true: the agent walks to the nearest point found, and
  // complete_ records that it falls short.
  complete_ = path[n - 1] == end && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  if (!complete_) q->closestPointOnPoly(path[n - 1], ep, ep, nullptr);
  corridor_->setCorridor(ep, path.data(), n);
  has_path_ = true;
  float left = 0;
  auto line = corner_line();
  for (size_t i = 1; i < line.size(); ++i) left += glm::distance(line[i - 1], line[i]);
  remaining_distance = left;
  return true;
}

// The way ahead as points, beginning with the agent's own position. Needs a corridor and a mesh,
// which callers ensure by checking the agent's state.
std::vector<glm::vec3> NavAgent::corner_line() const {
  float corners[3 * kMaxCorners];
  unsigned char flags[kMaxCorners];
  dtPolyRef polys[kMaxCorners];
  int n =
      corridor_->findCorners(corners, flags, polys, kMaxCorners, mesh_->query(), &mesh_->filter());
  const float* cp = corridor_->getPos();
  std::vector<glm::vec3> line{{cp[0], cp[1], cp[2]}};
  for (int i = 0; i < n; ++i)
    line.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  // A full buffer may hide further corners. The straight leg to the target keeps the line whole,
  // though the distance summed over it can then be shorter than the real way.
  if (n == kMaxCorners) {
    const float* t = corridor_->getTarget();
    line.emplace_back(t[0], t[1], t[2]);
  }
  return line;
}

void NavAgent::step(float dt) {
  if (!mesh_) return;
  GameObject& go = game_object();
  if (go.transform_version() != version_) {  // moved by someone else: start from there
    glm::vec3 keep = destination;
    // Read before place, which clears has_path_; the route is then planned again from the new
    // position.
    bool had = has_path_;
    place(go.position());
    // Recorded even if no mesh was found there, so the search is not repeated until the object
    // moves again.
    version_ = go.transform_version();
    if (had) set_destination(keep);
  }
  if (!on_mesh_) return;
  // destination is a bound field that can be written directly; the comparison notices that and
  // plans the new route.
  if (destination != requested_) set_destination(destination);
  if (!has_path_ || dt <= 0) return;

  std::vector<glm::vec3> line = corner_line();
  glm::vec3 pos = line.front();
  float remaining = 0;
  for (size_t i = 1; i < line.size(); ++i) remaining += glm::distance(line[i - 1], line[i]);
  remaining_distance = remaining;
  float to_go = remaining - stopping_distance;
  // The path is kept, so clearing is_stopped or lowering stopping_distance lets the agent go on
  // without a new search.
  if (is_stopped || to_go <= 1e-3f) {
    current_speed_ = 0;
    velocity_ = glm::vec3(0);
    return;
  }

  float desired = speed;
  // The highest speed from which steady braking still stops within to_go: at 8 m/s² with 1 m left,
  // sqrt(2 * 8 * 1) = 4 m/s.
  if (acceleration > 0) desired = std::min(speed, std::sqrt(2 * acceleration * to_go));
  // Speed changes by at most acceleration * dt in a step, up or down. An acceleration of 0 or less
  // means the wanted speed is reached at once.
  if (acceleration > 0)
    current_speed_ = current_speed_ < desired
                         ? std::min(desired, current_speed_ + acceleration * dt)
                         : std::max(desired, current_speed_ - acceleration * dt);
  else
    current_speed_ = desired;
  current_speed_ =
      std::max(current_speed_, std::min(0.05f, desired));  // never stall short of the goal
  // Capped so that a long frame cannot carry the agent past its stopping point.
  float step = std::min(current_speed_ * dt, to_go);

  // Walk `step` along the corner line.
  glm::vec3 next = pos;
  float left = step;
  for (size_t i = 1; i < line.size() && left > 0; ++i) {
    float seg = glm::distance(line[i - 1], line[i]);
    // left is above 0 here, so seg is too and the division holds. With legs of 1 and 2 m and a
    // step of 1.5, the first leg leaves 0.5, which is a quarter of the second.
    if (seg >= left) {
      next = line[i - 1] + (line[i] - line[i - 1]) * (left / seg);
      left = 0;
    } else {
      next = line[i];
      left -= seg;
    }
  }
  // Slides the position over the mesh surface and drops polygons already passed. The result may
  // differ from next, so the object, velocity and distance all use what the corridor reports.
  corridor_->movePosition(&next.x, mesh_->query(), &mesh_->filter());
  const float* np = corridor_->getPos();
  glm::vec3 moved(np[0], np[1], np[2]);
  velocity_ = (moved - pos) / dt;
  remaining_distance = std::max(0.0f, remaining - glm::distance(pos, moved));

  go.set_position(moved);
  // Aims at the first corner from where the step began. Height is removed so the agent stays
  // upright on slopes.
  glm::vec3 heading = line.size() > 1 ? line[1] - pos : glm::vec3(0);
  heading.y = 0;
  if (update_rotation && glm::length(heading) > 1e-4f) {
    glm::quat want = glm::quatLookAtLH(glm::normalize(heading), glm::vec3(0, 1, 0));
    glm::quat have = go.rotation();
    float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(have) * want)));
    float turn = angular_speed * dt;
    // Turns by at most angular_speed * dt: at 120 degrees a second and 0.05 s that is 6 degrees,
    // so an agent 30 degrees off covers 0.2 of the way. Tiny angles snap, which keeps the divisor
    // away from zero.
    go.set_rotation(angle <= turn || angle < 1e-3f ? want : glm::slerp(have, want, turn / angle));
  }
  // Read after both the move and the turn, so neither looks like an outside change next time.
  version_ = go.transform_version();
}

// ---- the system -----------------------------------------------------------------------------

namespace {

// World-space triangles of one collider, appended to the build input.
void add_collider(const Collider& c, bool walk, std::vector<glm::vec3>& v, std::vector<int>& t,
                  std::vector<bool>& w) {
  glm::mat4 m = c.game_object().local_to_world();
  auto put = [&](glm::vec3 local) {
    // The centre is added before the matrix is applied, so the object's rotation and scale act on
    // the offset too.
    v.push_back(glm::vec3(m * glm::vec4(local + c.center, 1)));
    return static_cast<int>(v.size() - 1);
  };
  auto box = [&](glm::vec3 h) {
    int base = static_cast<int>(v.size());
    // Each bit of i picks a side: 1 for x, 2 for y, 4 for z. Corner 5 is +x, -y, +z; the face
    // table below depends on this numbering.
    for (int i = 0; i < 8; ++i) put({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    // Faces wound counter-clockwise seen from outside with +y up, as Recast expects.
    static const int faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4},
                                     {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},
                                     {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (auto& f : faces) {
      t.insert(t.end(), {base + f[0], base + f[1], base + f[2]});
      w.push_back(walk);
    }
  };
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    box(glm::abs(b->size) * 0.5f);
  } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    // Spheres and capsules are baked as the boxes around them, so they block slightly more than
    // their true shape.
    box(glm::vec3(std::abs(s->radius)));
  } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    glm::vec3 h(std::abs(k->radius));
    // The half height is at least the radius: radius 0.5 and height 2 along y give half sizes 0.5,
    // 1, 0.5. The clamp keeps a bad direction from indexing outside the vector.
    h[std::clamp(k->direction, 0, 2)] = std::max(std::abs(k->radius), std::abs(k->height) * 0.5f);
    box(h);
  } else if (auto* mc = dynamic_cast<const MeshCollider*>(&c)) {
    const auto& mv = mc->mesh_vertices();
    const auto& mt = mc->mesh_triangles();
    int base = static_cast<int>(v.size());
    // All vertices are added, used or not, so that mesh index i becomes base + i.
    for (auto& p : mv) put(p);
    for (size_t i = 0; i + 2 < mt.size(); i += 3) {
      bool ok = true;
      for (size_t j = 0; j < 3; ++j)
        ok = ok && mt[i + j] >= 0 && static_cast<size_t>(mt[i + j]) < mv.size();
      // Drops just the broken triangle; passed on, its index would make build refuse the whole
      // input or pick another shape's vertex.
      if (!ok) continue;
      t.insert(t.end(), {base + mt[i], base + mt[i + 1], base + mt[i + 2]});
      w.push_back(walk);
    }
  }
}

// Keeps the most recently used baked meshes within the limits, so edited scenes (and test
// runs, which share the cache) do not fill the disk, and removes the temporary files of saves
// that never finished (their writer was killed, or its disk filled).
void prune_cache(const std::string& dir, size_t max_files, uintmax_t max_bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  struct Found {
    fs::file_time_type used;
    uintmax_t bytes;
    fs::path path;
  };
  std::vector<Found> found;
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Leaves files of other names in the folder alone.
    if (name.rfind("navmesh-", 0) != 0) continue;
    std::error_code e1, e2;
    if (size_t tmp = name.find(".bin.tmp-"); tmp != std::string::npos) {
      // A writer in another PID namespace cannot be seen; no save takes an hour.
      std::string path = it->path().string();
      // The second argument is the path cut after ".bin", the file the save was meant for:
      // "/c/navmesh-1.bin.tmp-9" gives "/c/navmesh-1.bin".
      if (is_stale_temporary(path, path.substr(0, path.size() - name.size() + tmp + 4)) ||
          fs::last_write_time(it->path(), e1) < an_hour_ago)
        fs::remove(it->path(), e2);
      continue;
    }
    if (it->path().extension() != ".bin") continue;
    Found f{fs::last_write_time(it->path(), e1), fs::file_size(it->path(), e2), it->path()};
    // A file that vanished meanwhile, perhaps pruned by another run, is passed over.
    if (!e1 && !e2) found.push_back(std::move(f));
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.used > b.used; });
  uintmax_t total = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    total += found[i].bytes;
    // The newest file stays even if it alone exceeds the limit. total also counts removed files,
    // so once it is over, every older file goes as well.
    if (i > 0 && (i >= max_files || total > max_bytes)) fs::remove(found[i].path, ec);
  }
}

}  // namespace

NavigationSystem::~NavigationSystem() {
  // Agents may outlive the system; this cuts their mesh pointers and stops their destructors from
  // calling back.
  for (auto* a : agents_) {
    a->forget();
    a->registered_ = false;
  }
}

bool NavigationSystem::rebuild(const NavBuildSettings& s) {
  NavInput in = gather();
  // Before the mesh is freed, since agents hold pointers and polygon references into it.
  for (auto* a : agents_) a->forget();
  mesh_.reset();
  from_cache_ = false;
  auto m = std::make_unique<NavMesh>();
  std::string file;
  uint64_t key = 0;
  // Without a cache folder, or with nothing to bake, file stays empty, which turns off loading,
  // saving and pruning below.
  if (!cache_dir_.empty() && (!in.triangles.empty() || !in.terrains.empty())) {
    key = in.key(s);
    file = fmt::format("{}/navmesh-{:016x}.bin", cache_dir_, key);
    std::error_code ec;
    // Examines the entry itself, not what a link leads to, so a dangling link counts as present
    // and its failed load is reported.
    auto kind = std::filesystem::symlink_status(file, ec).type();
    if (kind != std::filesystem::file_type::not_found) {
      std::string why;
      if (m->load(file, key, &why)) {
        from_cache_ = true;
        // Marks it recently used, so pruning the cache keeps it.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
        spdlog::debug("navigation: loaded the baked mesh {} ({} tiles)", file, m->tile_count());
      } else {
        spdlog::warn("navigation: the baked mesh {} is {}; baking again", file, why);
        // The bake is renamed over whatever stands there, except a directory.
        if (kind == std::filesystem::file_type::directory) std::filesystem::remove_all(file, ec);
      }
    }
  }
  bool ok = from_cache_;
  if (!from_cache_) {
    // Fast bakes stay quiet; a slow one says how far it is about once a second.
    auto began = std::chrono::steady_clock::now();
    auto told = began;
    auto hear = [&](float p) {
      report(p);
      auto now = std::chrono::steady_clock::now();
      if (p < 1 && now - told >= std::chrono::seconds(1)) {
        told = now;
        spdlog::info("navigation: baking the navigation mesh, {:.0f}% done", p * 100);
      }
    };
    report(0);
    ok = m->build(in, s, hear);
    report(1);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (took >= 1) spdlog::info("navigation: baked {} tiles in {:.1f} s", m->tile_count(), took);
    // A failed save is only warned about: the fresh mesh is still used.
    if (ok && !file.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(cache_dir_, ec);
      if (!m->save(file, key))
        spdlog::warn("navigation: could not keep the baked mesh in {}; the next load bakes again",
                     cache_dir_);
    }
  }
  if (!file.empty()) prune_cache(cache_dir_, cache_files_, cache_bytes_);
  if (ok) mesh_ = std::move(m);
  // Runs after a failed bake too, so agents pick up whatever mesh() now returns. Versions are
  // renewed because place leaves them alone.
  for (auto* a : agents_) {
    a->mesh_ = mesh();
    a->place(a->game_object().position());
    a->version_ = a->game_object().transform_version();
  }
  return ok;
}

NavInput NavigationSystem::gather() const {
  NavInput in;
  for (NavSurface* surf : engine_.find_all<NavSurface>()) {
    if (!surf->is_active_and_enabled()) continue;
    std::vector<Collider*> cols;
    if (surf->include_children)
      surf->game_object().get_components_in_children<Collider>(cols);
    else if (auto* c = surf->game_object().get_component<Collider>())
      cols.push_back(c);
    for (Collider* c : cols) {
      // Triggers do not block movement, so they leave no mark on the mesh.
      if (!c->is_active_and_enabled() || c->is_trigger) continue;
      if (auto* t = dynamic_cast<const Terrain*>(c)) {
        // A terrain is listed once, and the first surface found over it decides whether it is
        // walkable.
        bool seen = std::any_of(in.terrains.begin(), in.terrains.end(),
                                [t](const NavInput::Ground& g) { return g.terrain == t; });
        if (!seen) in.terrains.push_back({t, surf->walkable});
      } else {
        add_collider(*c, surf->walkable, in.vertices, in.triangles, in.walkable);
      }
    }
  }
  // The ground is walked on without saying so; a NavSurface over it can still say otherwise.
  for (Terrain* t : engine_.find_all<Terrain>()) {
    if (!t->is_active_and_enabled()) continue;
    bool seen = std::any_of(in.terrains.begin(), in.terrains.end(),
                            [t](const NavInput::Ground& g) { return g.terrain == t; });
    if (!seen) in.terrains.push_back({t, true});
  }
  return in;
}

std::string NavigationSystem::cache_directory() {
  // Only an absolute path is accepted here, as the XDG rules ask; otherwise the home folder is
  // tried.
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/')
    return std::string(x) + "/prairie";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.cache/prairie";
  return "";
}

void NavigationSystem::report(float p) {
  progress_ = p;
  if (listener_) listener_(p);
}

void NavigationSystem::scene_unloading(Scene&) {
  // Agents stay registered and are placed again by the next rebuild.
  for (auto* a : agents_) a->forget();
  mesh_.reset();
}

void NavigationSystem::add(NavAgent& a) {
  // Keeps an agent from being listed twice, which would step it twice a frame.
  if (a.registered_) return;
  a.registered_ = true;
  agents_.push_back(&a);
  // May be null before the first bake; the agent then waits, and rebuild places it.
  a.mesh_ = mesh();
  if (!a.place(a.game_object().position()))
    spdlog::debug("navigation: {} is not on a navigation mesh", a.describe());
  a.version_ = a.game_object().transform_version();
}

void NavigationSystem::remove(NavAgent& a) {
  // Both on_disable and the destructor may call this; the second call does nothing.
  if (!a.registered_) return;
  a.registered_ = false;
  std::erase(agents_, &a);
  a.forget();
}

void NavigationSystem::animation_step(float dt) {
  // Works on a copy made of handles: if an agent is destroyed or disabled while others move, its
  // handle gives null or registered_ is false, and it is skipped.
  std::vector<Handle<NavAgent>> list(agents_.begin(), agents_.end());
  for (auto& h : list)
    if (NavAgent* a = h.get(); a && a->registered_) a->step(dt);
}

}  // namespace prairie
