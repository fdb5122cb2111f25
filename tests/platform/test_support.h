#pragma once
// Shared test fixtures for the runtime: a behaviour that records its hooks and a system that
// records where the physics and animation steps fall in the frame.
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace prairie::testing {

// Every hook appends "label:hook" here; tests clear it.
std::vector<std::string>& hook_log();

class Recorder : public Behaviour {
 public:
  std::string label = "r";
  int fired = 0;
  Handle<GameObject> other;
  static void bind(ClassBuilder<Recorder>& b);
  void awake() override { rec("awake"); }
  void on_enable() override { rec("enable"); }
  void start() override { rec("start"); }
  void update() override { rec("update"); }
  void late_update() override { rec("late"); }
  void on_disable() override { rec("disable"); }
  void on_destroy() override { rec("destroy"); }
  void Fire() {
    ++fired;
    rec("call");
  }
  void FireWith(int n) {
    fired += n;
    rec("call" + std::to_string(n));
  }
  Task Ticks();  // records "seq" every frame
  void rec(const std::string& what) { hook_log().push_back(label + ":" + what); }
};

// A behaviour with no per-frame hooks at all.
class Quiet : public Behaviour {
 public:
  int value = 0;
  static void bind(ClassBuilder<Quiet>& b);
};

// Records "physics" and "animation" when probing is on.
struct ProbeSystem : EngineSystem {
  explicit ProbeSystem(Engine&) {}
  static bool& probing();
  void fixed_step(float) override {
    if (probing()) hook_log().push_back("physics");
  }
  void animation_step(float) override {
    if (probing()) hook_log().push_back("animation");
  }
};

inline EngineOptions bare_options() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

inline std::string fixture_content() {
  return std::string(PRAIRIE_TEST_DATA_DIR) + "/content";
}

// An engine on the test fixture's content.
inline EngineOptions fixture_options() {
  EngineOptions o;
  o.content_dir = fixture_content();
  return o;
}

}  // namespace prairie::testing
