// Navigation costs: a 100 m path query over ground with 60 obstacles, against a 10 m query
// on the same mesh as the baseline; and the bake itself.
#include <benchmark/benchmark.h>

#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/world/collider.h"
#include "platform/world/navigation.h"

using namespace prairie;

namespace {

EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

void field(Engine& e) {
  GameObject* g = e.create_object("Ground");
  g->set_position({0, -0.5f, 0});
  g->add_component<BoxCollider>()->size = {130, 1, 130};
  g->add_component<NavSurface>();
  Random r(11);
  for (int i = 0; i < 60; ++i) {
    GameObject* o = e.create_object("Rock" + std::to_string(i));
    o->set_position({r.range(-45.0f, 45.0f), 1, r.range(-60.0f, 60.0f)});
    o->add_component<BoxCollider>()->size = {r.range(1.0f, 6.0f), 2, r.range(1.0f, 6.0f)};
    o->add_component<NavSurface>()->walkable = false;
  }
}

void query(benchmark::State& st, float length) {
  Engine e(bare());
  field(e);
  auto& nav = *e.system<NavigationSystem>();
  if (!nav.rebuild()) st.SkipWithError("no mesh");
  const NavMesh* m = nav.mesh();
  glm::vec3 a(0, 0, -length / 2), b(0, 0, length / 2);  // straight-line length apart
  float walked = 0;
  for (auto _ : st) {
    auto p = m->find_path(a, b);
    benchmark::DoNotOptimize(p);
    walked = p ? p->length() : 0;
  }
  st.counters["path_m"] = walked;
}
void BM_Path_10m(benchmark::State& st) {
  query(st, 10);
}
void BM_Path_100m(benchmark::State& st) {
  query(st, 100);
}
BENCHMARK(BM_Path_10m)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Path_100m)->Unit(benchmark::kMicrosecond);

void BM_Bake(benchmark::State& st) {
  Engine e(bare());
  field(e);
  auto& nav = *e.system<NavigationSystem>();
  for (auto _ : st) benchmark::DoNotOptimize(nav.rebuild());
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
