// Look-ups through the indexes of component types and tags give what a walk of the scenes
// gives, in the same order, however the objects were made, moved, switched and destroyed.
#include "platform/core/scene_index.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/core/engine.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Makes random changes to a scene and, after each round, compares the engine's indexed look-ups
// with a plain recursive walk of the same scenes. The results are compared as vectors, so order
// counts as well as content: active scene first, then the persistent one, and in the tag walk a
// parent before its children. Part and Other are registered types; Wheel derives from Part without
// being registered, which separates look-up by C++ type from look-up by registered type.
struct Part : Behaviour {
  static void bind(ClassBuilder<Part>&) {}
};
struct Wheel : Part {};  // not registered: found by its C++ type only
struct Other : Behaviour {
  static void bind(ClassBuilder<Other>&) {}
};

// The walk the look-ups replaced.
template <class T>
std::vector<T*> walk_components(Engine& e, bool include_inactive) {
  std::vector<T*> out;
  for (Scene* s : {e.active_scene(), &e.persistent_scene()})
    for (auto& r : s->roots()) r->get_components_in_children<T>(out, include_inactive);
  return out;
}
std::vector<GameObject*> walk_tagged(Engine& e, const std::string& tag, bool include_inactive) {
  std::vector<GameObject*> out;
  // A std::function because the lambda calls itself.
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    // Stops the whole branch: below an inactive object nothing is active in the hierarchy.
    if (!include_inactive && !g->active_in_hierarchy()) return;
    if (g->tag() == tag) out.push_back(g);
    for (auto& c : g->children()) walk(c.get());
  };
  for (Scene* s : {e.active_scene(), &e.persistent_scene()})
    for (auto& r : s->roots()) walk(r.get());
  return out;
}

TEST(SceneIndexTest, LookUpsMatchAWalkThroughRandomChanges) {
  Engine e(bare_options());
  const TypeInfo* part_type = TypeRegistry::get().find("IndexPart");
  ASSERT_TRUE(part_type);
  // The fixed seed makes a failing round repeat. mt19937 yields the same numbers everywhere, and
  // plain modulo keeps it so, where the standard distributions may differ between libraries.
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  // Handles, not pointers, because the changes below destroy objects while they are still listed
  // here.
  std::vector<Handle<GameObject>> objects;
  auto live = [&] {
    std::erase_if(objects, [](auto& h) { return !h; });
    return objects.size();
  };
  const std::vector<std::string> tags{"A", "B", "Untagged"};
  size_t most_found = 0;

  for (int round = 0; round < 60; ++round) {
    for (int op = 0; op < 25; ++op) {
      // Drops dead handles before anything is picked, so objects[pick(n)] is a live one.
      size_t n = live();
      GameObject* some = n ? objects[pick(n)].get() : nullptr;
      // With no objects left the kind can only be 0, so the other cases may use some without a
      // null check.
      size_t kind = pick(n ? 13 : 1);
      // Kinds 9 to 12 count as 0 too, which makes 5 of the 13 outcomes a new object.
      switch (kind >= 9 ? 0 : kind) {  // mostly new objects, so the scene grows
        case 0: {  // a new object, at the root or below another, with components
          GameObject* g = e.create_object("o", pick(3) && some ? some : nullptr);
          objects.emplace_back(g);
          if (pick(2)) g->add_component<Part>();
          if (pick(2)) g->add_component<Wheel>();
          if (pick(3) == 0) g->add_component<Other>();
          break;
        }
        case 1: {
          // This may be the object itself or one below it, so impossible parents are asked for as
          // well; one time in four the object goes to the root.
          GameObject* to = objects[pick(n)].get();
          some->set_parent(pick(4) ? to : nullptr);
          break;
        }
        case 2:
          some->set_active(!some->active_self());
          break;
        case 3:
          some->set_tag(tags[pick(tags.size())]);
          break;
        case 4:
          // Outside a frame this takes effect at once. Letting one try in three through keeps the
          // scene growing.
          if (pick(3) == 0) e.destroy(some);
          break;
        case 5:
          if (!some->components().empty())
            e.destroy(some->components()[pick(some->components().size())].get());
          break;
        case 6:
          if (pick(4) == 0) e.keep_across_loads(some);
          break;
        case 7:
          some->add_component<Wheel>();
          break;
        case 8:
          if (auto* c = some->get_component<Part>()) c->set_enabled(!c->enabled());
          break;
      }
    }
    for (bool inactive : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " inactive " << inactive);
      EXPECT_EQ(e.find_all<Part>(inactive), walk_components<Part>(e, inactive));
      // Remembers the largest result, so the final check can tell that the look-ups were not
      // compared on nearly empty scenes.
      most_found = std::max(most_found, e.find_all<Component>(inactive).size());
      EXPECT_EQ(e.find_all<Wheel>(inactive), walk_components<Wheel>(e, inactive));
      EXPECT_EQ(e.find_all<Component>(inactive), walk_components<Component>(e, inactive));
      auto by_type = e.find_all_of(*part_type, inactive);
      // The look-up by registered type has its own expected list: a Part in C++ counts here only
      // if it has type information and that is an IndexPart. The null check comes first because
      // type() may give nothing.
      std::vector<Component*> parts_registered;
      for (Part* p : walk_components<Part>(e, inactive))
        if (p->type() && p->type()->is_a(*part_type)) parts_registered.push_back(p);
      EXPECT_EQ(by_type, parts_registered);
      for (const std::string& tag : tags)
        EXPECT_EQ(e.find_with_tag(tag, inactive), walk_tagged(e, tag, inactive)) << tag;
    }
  }
  EXPECT_GT(most_found, 100u) << "the changes built a scene worth looking through";
}

}  // namespace
}  // namespace prairie::testing

// The test looks the type up by this name. Registered names are shared across the program, and a
// clash would stop engines from starting, so it has to stay unique.
PRAIRIE_TYPE_NAMED(prairie::testing::Part, "IndexPart")
PRAIRIE_TYPE_NAMED(prairie::testing::Other, "IndexOther")
