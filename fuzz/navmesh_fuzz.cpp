// The navigation cache's reader on a fuzzed file. Each input is read twice: as it comes (the
// header and checksum checks), and sealed with a checksum that matches, so that the tile checks
// are reached. Detour trusts every tile that passes them, so a mesh that loads is then walked:
// nearest points and paths between the middles of its tiles. A crash or a sanitizer report is
// a finding.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <DetourNavMesh.h>
#include <spdlog/spdlog.h>

#include "platform/base/log.h"
#include "platform/world/nav_cache_file.h"
#include "platform/world/navigation.h"

using namespace prairie;

namespace {

void walk(const NavMesh& m) {
  const dtNavMesh* d = m.detour();
  std::vector<glm::vec3> middles;
  for (int i = 0; i < d->getMaxTiles() && middles.size() < 16; ++i) {
    const dtMeshTile* t = d->getTile(i);
    if (!t || !t->header) continue;
    const float* lo = t->header->bmin;
    const float* hi = t->header->bmax;
    middles.emplace_back((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  }
  for (size_t i = 0; i < middles.size(); ++i) {
    (void)m.nearest_point(middles[i], 50);
    (void)m.find_path(middles[i], middles[(i + 1) % middles.size()]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    spdlog::set_level(spdlog::level::off);
    return true;
  }();
  (void)quiet;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  uint64_t key = 0;
  if (size >= kNavCacheKeyAt + sizeof key) std::memcpy(&key, bytes.data() + kNavCacheKeyAt, 8);
  for (bool seal : {false, true}) {
    if (seal) {
      if (size < kNavCacheHeadBytes) break;
      NavHash sum;
      sum.bytes(bytes.data() + kNavCacheHeadBytes, size - kNavCacheHeadBytes);
      std::memcpy(bytes.data() + kNavCacheHeadBytes - 8, &sum.h, 8);
    }
    NavMesh m;
    if (m.load_bytes(bytes, key)) walk(m);
  }
  return 0;
}
