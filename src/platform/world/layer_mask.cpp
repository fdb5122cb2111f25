/*
 * Reads a layer mask from JSON, either as the raw 32 bits or as a list of names, each looked up in
 * the content's layer table and added as one bit.
 */
#include "platform/world/layer_mask.h"

#include <nlohmann/json.hpp>

#include "platform/core/content.h"

namespace prairie {

void LayerMask::load_field(LayerMask& m, const json& j, LoadContext& ctx, const std::string& path) {
  if (j.is_number_integer()) {
    long long v = j.get<long long>();
    if (v < 0 || v > 0xffffffffLL) ctx.fail(path, "a layer mask is 0 to 4294967295");
    m.bits = static_cast<uint32_t>(v);
    return;
  }
  if (!j.is_array()) ctx.fail(path, "expected a list of layer names or a whole number");
  m.bits = 0;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = path + "/" + std::to_string(i);
    if (!j[i].is_string()) ctx.fail(at, "expected a layer name");
    int layer = ctx.content ? ctx.content->layers().index_of(j[i].get<std::string>()) : -1;
    if (layer < 0) ctx.fail(at, "no layer named \"" + j[i].get<std::string>() + "\"");
    // Layer 3 adds the value 8, and a name listed twice changes nothing.
    m.bits |= 1u << layer;
  }
}

}  // namespace prairie
