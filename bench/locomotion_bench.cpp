// A frame of the world with 100 characters and 20 horses moving on a 1 km terrain among
// scattered props, against the same frame with all of them standing. The characters are 80
// walkers on foot and the 20 riders of the horses; each frame every walker runs forward and
// turns a little, every horse gallops and turns.
#include <benchmark/benchmark.h>

#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/packages/locomotion.h"
#include "platform/packages/riding.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"
#include "platform/world/rigidbody.h"
#include "platform/world/terrain.h"

using namespace prairie;

namespace {

// The pointers are not owned: the components belong to objects made by the Engine, so a Crowd must
// not be used after it. Riders are missing from the list because nothing steers them directly;
// they go with their horses.
struct Crowd {
  std::vector<FootMotor*> walkers;
  std::vector<MountMotor*> horses;
};

// One generator with a fixed seed feeds props, walkers and horses in turn, so both benchmarks get
// the same layout. An extra draw anywhere shifts everything placed after it.
Crowd populate(Engine& e) {
  Random r(11);
  GameObject* ground = e.create_object("Ground");
  auto* terrain = ground->add_component<Terrain>();
  terrain->size = {1000, 1000};
  terrain->cell_size = 2;
  terrain->height_scale = 20;
  terrain->seed = 5;
  terrain->rebuild();
  auto on_ground = [&](float x, float z) { return glm::vec3(x, terrain->height(x, z), z); };
  for (int i = 0; i < 400; ++i) {
    GameObject* g = e.create_object("Prop");
    // Half the height of the 1 m box, so its underside rests at the terrain height under its
    // centre.
    g->set_position(on_ground(r.range(-480.0f, 480.0f), r.range(-480.0f, 480.0f)) +
                    glm::vec3(0, 0.5f, 0));
    g->add_component<BoxCollider>()->size = {1, 1, 1};
  }
  Crowd c;
  auto character = [&](glm::vec3 at) {
    GameObject* g = e.create_object("Walker");
    g->set_position(at);
    g->set_euler_angles({0, r.range(0.0f, 360.0f), 0});
    g->add_component<Rigidbody>()->is_kinematic = true;
    auto* cap = g->add_component<CapsuleCollider>();
    cap->radius = 0.35f;
    cap->height = 1.8f;
    // Half of the 1.8 m height, which puts the capsule's lower end at the object's origin.
    cap->center = {0, 0.9f, 0};
    return g;
  };
  for (int i = 0; i < 80; ++i)
    c.walkers.push_back(character({r.range(-300.0f, 300.0f), 0, r.range(-300.0f, 300.0f)})
                            ->add_component<FootMotor>());
  for (int i = 0; i < 20; ++i) {
    GameObject* h = e.create_object("Horse");
    h->set_position(on_ground(r.range(-300.0f, 300.0f), r.range(-300.0f, 300.0f)));
    h->set_euler_angles({0, r.range(0.0f, 360.0f), 0});
    auto* box = h->add_component<BoxCollider>();
    box->size = {0.8f, 1.1f, 2.0f};
    // With a height of 1.1 this spans 0.6 m to 1.7 m above the horse's origin, leaving the space
    // below the body open.
    box->center = {0, 1.15f, 0};
    auto* mount = h->add_component<Mount>();
    c.horses.push_back(h->add_component<MountMotor>());
    character(h->position())->add_component<Rider>()->mount_on(mount);
  }
  return c;
}

void frames(benchmark::State& st, bool moving) {
  EngineOptions o;
  o.content_dir = "";
  Engine e(o);
  Crowd c = populate(e);
  const float dt = 1.0f / 60;
  for (int i = 0; i < 30; ++i) e.step(dt);  // everyone on the ground
  uint64_t n = 0;
  for (auto _ : st) {
    if (moving) {
      // The turn flips every 120 frames, or 2 s: frames 0 to 119 give -0.3, frames 120 to 239 give
      // 0.3.
      float turn = (n / 120) % 2 ? 0.3f : -0.3f;
      for (FootMotor* w : c.walkers) w->set_controls({1, false, turn});
      for (MountMotor* h : c.horses) h->set_controls({1, false, turn, false, true});
    }
    e.step(dt);
    ++n;
  }
  float speed = 0;
  // Averaged after the last frame, so the report shows whether the horses really moved. The
  // division needs at least one horse.
  for (MountMotor* h : c.horses) speed += h->ground_speed();
  st.counters["horse_speed"] = speed / static_cast<float>(c.horses.size());
}

void BM_LocomotionFrame_Standing(benchmark::State& st) {
  frames(st, false);
}
void BM_LocomotionFrame_Moving(benchmark::State& st) {
  frames(st, true);
}
BENCHMARK(BM_LocomotionFrame_Standing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocomotionFrame_Moving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
