/*
 * Hands out slots of one shared table, reusing the most recently freed first; removal bumps the
 * slot's generation, so handles to the old object stop matching.
 */
#include "platform/core/handle.h"

namespace prairie {

std::vector<HandleTable::Slot>& HandleTable::slots() {
  static std::vector<Slot> s;
  return s;
}
std::vector<uint32_t>& HandleTable::free_list() {
  static std::vector<uint32_t> f;
  return f;
}

HandleId HandleTable::add(Object* o) {
  auto& t = slots();
  auto& f = free_list();
  uint32_t idx;
  if (!f.empty()) {
    idx = f.back();
    f.pop_back();
  } else {
    t.push_back({});
    // Read after the push, so it is the 1-based index: the first object gets 1, and 0 stays free
    // for unset.
    idx = static_cast<uint32_t>(t.size());
  }
  Slot& s = t[idx - 1];
  s.ptr = o;
  return {idx, s.gen};
}

void HandleTable::remove(HandleId id) {
  auto& t = slots();
  if (id.index == 0 || id.index > t.size()) return;
  Slot& s = t[id.index - 1];
  if (s.gen != id.gen) return;
  s.ptr = nullptr;
  if (++s.gen == 0) s.gen = 1;  // generation 0 never names a live slot
  free_list().push_back(id.index);
}

size_t HandleTable::live_count() {
  size_t n = 0;
  for (auto& s : slots()) n += s.ptr != nullptr;
  return n;
}

}  // namespace prairie
