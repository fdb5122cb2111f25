#pragma once
// The baked navigation mesh as a cache file: a header (magic, format, size of a polygon
// reference, key of the inputs, mesh parameters, polygons, tiles, checksum of what follows),
// then each tile as its size and Detour's bytes for it.
//
// The checksum only tells a torn or damaged file from a sound one. The file lives in a folder
// anyone running the game can write, and Detour trusts the counts and indices inside a tile
// (a vertex index past the tile's vertices is read wherever it points), so every tile is checked
// against the layout a bake makes before Detour is given it.
#include <DetourNavMesh.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace prairie {

// A 64-bit hash over words, for cache keys and file checksums (not for security).
struct NavHash {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  void mix(uint64_t w) {
    h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, b + i, 8);
      mix(w);
    }
    uint64_t tail = n;
    for (; i < n; ++i) tail = (tail << 8) | b[i];
    mix(tail);
  }
  template <class T>
  void put(const T& v) {
    bytes(&v, sizeof v);
  }
};

inline constexpr uint32_t kNavCacheFormat = 1;  // raise when the bake or the file changes
// The header's size; the key of the inputs is the 8 bytes from kNavCacheKeyAt, the checksum of
// what follows the header its last 8 bytes.
inline constexpr size_t kNavCacheKeyAt = 16;
inline constexpr size_t kNavCacheHeadBytes = 8 + 4 + 4 + 8 + sizeof(dtNavMeshParams) + 4 + 4 + 8;
// A cache file larger than this is not one the game wrote: refused unread, and baked again.
inline constexpr size_t kMaxNavCacheBytes = size_t{256} << 20;

struct NavCacheFile {
  uint64_t key = 0;
  dtNavMeshParams params{};
  int32_t polygons = 0;
  std::vector<std::string_view> tiles;  // views into the bytes the file was read from
};

std::string encode_nav_cache(const NavCacheFile& file);
// The file's parts when `bytes` is a sound file of this format baked for `key`; false with a
// reason ("baked from other inputs", "damaged (checksum mismatch)", ...) otherwise. Tiles are
// not checked here: see check_nav_tile.
bool decode_nav_cache(std::string_view bytes, uint64_t key, NavCacheFile& out, std::string* why);
// Mesh parameters a bake could have made: finite, tiles at least 10 cm wide (a search visits
// every tile position its box covers), at most 2^14 tiles.
bool check_nav_params(const dtNavMeshParams& p, std::string* why);
// Whether `size` bytes at `data` are a tile Detour can be given: its header's counts match its
// size exactly, every index (polygon vertices, neighbours, detail meshes and triangles, bounding
// volume nodes) stays inside its array, every coordinate is finite, and it has no off-mesh
// connections (a bake makes none). Reads `data` unaligned.
bool check_nav_tile(const unsigned char* data, size_t size, const dtNavMeshParams& params,
                    std::string* why);

}  // namespace prairie
