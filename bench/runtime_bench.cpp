// Costs of the runtime's frame loop, delayed calls and scene loading.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"

using namespace prairie;

namespace {

class Ticker : public Behaviour {
 public:
  int64_t n = 0;
  void update() override { benchmark::DoNotOptimize(++n); }
  void Tick() { benchmark::DoNotOptimize(++n); }
  static void bind(ClassBuilder<Ticker>& b) { b.op("Tick", &Ticker::Tick); }
};
class Idle : public Behaviour {
 public:
  int value = 0;
};

EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

constexpr int kCount = 10000;

// One frame of the engine with 10,000 behaviours that have a per-frame hook.
void BM_FrameWithUpdaters(benchmark::State& st) {
  Engine e(bare());
  for (int i = 0; i < kCount; ++i) e.create_object("t")->add_component<Ticker>();
  e.step(0.0f);  // their first-frame hooks
  for (auto _ : st) e.step(1.0f / 60);
  st.SetItemsProcessed(st.iterations() * kCount);
}
BENCHMARK(BM_FrameWithUpdaters);

// The baseline: a plain loop of virtual calls over the same objects.
void BM_PlainVirtualLoop(benchmark::State& st) {
  Engine e(bare());
  std::vector<Component*> objs;
  for (int i = 0; i < kCount; ++i) objs.push_back(e.create_object("t")->add_component<Ticker>());
  for (auto _ : st)
    for (Component* c : objs) c->update();
  st.SetItemsProcessed(st.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualLoop);

// Behaviours without per-frame hooks: the frame should cost what an empty one does.
void BM_FrameWithIdleBehaviours(benchmark::State& st) {
  Engine e(bare());
  for (int i = 0; i < st.range(0); ++i) e.create_object("i")->add_component<Idle>();
  e.step(0.0f);
  for (auto _ : st) e.step(1.0f / 60);
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(0)->Arg(kCount);

// Scheduling 10,000 delayed calls by name and firing them all in one frame; per call.
void BM_DelayedCalls(benchmark::State& st) {
  Engine e(bare());
  std::vector<Ticker*> ts;
  for (int i = 0; i < 100; ++i) ts.push_back(e.create_object("t")->add_component<Ticker>());
  for (auto _ : st) {
    for (int i = 0; i < kCount; ++i) ts[i % 100]->call_later("Tick", 0.001f * (i % 10));
    e.step(0.02f);
  }
  st.SetItemsProcessed(st.iterations() * kCount);
}
BENCHMARK(BM_DelayedCalls);

// Loading a generated scene of 5,000 objects (each with a transform and two components).
void BM_LoadScene5000(benchmark::State& st) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("prairie-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json")
      << R"({"scenes": [{"index": 0, "name": "Big", "file": "scenes/big.json"}]})";
  {
    std::ofstream s(dir / "scenes/big.json");
    s << "{\"objects\": [";
    for (int i = 0; i < 5000; ++i) {
      if (i) s << ",";
      s << "{\"name\": \"o" << i << "\", \"id\": \"o" << i << "\", \"position\": [" << i
        << ", 0, 1], \"rotation\": [0, " << (i % 360)
        << ", 0], \"components\": [{\"type\": \"Text\", \"fields\": {\"text\": \"label " << i
        << "\"}}, {\"type\": \"Button\", \"fields\": {\"onClick\": [{\"target\": \"#o" << (i / 2)
        << "\", \"call\": \"GameObject.SetActive\", \"arg\": true}]}}]}";
    }
    s << "]}";
  }
  EngineOptions o;
  o.content_dir = dir.string();
  Engine e(o);
  for (auto _ : st) e.load_scene_now(0);
  st.SetItemsProcessed(st.iterations() * 5000);
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace

PRAIRIE_TYPE(Ticker)
PRAIRIE_TYPE(Idle)

BENCHMARK_MAIN();
