// Costs that must not grow with the size of the world: each benchmark runs the same work at a
// size and at ten times that size, so the two figures in one run show how the cost scales.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/world/camera.h"

using namespace prairie;

namespace {

class Waiter : public Behaviour {
 public:
  static void bind(ClassBuilder<Waiter>&) {}
  Task sleep_long() { co_await wait(1e6f); }
};

class Caller : public Behaviour {
 public:
  int64_t n = 0;
  void Ping() { benchmark::DoNotOptimize(++n); }
  void Pong() { benchmark::DoNotOptimize(++n); }
  static void bind(ClassBuilder<Caller>& b) {
    b.op("Ping", &Caller::Ping);
    b.op("Pong", &Caller::Pong);
  }
};

EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

// A frame while N sequences wait on a time far away: none resumes.
void BM_FrameWithWaitingSequences(benchmark::State& st) {
  Engine e(bare());
  for (int i = 0; i < st.range(0); ++i) {
    auto* w = e.create_object("w")->add_component<Waiter>();
    w->start_sequence(w->sleep_long());
  }
  e.step(0.0f);
  for (auto _ : st) e.step(1.0f / 60);
  st.counters["sequences"] = static_cast<double>(e.running_sequence_count());
}
BENCHMARK(BM_FrameWithWaitingSequences)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame while N delayed calls wait, none of them due.
void BM_FrameWithPendingCalls(benchmark::State& st) {
  Engine e(bare());
  std::vector<Caller*> cs;
  for (int i = 0; i < 100; ++i) cs.push_back(e.create_object("c")->add_component<Caller>());
  for (int i = 0; i < st.range(0); ++i) cs[i % 100]->call_later("Ping", 1e6f + i);
  e.step(0.0f);
  for (auto _ : st) e.step(1.0f / 60);
  st.counters["pending"] = static_cast<double>(e.pending_call_count());
}
BENCHMARK(BM_FrameWithPendingCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Asking whether a call is pending while N others (on other behaviours) wait.
void BM_IsCallPending(benchmark::State& st) {
  Engine e(bare());
  std::vector<Caller*> cs;
  for (int i = 0; i < 100; ++i) cs.push_back(e.create_object("c")->add_component<Caller>());
  for (int i = 0; i < st.range(0); ++i) cs[1 + i % 99]->call_later("Ping", 1e6f + i);
  cs[0]->call_later("Pong", 1e6f);
  for (auto _ : st) {
    benchmark::DoNotOptimize(cs[0]->is_call_pending("Pong"));
    benchmark::DoNotOptimize(cs[0]->is_call_pending("Ping"));
  }
}
BENCHMARK(BM_IsCallPending)->Arg(1000)->Arg(10000);

// A scene of N plain objects (in a shallow tree) plus a few that matter to a look-up.
void fill_scene(Engine& e, int n) {
  GameObject* holder = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) holder = e.create_object("holder");
    e.create_object("plain", holder);
  }
  for (int i = 0; i < 10; ++i) {
    GameObject* g = e.create_object("tagged", i % 2 ? holder : nullptr);
    g->set_tag("Respawn");
  }
  GameObject* cam = e.create_object("Main Camera");
  cam->set_tag("MainCamera");
  cam->add_component<Camera>();
}

void BM_FindWithTag(benchmark::State& st) {
  Engine e(bare());
  fill_scene(e, static_cast<int>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(e.find_with_tag("Respawn"));
}
BENCHMARK(BM_FindWithTag)->Arg(1000)->Arg(10000);

void BM_CameraMain(benchmark::State& st) {
  Engine e(bare());
  fill_scene(e, static_cast<int>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(Camera::main());
}
BENCHMARK(BM_CameraMain)->Arg(1000)->Arg(10000);

// The window's per-frame gathering of one component type, by C++ type and by content type.
void BM_FindAllOfType(benchmark::State& st) {
  Engine e(bare());
  fill_scene(e, static_cast<int>(st.range(0)));
  const TypeInfo* t = TypeRegistry::get().find("Camera");
  for (auto _ : st) {
    benchmark::DoNotOptimize(e.find_all<Camera>());
    benchmark::DoNotOptimize(e.find_all_of(*t));
  }
}
BENCHMARK(BM_FindAllOfType)->Arg(1000)->Arg(10000);

// Reading 1,000 handles to behaviours; the baseline reads the same objects through pointers.
void BM_HandleGet(benchmark::State& st) {
  Engine e(bare());
  std::vector<Handle<Caller>> hs;
  for (int i = 0; i < 1000; ++i) hs.emplace_back(e.create_object("c")->add_component<Caller>());
  for (auto _ : st)
    for (auto& h : hs) benchmark::DoNotOptimize(h->n);
  st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_HandleGet);

void BM_PointerGet(benchmark::State& st) {
  Engine e(bare());
  std::vector<Caller*> ps;
  for (int i = 0; i < 1000; ++i) ps.push_back(e.create_object("c")->add_component<Caller>());
  for (auto _ : st)
    for (auto* p : ps) benchmark::DoNotOptimize(p->n);
  st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_PointerGet);

EngineOptions game() {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  return o;
}

// A headless frame of the menu, and the ad network's share of it.
void BM_MenuFrame(benchmark::State& st) {
  Engine e(game());
  e.load_scene_now("Menu");
  for (int i = 0; i < 30; ++i) e.step(1.0f / 60);
  for (auto _ : st) e.step(1.0f / 60);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_AdNetworkInputStep(benchmark::State& st) {
  Engine e(game());
  e.load_scene_now("Menu");
  e.step(1.0f / 60);
  AdNetwork* n = e.system<AdNetwork>();
  for (auto _ : st) n->input_step();
}
BENCHMARK(BM_AdNetworkInputStep);

// The same network with a window's device: reachability comes from the machine.
void BM_AdNetworkInputStepWindowed(benchmark::State& st) {
  EngineOptions o = game();
  o.headless = false;
  Engine e(o);
  e.load_scene_now("Menu");
  e.step(1.0f / 60);
  AdNetwork* n = e.system<AdNetwork>();
  for (auto _ : st) n->input_step();
}
BENCHMARK(BM_AdNetworkInputStepWindowed);

// Loading the same scene file of N objects again and again.
void BM_LoadSceneAgain(benchmark::State& st) {
  namespace fs = std::filesystem;
  const int n = static_cast<int>(st.range(0));
  fs::path dir = fs::temp_directory_path() /
                 ("prairie-scale-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json")
      << R"({"scenes": [{"index": 0, "name": "Big", "file": "scenes/big.json"}]})";
  {
    std::ofstream s(dir / "scenes/big.json");
    s << "{\"objects\": [";
    for (int i = 0; i < n; ++i) {
      if (i) s << ",";
      s << "{\"name\": \"o" << i << "\", \"position\": [" << i << ", 0, 1], \"components\": "
        << "[{\"type\": \"Text\", \"fields\": {\"text\": \"label " << i << "\"}}]}";
    }
    s << "]}";
  }
  {
    EngineOptions o;
    o.content_dir = dir.string();
    Engine e(o);
    for (auto _ : st) e.load_scene_now(0);
  }
  st.SetItemsProcessed(st.iterations() * n);
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadSceneAgain)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Logging N lines, then a script's `expect log` looking for a line that is not there.
void BM_LogThenExpect(benchmark::State& st) {
  LogCapture::ensure_installed();
  auto logger = spdlog::default_logger();
  auto sinks = logger->sinks();
  // Only the capture: the bench's terminal is not part of the cost.
  logger->sinks().erase(logger->sinks().begin() + 1, logger->sinks().end());
  LogCapture::get().clear();
  for (int i = 0; i < st.range(0); ++i) spdlog::info("line {} of a long session", i);
  for (auto _ : st) benchmark::DoNotOptimize(LogCapture::get().contains("never logged"));
  st.counters["kept"] = static_cast<double>(LogCapture::get().lines().size());
  logger->sinks() = sinks;
  LogCapture::get().clear();
}
BENCHMARK(BM_LogThenExpect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

PRAIRIE_TYPE(Waiter)
PRAIRIE_TYPE(Caller)

BENCHMARK_MAIN();
