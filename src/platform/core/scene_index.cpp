/*
 * Keeps components in buckets and tagged objects in lists, with each member storing its own slot
 * so that it can be taken out without a search. The tables are made on first use and shared by all
 * the functions here. A stored slot has to match the member's real position, so the lists may
 * change only through add(), remove(), tag_changed() and remove_tagged().
 */
#include "platform/core/scene_index.h"

#include <unordered_map>

#include "platform/core/object.h"

namespace prairie {

namespace {

struct BucketKey {
  std::type_index cpp;
  const TypeInfo* type;
  bool operator==(const BucketKey&) const = default;
};
struct BucketKeyHash {
  size_t operator()(const BucketKey& k) const {
    return k.cpp.hash_code() ^ (std::hash<const void*>()(k.type) << 1);
  }
};

// Never freed: components may outlive any other static at exit.
struct Tables {
  std::unordered_map<BucketKey, ComponentBucket*, BucketKeyHash> by_key;
  std::vector<ComponentBucket*> buckets;
  std::map<std::string, std::vector<GameObject*>, std::less<>> by_tag;
};
Tables& tables() {
  static Tables* t = new Tables;
  return *t;
}

// Moves the last element into the freed slot: taking slot 0 from [A, B, C] leaves [C, B] with C's
// slot set to 0. The order of the list is therefore not kept.
template <class T>
void take_out(std::vector<T*>& v, uint32_t slot, uint32_t T::*slot_of) {
  v[slot] = v.back();
  v[slot]->*slot_of = slot;
  v.pop_back();
}

}  // namespace

void SceneIndex::add(Component& c) {
  if (c.bucket_) return;
  Tables& t = tables();
  BucketKey key{std::type_index(typeid(c)), c.type_};
  auto it = t.by_key.find(key);
  if (it == t.by_key.end()) {
    auto* b = new ComponentBucket{key.cpp, key.type, {}};
    t.buckets.push_back(b);
    it = t.by_key.emplace(key, b).first;
  }
  c.bucket_ = it->second;
  c.bucket_slot_ = static_cast<uint32_t>(c.bucket_->items.size());
  c.bucket_->items.push_back(&c);
}

void SceneIndex::remove(Component& c) {
  if (!c.bucket_) return;
  take_out(c.bucket_->items, c.bucket_slot_, &Component::bucket_slot_);
  c.bucket_ = nullptr;
}

// Expects tag_ to hold the new tag already while tag_slot_ still belongs to the old one, so the
// removal must come before the slot is overwritten.
void SceneIndex::tag_changed(GameObject& g, const std::string& old_tag) {
  auto& by_tag = tables().by_tag;
  if (old_tag != kUntagged) {
    auto it = by_tag.find(old_tag);
    if (it != by_tag.end()) take_out(it->second, g.tag_slot_, &GameObject::tag_slot_);
  }
  if (g.tag_ != kUntagged) {
    auto& v = by_tag[g.tag_];
    g.tag_slot_ = static_cast<uint32_t>(v.size());
    v.push_back(&g);
  }
}

void SceneIndex::remove_tagged(GameObject& g) {
  if (g.tag_ == kUntagged) return;
  auto& by_tag = tables().by_tag;
  auto it = by_tag.find(g.tag_);
  if (it != by_tag.end()) take_out(it->second, g.tag_slot_, &GameObject::tag_slot_);
}

const std::vector<GameObject*>* SceneIndex::tagged(std::string_view tag) {
  auto& by_tag = tables().by_tag;
  auto it = by_tag.find(tag);
  return it == by_tag.end() ? nullptr : &it->second;
}

const std::vector<ComponentBucket*>& SceneIndex::buckets() {
  return tables().buckets;
}

}  // namespace prairie
