// Physics costs: a ray cast against 2,000 colliders, the per-step bookkeeping of 500 moving
// objects among trigger volumes, and loading 20,000 colliders piled at one point (refused by
// the pile check) and spread on a grid. Baselines run in the same program: an empty world's
// ray cast, a step with the same objects standing still, and the grid's load.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"

using namespace prairie;

namespace {

EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

// 2,000 boxes and spheres scattered over 200 m x 200 m, a tenth of them on layer 11.
void scatter(Engine& e, int n) {
  Random r(7);
  for (int i = 0; i < n; ++i) {
    GameObject* g = e.create_object("c" + std::to_string(i));
    g->set_position({r.range(-100.0f, 100.0f), r.range(0.0f, 10.0f), r.range(-100.0f, 100.0f)});
    if (i % 10 == 0) g->set_layer(11);
    if (i % 2)
      g->add_component<BoxCollider>()->size = {1, 2, 1};
    else
      g->add_component<SphereCollider>()->radius = 0.7f;
  }
}

void ray_casts(benchmark::State& st, int colliders) {
  Engine e(bare());
  scatter(e, colliders);
  auto& w = *e.system<PhysicsWorld>();
  Random r(3);
  std::vector<std::pair<glm::vec3, glm::vec3>> rays;
  for (int i = 0; i < 10000; ++i)
    rays.push_back({{r.range(-100.0f, 100.0f), 5, r.range(-100.0f, 100.0f)},
                    {r.range(-1.0f, 1.0f), r.range(-0.2f, 0.2f), r.range(-1.0f, 1.0f)}});
  size_t i = 0, hits = 0;
  for (auto _ : st) {
    auto& ray = rays[i++ % rays.size()];
    hits += w.raycast(ray.first, ray.second, 100.0f).has_value();
  }
  st.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(i);
}
void BM_RayCast_Empty(benchmark::State& st) {
  ray_casts(st, 0);
}
void BM_RayCast_2000(benchmark::State& st) {
  ray_casts(st, 2000);
}
BENCHMARK(BM_RayCast_Empty);
BENCHMARK(BM_RayCast_2000);

// 500 kinematic movers walking through 100 trigger volumes; per physics step.
void movers(benchmark::State& st, bool moving) {
  Engine e(bare());
  Random r(5);
  for (int i = 0; i < 100; ++i) {
    GameObject* z = e.create_object("zone" + std::to_string(i));
    z->set_position({r.range(-50.0f, 50.0f), 0, r.range(-50.0f, 50.0f)});
    auto* b = z->add_component<BoxCollider>();
    b->size = {4, 4, 4};
    b->is_trigger = true;
  }
  std::vector<GameObject*> ms;
  for (int i = 0; i < 500; ++i) {
    GameObject* m = e.create_object("m" + std::to_string(i));
    m->set_position({r.range(-50.0f, 50.0f), 0, r.range(-50.0f, 50.0f)});
    m->add_component<Rigidbody>()->is_kinematic = true;
    m->add_component<CapsuleCollider>();
    ms.push_back(m);
  }
  auto& w = *e.system<PhysicsWorld>();
  float t = 0;
  for (auto _ : st) {
    t += 0.02f;
    if (moving)
      for (size_t i = 0; i < ms.size(); ++i) {
        glm::vec3 p = ms[i]->position();
        float a = static_cast<float>(i) + t;
        ms[i]->set_position({p.x + 0.1f * std::cos(a), 0, p.z + 0.1f * std::sin(a)});
      }
    w.fixed_step(0.02f);
  }
}
void BM_Step500_Still(benchmark::State& st) {
  movers(st, false);
}
void BM_Step500_Moving(benchmark::State& st) {
  movers(st, true);
}
BENCHMARK(BM_Step500_Still)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step500_Moving)->Unit(benchmark::kMicrosecond);

// The colliders go in, then the first two steps (the pairs are found at a step).
void load(benchmark::State& st, bool piled) {
  spdlog::level::level_enum was = spdlog::get_level();
  spdlog::set_level(spdlog::level::off);  // the pile's error, once a run
  for (auto _ : st) {
    Engine e(bare());
    for (int i = 0; i < 20000; ++i) {
      GameObject* g = e.create_object("c");
      if (!piled)
        g->set_position({static_cast<float>(i % 150) * 3, 0, static_cast<float>(i / 150) * 3});
      g->add_component<BoxCollider>();
    }
    auto& w = *e.system<PhysicsWorld>();
    w.fixed_step(0.02f);
    w.fixed_step(0.02f);
  }
  spdlog::set_level(was);
}
void BM_Load20000_Grid(benchmark::State& st) {
  load(st, false);
}
void BM_Load20000_Piled(benchmark::State& st) {
  load(st, true);
}
BENCHMARK(BM_Load20000_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load20000_Piled)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
