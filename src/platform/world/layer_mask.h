#pragma once
// A set of layers for ray casts and overlaps. Content writes the layer names from the build
// list's layer table (["Default", "BottleLayer"]) or the bits as a whole number.
#include <cstdint>
#include <string>

#include "platform/core/reflection.h"

namespace prairie {

struct LayerMask {
  uint32_t bits = 0;
  bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  static void load_field(LayerMask& m, const json& j, LoadContext& ctx, const std::string& path);
};

}  // namespace prairie
