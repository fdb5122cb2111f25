// Navigation costs: a 100 m path query over ground with 60 obstacles, against a 10 m query
// on the same mesh as the baseline; the bake itself; and on a 1 km x 1 km terrain with 200
// obstacles, a cold bake against loading the same mesh from the cache, and a 900 m path.
#include <benchmark/benchmark.h>

#include <filesystem>
#include "platform/base/random.h"
#include "platform/core/engine.h"

#include "platform/world/collider.h"
#include "platform/world/navigation.h"
#include "platform/world/terrain.h"

using namespace prairie;

namespace {

EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

void field(Engine& e) {
  GameObject* g = e.create_object("Ground");
  // The box is 1 m thick, so lowering it by half puts the walking surface at y = 0, the height of
  // the query points. The rocks, 2 m high and centred at 1, stand on it.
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
  // There is no return here, but a skipped run never enters the timed loop, so a null mesh is not
  // dereferenced there.
  if (!nav.rebuild()) st.SkipWithError("no mesh");
  const NavMesh* m = nav.mesh();
  // For 100 m the ends are at z = -50 and 50, inside the ground's edges at -65 and 65.
  glm::vec3 a(0, 0, -length / 2), b(0, 0, length / 2);  // straight-line length apart
  float walked = 0;
  for (auto _ : st) {
    auto p = m->find_path(a, b);
    benchmark::DoNotOptimize(p);
    // Each pass asks the same query, so the last length stands for them all; 0 means no path.
    // Compared with the straight distance it shows the detour around the rocks.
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
  nav.set_cache_dir("");
  for (auto _ : st) benchmark::DoNotOptimize(nav.rebuild());
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

// A square kilometre of rolling prairie with a town pad, a road and rocks to walk around.
void prairie_km(Engine& e) {
  GameObject* g = e.create_object("Ground");
  // Kept inactive until the size, shapes and surface are all set, so the terrain never becomes
  // active half configured. The rocks read its height, so they have to come after the activation.
  g->set_active(false);
  auto* t = g->add_component<Terrain>();
  t->size = {1000, 1000};
  t->cell_size = 1;
  t->height_scale = 25;
  t->feature_size = 300;
  TerrainShape pad;
  pad.points = {{0, 0}};
  pad.radius = 60;
  TerrainShape road;
  road.kind.value = TerrainShapeKind::kRoad;
  // The middle point is the pad's centre, so the road runs through the pad.
  road.points = {{-480, -300}, {0, 0}, {480, 200}};
  t->shapes = {pad, road};
  g->add_component<NavSurface>();
  g->set_active(true);
  Random r(5);
  for (int i = 0; i < 200; ++i) {
    GameObject* o = e.create_object("Rock" + std::to_string(i));
    float x = r.range(-480.0f, 480.0f), z = r.range(-480.0f, 480.0f);
    // A 3 m box centred 1 m above the ground reaches from 0.5 m below it to 2.5 m above, which
    // helps to close gaps under its edges on a slope.
    o->set_position({x, t->height(x, z) + 1, z});
    o->add_component<BoxCollider>()->size = {r.range(1.0f, 6.0f), 3, r.range(1.0f, 6.0f)};
    o->add_component<NavSurface>()->walkable = false;
  }
}

void BM_Bake_1km_Cold(benchmark::State& st) {
  Engine e(bare());
  prairie_km(e);
  auto& nav = *e.system<NavigationSystem>();
  nav.set_cache_dir("");
  for (auto _ : st)
    if (!nav.rebuild()) st.SkipWithError("no mesh");
  // The mesh is null if the bake failed; the counters then read 0.
  st.counters["tiles"] = nav.mesh() ? nav.mesh()->tile_count() : 0;
  st.counters["polygons"] = nav.mesh() ? nav.mesh()->polygon_count() : 0;
}
// Fixed at one pass because the bake is long, so the figure is a single measurement and not an
// average.
BENCHMARK(BM_Bake_1km_Cold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Load_1km_Cached(benchmark::State& st) {
  Engine e(bare());
  prairie_km(e);
  auto& nav = *e.system<NavigationSystem>();
  std::string dir = (std::filesystem::temp_directory_path() / "prairie-nav-bench").string();
  nav.set_cache_dir(dir);
  nav.rebuild();  // the bake that fills the cache
  for (auto _ : st)
    if (!nav.rebuild() || !nav.loaded_from_cache()) st.SkipWithError("not read from the cache");
  st.counters["tiles"] = nav.mesh() ? nav.mesh()->tile_count() : 0;
  // The library may call this function several times while it picks an iteration count; each call
  // fills the folder anew before its timed loop.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Load_1km_Cached)->Unit(benchmark::kMillisecond);

void BM_Path_900m_Terrain(benchmark::State& st) {
  Engine e(bare());
  prairie_km(e);
  auto& nav = *e.system<NavigationSystem>();
  nav.set_cache_dir("");
  if (!nav.rebuild()) st.SkipWithError("no mesh");
  const NavMesh* m = nav.mesh();
  float walked = 0;
  bool complete = false;
  glm::vec3 a(-450, 0, -20), b(450, 0, 20);
  // The ground is not flat, so both ends are lifted to the surface before the query. The result of
  // under() is used unchecked, which relies on both points lying within the terrain's 500 m half
  // size.
  a.y = Terrain::under(a.x, a.z)->height(a.x, a.z);
  b.y = Terrain::under(b.x, b.z)->height(b.x, b.z);
  for (auto _ : st) {
    auto p = m->find_path(a, b);
    benchmark::DoNotOptimize(p);
    walked = p ? p->length() : 0;
    // A path can be returned without being complete, so this is reported beside the length;
    // otherwise a path that stops early could look like a short route.
    complete = p && p->complete;
  }
  st.counters["path_m"] = walked;
  st.counters["complete"] = complete;
}
BENCHMARK(BM_Path_900m_Terrain)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
