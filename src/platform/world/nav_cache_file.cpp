#include "platform/world/nav_cache_file.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>

namespace prairie {

namespace {

constexpr char kNavCacheMagic[8] = {'P', 'R', 'A', 'I', 'R', 'N', 'A', 'V'};
static_assert(sizeof kNavCacheMagic + 4 + 4 == kNavCacheKeyAt);

bool nav_refused(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

template <class T>
T read_at(const unsigned char* base, size_t index) {
  T v;
  std::memcpy(&v, base + index * sizeof(T), sizeof(T));
  return v;
}

bool finite3(const float* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Far past any bake (whose grid ends at a few thousand kilometres), and near enough that squared
// distances between such points stay finite: Detour's nearest-edge search finds no edge when
// every distance it measures is infinite, and reads through the null it is left with.
bool near3(const float* v) {
  constexpr float kFar = 1e8f;
  return finite3(v) && std::abs(v[0]) <= kFar && std::abs(v[1]) <= kFar && std::abs(v[2]) <= kFar;
}

// DT_DETAIL_EDGE_BOUNDARY for each of a detail triangle's three edges (two bits an edge).
constexpr unsigned char kDetailOutlineEdges = 0x01 | 0x04 | 0x10;

uint64_t align4(uint64_t n) {
  return (n + 3) & ~uint64_t{3};
}

}  // namespace

std::string encode_nav_cache(const NavCacheFile& file) {
  std::string body;
  for (std::string_view t : file.tiles) {
    int32_t size = static_cast<int32_t>(t.size());
    body.append(reinterpret_cast<const char*>(&size), sizeof size);
    body.append(t);
  }
  NavHash sum;
  sum.bytes(body.data(), body.size());
  std::string out;
  auto put = [&](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
  out.append(kNavCacheMagic, sizeof kNavCacheMagic);
  put(kNavCacheFormat);
  put(static_cast<uint32_t>(sizeof(dtPolyRef)));
  put(file.key);
  put(file.params);
  put(file.polygons);
  put(static_cast<int32_t>(file.tiles.size()));
  put(sum.h);
  return out + body;
}

bool decode_nav_cache(std::string_view b, uint64_t key, NavCacheFile& out, std::string* why) {
  out = {};
  if (b.size() < kNavCacheHeadBytes || std::memcmp(b.data(), kNavCacheMagic, sizeof kNavCacheMagic))
    return nav_refused(why, "not a baked navigation mesh");
  size_t at = sizeof kNavCacheMagic;
  auto take = [&](void* v, size_t n) {
    std::memcpy(v, b.data() + at, n);
    at += n;
  };
  uint32_t format = 0, ref = 0;
  uint64_t sum = 0;
  int32_t tiles = 0;
  take(&format, 4);
  take(&ref, 4);
  take(&out.key, 8);
  take(&out.params, sizeof out.params);
  take(&out.polygons, 4);
  take(&tiles, 4);
  take(&sum, 8);
  if (format != kNavCacheFormat || ref != sizeof(dtPolyRef))
    return nav_refused(why, "made by another version");
  if (out.key != key) return nav_refused(why, "baked from other inputs");
  NavHash check;
  check.bytes(b.data() + at, b.size() - at);
  if (check.h != sum) return nav_refused(why, "damaged (checksum mismatch)");
  if (!check_nav_params(out.params, why)) return false;
  if (tiles < 0 || tiles > out.params.maxTiles) return nav_refused(why, "damaged (tile count)");
  for (int32_t i = 0; i < tiles; ++i) {
    int32_t size = 0;
    if (b.size() - at < sizeof size) return nav_refused(why, "damaged (short)");
    take(&size, sizeof size);
    if (size <= 0 || static_cast<size_t>(size) > b.size() - at)
      return nav_refused(why, "damaged (tile size)");
    out.tiles.push_back(b.substr(at, static_cast<size_t>(size)));
    at += static_cast<size_t>(size);
  }
  if (at != b.size()) return nav_refused(why, "damaged (trailing bytes)");
  return true;
}

bool check_nav_params(const dtNavMeshParams& p, std::string* why) {
  if (!finite3(p.orig) || !std::isfinite(p.tileWidth) || !std::isfinite(p.tileHeight) ||
      !(p.tileWidth >= 0.1f) || !(p.tileHeight >= 0.1f) || p.maxTiles <= 0 ||
      p.maxTiles > (1 << 14) || p.maxPolys <= 0 || p.maxPolys > (1 << 22))
    return nav_refused(why, "damaged (mesh parameters)");
  return true;
}

bool check_nav_tile(const unsigned char* data, size_t size, const dtNavMeshParams& params,
                    std::string* why) {
  auto bad = [&](const char* what) {
    return nav_refused(why, fmt::format("damaged (a tile's {})", what));
  };
  if (size < sizeof(dtMeshHeader)) return bad("header");
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return bad("header");
  // A bake makes tiles of one layer on a grid of at most 2^14 tiles, each with polygons.
  if (h.x < 0 || h.y < 0 || h.x >= (1 << 14) || h.y >= (1 << 14) || h.layer != 0)
    return bad("position");
  if (h.polyCount <= 0 || h.polyCount > params.maxPolys || h.vertCount < 3 ||
      h.vertCount >= 0xffff || h.maxLinkCount <= 0 || h.detailMeshCount != h.polyCount ||
      h.detailVertCount < 0 || h.detailTriCount < 0 || h.bvNodeCount < 0 ||
      h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
    return bad("counts");
  // Detour finds each array at the offset these counts give and never compares them with the
  // size it is handed: they must add up to it exactly.
  const uint64_t sizes[] = {
      align4(sizeof(dtMeshHeader)),
      align4(sizeof(float) * 3 * uint64_t(h.vertCount)),
      align4(sizeof(dtPoly) * uint64_t(h.polyCount)),
      align4(sizeof(dtLink) * uint64_t(h.maxLinkCount)),
      align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount)),
      align4(sizeof(float) * 3 * uint64_t(h.detailVertCount)),
      align4(4 * uint64_t(h.detailTriCount)),
      align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount)),
  };
  uint64_t offset[std::size(sizes)], total = 0;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    offset[i] = total;
    total += sizes[i];
  }
  if (total != size) return bad("size");
  const unsigned char* verts = data + offset[1];
  const unsigned char* polys = data + offset[2];
  const unsigned char* details = data + offset[4];
  const unsigned char* detail_verts = data + offset[5];
  const unsigned char* detail_tris = data + offset[6];
  const unsigned char* nodes = data + offset[7];

  if (!near3(h.bmin) || !near3(h.bmax) || !std::isfinite(h.walkableHeight) ||
      !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
    return bad("bounds");
  // Queries quantise points inside the bounds to 16 bits with this factor.
  if (!std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor > 0)) return bad("bounds");
  for (int a = 0; a < 3; ++a)
    if (!(h.bmin[a] <= h.bmax[a]) ||
        !((static_cast<double>(h.bmax[a]) - h.bmin[a]) * h.bvQuantFactor <= 65534.0))
      return bad("bounds");
  for (int i = 0; i < h.vertCount; ++i) {
    float v[3];
    std::memcpy(v, verts + sizeof v * size_t(i), sizeof v);
    if (!near3(v)) return bad("vertices");
  }
  for (int i = 0; i < h.detailVertCount; ++i) {
    float v[3];
    std::memcpy(v, detail_verts + sizeof v * size_t(i), sizeof v);
    if (!near3(v)) return bad("detail vertices");
  }
  for (int i = 0; i < h.polyCount; ++i) {
    const auto p = read_at<dtPoly>(polys, size_t(i));
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      return bad("polygons");
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) return bad("polygon vertices");
      unsigned short n = p.neis[j];
      // 0: no neighbour; 1 + an index: a polygon of this tile; the link flag with a side
      // (0 to 7): a neighbour in the tile on that side.
      bool ok = (n & DT_EXT_LINK) ? (n & ~DT_EXT_LINK) <= 7 : n <= h.polyCount;
      if (!ok) return bad("polygon neighbours");
    }
    const auto d = read_at<dtPolyDetail>(details, size_t(i));
    if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
        uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
      return bad("detail meshes");
    // A detail triangle's corners are the polygon's vertices, then the detail mesh's own. Its
    // fourth byte flags the edges on the polygon's outline: Detour finds the point nearest a
    // polygon among those edges, and reads through a null pointer when there is none.
    bool outline = false;
    for (int t = 0; t < d.triCount; ++t) {
      const unsigned char* tri = detail_tris + 4 * (size_t(d.triBase) + size_t(t));
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= p.vertCount + d.vertCount) return bad("detail triangles");
      outline = outline || (tri[3] & kDetailOutlineEdges) != 0;
    }
    if (!outline) return bad("detail triangles");
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    const auto node = read_at<dtBVNode>(nodes, size_t(i));
    // A leaf names its polygon; any other node how many nodes to skip, past none of the end.
    bool ok = node.i >= 0 ? node.i < h.polyCount
                          : node.i != INT32_MIN && int64_t(i) - node.i <= h.bvNodeCount;
    if (!ok) return bad("bounding volumes");
  }
  return true;
}

}  // namespace prairie
