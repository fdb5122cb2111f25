// Terrain costs on a 1 km x 1 km prairie (1 m cells): height, normal and surface queries at
// random points, against the same points asked of the physics world by a ray cast down (the
// baseline a controller would otherwise pay); generating the heights; building the mesh.
#include <benchmark/benchmark.h>

#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/world/physics.h"
#include "platform/world/terrain.h"

using namespace prairie;

namespace {

EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

Terrain* prairie_km(Engine& e) {
  GameObject* g = e.create_object("Ground");
  g->set_active(false);
  auto* t = g->add_component<Terrain>();
  t->size = {1000, 1000};
  t->cell_size = 1;
  t->height_scale = 25;
  t->feature_size = 300;
  TerrainShape road;
  road.kind.value = TerrainShapeKind::kRoad;
  road.points = {{-480, -300}, {0, 0}, {480, 200}};
  TerrainShape river;
  river.kind.value = TerrainShapeKind::kRiver;
  river.points = {{-100, -490}, {-60, 0}, {40, 490}};
  river.width = 12;
  river.depth = 2.5f;
  t->shapes = {road, river};
  g->set_active(true);
  return t;
}

std::vector<glm::vec2> points(int n) {
  Random r(17);
  std::vector<glm::vec2> p(n);
  for (auto& q : p) q = {r.range(-499.0f, 499.0f), r.range(-499.0f, 499.0f)};
  return p;
}

template <class F>
void queries(benchmark::State& st, F ask) {
  Engine e(bare());
  Terrain* t = prairie_km(e);
  auto& physics = *e.system<PhysicsWorld>();
  auto pts = points(4096);
  size_t i = 0;
  for (auto _ : st) {
    glm::vec2 p = pts[i++ & 4095];
    benchmark::DoNotOptimize(ask(*t, physics, p));
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_Height(benchmark::State& st) {
  queries(st, [](Terrain& t, PhysicsWorld&, glm::vec2 p) { return t.height(p.x, p.y); });
}
void BM_Normal(benchmark::State& st) {
  queries(st, [](Terrain& t, PhysicsWorld&, glm::vec2 p) { return t.normal(p.x, p.y); });
}
void BM_Surface(benchmark::State& st) {
  queries(st, [](Terrain& t, PhysicsWorld&, glm::vec2 p) { return t.surface(p.x, p.y); });
}
// The baseline: the same point found by a ray down through the physics world.
void BM_RaycastDown(benchmark::State& st) {
  queries(st, [](Terrain&, PhysicsWorld& w, glm::vec2 p) {
    auto hit = w.raycast({p.x, 200, p.y}, {0, -1, 0}, 400);
    return hit ? hit->point.y : 0.0f;
  });
}
BENCHMARK(BM_RaycastDown);
BENCHMARK(BM_Height);
BENCHMARK(BM_Normal);
BENCHMARK(BM_Surface);

// Generating 1 km x 1 km of heights with a road and a river, and its collider.
void BM_Generate_1km(benchmark::State& st) {
  Engine e(bare());
  Terrain* t = prairie_km(e);
  auto& physics = *e.system<PhysicsWorld>();
  for (auto _ : st) {
    t->rebuild();
    physics.sync();
  }
  st.counters["samples"] = static_cast<double>(t->samples().size());
}
BENCHMARK(BM_Generate_1km)->Unit(benchmark::kMillisecond);

// The mesh the window draws: one chunk of 64 cells at full detail, and the whole at every
// fourth sample.
void BM_MeshChunk_64(benchmark::State& st) {
  Engine e(bare());
  Terrain* t = prairie_km(e);
  for (auto _ : st) benchmark::DoNotOptimize(t->build_chunk(3, 5, 64));
}
BENCHMARK(BM_MeshChunk_64)->Unit(benchmark::kMicrosecond);

void BM_Mesh_1km_Step4(benchmark::State& st) {
  Engine e(bare());
  Terrain* t = prairie_km(e);
  for (auto _ : st) benchmark::DoNotOptimize(t->build_mesh(4));
}
BENCHMARK(BM_Mesh_1km_Step4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
