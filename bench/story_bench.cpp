// The story scene: its load with the navigation mesh already cached, against the menu scene's
// load in the same run; and one headless frame during story level 0 with its three bandits
// spawned (waiting, and in the gunfight: running at the player and firing), against a frame
// of the test world (a smaller ride with the same player and horse).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/packages/riding.h"

using namespace prairie;

namespace {

struct Run {
  std::filesystem::path dir;
  std::unique_ptr<Engine> e;
  Run() {
    dir = std::filesystem::temp_directory_path() /
          ("prairie-story-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    o.data_dir = dir.string();
    e = std::make_unique<Engine>(o);
    e->store().set_int("Onetimeprivacy", 1);
    e->store().set_int("FirstRun", 1);
    e->settings().set_from_flag("ads_fill_app_open=false");
  }
  ~Run() {
    e.reset();
    std::filesystem::remove_all(dir);
  }
};

void load(benchmark::State& st, int scene) {
  Run r;
  r.e->load_scene_now(
      scene);  // bakes (or reads) the navigation mesh once, so later loads hit the cache
  for (auto _ : st) r.e->load_scene_now(scene);
}
void BM_Load_Menu(benchmark::State& st) {
  load(st, 1);
}
void BM_Load_Story(benchmark::State& st) {
  load(st, 4);
}
BENCHMARK(BM_Load_Menu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Story)->Unit(benchmark::kMillisecond);

void BM_Frame_TestWorld(benchmark::State& st) {
  Run r;
  r.e->load_scene_now(7);
  for (int i = 0; i < 30; ++i) r.e->step(1.0f / 60);
  for (auto _ : st) r.e->step(1.0f / 60);
}
BENCHMARK(BM_Frame_TestWorld)->Unit(benchmark::kMicrosecond);

// Level 0 after its cutscene; with `fight`, the player stands among the bandits (who never
// hit him dead) so all three run at him, stand and fire for the rest of the run.
void story_level0(benchmark::State& st, bool fight) {
  Run r;
  r.e->load_scene_now(4);
  r.e->step(1.0f / 60);
  Component* lm = r.e->find_all_of(*TypeRegistry::get().find("LevelManager")).at(0);
  call_op(*lm, "startcutscene");
  for (int i = 0; i < 6 * 60; ++i) r.e->step(1.0f / 60);  // the cutscene's wait and its length
  Value enemies = get_field(*lm, "isLevelStarted");
  if (!enemies.as_bool()) st.SkipWithError("level 0 did not start");
  GameObject* player = r.e->find("/Player");
  auto* health = player ? player->get_component_in_children<CharacterHealth>(true) : nullptr;
  if (!health) {
    st.SkipWithError("the story scene has no player with a health");
    return;
  }
  if (fight) {
    // Bandits that kill the rider stop the game's clock, and a frame times nothing.
    health->invulnerable = true;
    player->set_position({-30, 0, 48});
    for (int i = 0; i < 3 * 60; ++i) r.e->step(1.0f / 60);
  }
  // The frames timed are the ones named: the rider alive, the clock running, every bandit up.
  auto playing = [&](const char* when) {
    std::string why;
    if (health->is_dead() || !(health->health > 0)) why = "the rider is dead";
    if (!(r.e->time_scale() > 0)) why = "the game's clock is stopped";
    if (get_field(*lm, "enemecount").as_int() != 0) why = "a bandit is down";  // kills so far
    if (!why.empty()) st.SkipWithError((std::string(when) + ": " + why).c_str());
    return why.empty();
  };
  if (!playing("before the timed frames")) return;
  for (auto _ : st) r.e->step(1.0f / 60);
  playing("after the timed frames");
}
void BM_Frame_StoryLevel0WithEnemies(benchmark::State& st) {
  story_level0(st, false);
}
BENCHMARK(BM_Frame_StoryLevel0WithEnemies)->Unit(benchmark::kMicrosecond);
void BM_Frame_StoryLevel0Gunfight(benchmark::State& st) {
  story_level0(st, true);
}
BENCHMARK(BM_Frame_StoryLevel0Gunfight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
