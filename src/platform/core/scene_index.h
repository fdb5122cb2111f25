#pragma once
// Indexes of the objects in memory: components by type and objects by tag, kept as they are
// attached, destroyed and retagged, so a look-up costs what it finds rather than the size of
// the scene. Main thread only, like the handle table.
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace prairie {

class Component;
class GameObject;
struct TypeInfo;

// The components of one C++ type and one content type.
struct ComponentBucket {
  std::type_index cpp;
  const TypeInfo* type;
  std::vector<Component*> items;
};

class SceneIndex {
 public:
  static void add(Component& c);
  static void remove(Component& c);
  static void tag_changed(GameObject& g, const std::string& old_tag);
  static void remove_tagged(GameObject& g);
  // Objects carrying a tag (never "Untagged", which is not indexed); null when none ever did.
  static const std::vector<GameObject*>* tagged(std::string_view tag);
  // Every bucket ever made, in order of making; buckets are never dropped.
  static const std::vector<ComponentBucket*>& buckets();

  // The buckets whose components are T's, brought up to date with buckets made since.
  template <class T>
  static const std::vector<ComponentBucket*>& buckets_of() {
    struct Cache {
      size_t seen = 0;
      std::vector<ComponentBucket*> match, untested;
    };
    static Cache cache;
    const auto& all = buckets();
    for (; cache.seen < all.size(); ++cache.seen) cache.untested.push_back(all[cache.seen]);
    // One component of a bucket answers for all of it: they share their C++ type.
    std::erase_if(cache.untested, [](ComponentBucket* b) {
      if (b->items.empty()) return false;
      if (dynamic_cast<T*>(b->items.front())) cache.match.push_back(b);
      return true;
    });
    return cache.match;
  }

 private:
  static constexpr std::string_view kUntagged = "Untagged";
};

}  // namespace prairie
