// A frame with 50 armed bandits (the real template: controller hooks, agents, firing) around a
// player who walks a circle on a baked 160 m ground, so each frame some idle, most chase along
// the mesh and the close ones aim and fire. The baseline is the same scene with the bandits'
// animators and agents switched off: the frame's cost without their decisions and moves.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/story/player_triggers.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/media/animation.h"
#include "platform/world/collider.h"
#include "platform/world/navigation.h"

using namespace prairie;

namespace {

constexpr int kEnemies = 50;

struct Field {
  Engine e;
  GameObject* player = nullptr;
  std::vector<GameObject*> enemies;
  double t = 0;
  explicit Field(bool deciding) : e(options()) {
    GameObject* g = e.create_object("Ground");
    g->set_position({0, -0.5f, 0});
    g->add_component<BoxCollider>()->size = {160, 1, 160};
    g->add_component<NavSurface>();
    e.system<NavigationSystem>()->set_cache_dir("");
    e.system<NavigationSystem>()->rebuild();
    player = e.create_object("Player");
    player->set_tag("Player");
    player->add_component<Player>();  // what the enemies look for
    Template* bandit = e.content().load<Template>("templates/bandit_armed.json");
    Random r(7);
    for (int i = 0; i < kEnemies; ++i) {
      GameObject* b = e.instantiate(*bandit);
      float a = r.range(0.0f, 6.2831f), d = r.range(6.0f, 40.0f);
      b->set_position({std::cos(a) * d, 0, std::sin(a) * d});
      if (!deciding) {
        b->get_component<Animator>()->set_enabled(false);
        b->get_component<NavAgent>()->set_enabled(false);
      }
      enemies.push_back(b);
    }
    for (int i = 0; i < 120; ++i) frame();  // settle: chases under way, shots in the air
  }
  static EngineOptions options() {
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    return o;
  }
  void frame() {
    t += 1.0 / 60;
    player->set_position({std::cos(t * 0.3) * 8, 0, std::sin(t * 0.3) * 8});
    e.step(1.0f / 60);
  }
};

void run(benchmark::State& state, bool deciding) {
  Field f(deciding);
  for (auto _ : state) f.frame();
  int chasing = 0, attacking = 0;
  for (GameObject* b : f.enemies) {
    auto* a = b->get_component<Animator>();
    chasing += a->current_state_name() == "Chase";
    attacking += a->current_state_name() == "Attack";
  }
  state.counters["chasing"] = chasing;
  state.counters["attacking"] = attacking;
}

void BM_FiftyEnemiesDecideAndMove(benchmark::State& s) {
  run(s, true);
}
void BM_FiftyEnemiesStanding_Baseline(benchmark::State& s) {
  run(s, false);
}

}  // namespace

BENCHMARK(BM_FiftyEnemiesStanding_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyEnemiesDecideAndMove)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
