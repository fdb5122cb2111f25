// A hook that throws is logged with its type, hook and object, and changes nothing else: the
// same play with one throwing hook runs every other hook, load and listener as without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/media/ui.h"
#include "platform/test_support.h"
#include "platform/world/camera.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"
#include "platform/world/rigidbody.h"

namespace prairie::testing {
namespace {

// Records every hook it hears and throws from the one named by throw_in().
class HookThrower : public Behaviour {
 public:
  static std::string& throw_in() {
    static std::string h;
    return h;
  }
  static void bind(ClassBuilder<HookThrower>&) {}
  void awake() override { hit("awake"); }
  void on_enable() override { hit("on_enable"); }
  void start() override { hit("start"); }
  void update() override { hit("update"); }
  void late_update() override { hit("late_update"); }
  void on_disable() override { hit("on_disable"); }
  void on_destroy() override { hit("on_destroy"); }
  void on_trigger_enter(Collider&) override { hit("on_trigger_enter"); }
  void on_trigger_exit(Collider&) override { hit("on_trigger_exit"); }
  void on_collision_enter(const Collision&) override { hit("on_collision_enter"); }
  void on_pointer_down() override { hit("on_pointer_down"); }
  void on_ui_pointer_down() override { hit("on_ui_pointer_down"); }
  void on_ui_pointer_up() override { hit("on_ui_pointer_up"); }

 private:
  void hit(const char* hook) {
    hook_log().push_back(std::string("thrower:") + hook);
    if (throw_in() == hook) throw std::runtime_error("thrown on purpose");
  }
};

// A scene whose first object throws, followed by one that must still be woken, and a second
// scene loaded after it.
std::string write_content() {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("prairie-hooks-" + std::to_string(::getpid()));
  fs::create_directories(root / "scenes");
  std::ofstream(root / "build.json") << R"({"scenes": [
    {"index": 0, "name": "Hooks", "file": "scenes/hooks.json"},
    {"index": 1, "name": "After", "file": "scenes/after.json"}]})";
  std::ofstream(root / "scenes/hooks.json") << R"({"objects": [
    {"name": "First", "components": [{"type": "HookThrower"},
                                     {"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"name": "Second", "components": [{"type": "Recorder", "fields": {"label": "second"}}]},
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera"}]}]})";
  std::ofstream(root / "scenes/after.json") << R"({"objects": [
    {"name": "Later", "components": [{"type": "Recorder", "fields": {"label": "later"}}]}]})";
  return root.string();
}

struct Played {
  std::vector<std::string> hooks;
  std::vector<std::string> errors;
};

// One play that reaches every hook of the thrower on /First.
Played play(const std::string& content) {
  hook_log().clear();
  uint64_t before = LogCapture::get().mark();
  EngineOptions o;
  o.content_dir = content;
  Engine e(o);
  e.on_scene_loaded([](Scene& s) { hook_log().push_back("loaded:" + s.name()); });
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) e.step(0.02f);
  };
  e.load_scene_now(0);
  steps(2);
  GameObject* first = e.find("/First");

  // A trigger passes through it, then a ball falls onto it.
  GameObject* mover = e.create_object("Mover");
  mover->set_position({10, 0, 0});
  mover->add_component<Rigidbody>()->is_kinematic = true;
  mover->add_component<SphereCollider>()->is_trigger = true;
  steps(2);
  mover->set_position({0, 0, 0});
  steps(3);
  mover->set_position({10, 0, 0});
  steps(3);
  GameObject* ball = e.create_object("Ball");
  ball->set_position({0, 4, 0});
  ball->add_component<SphereCollider>()->radius = 0.5f;
  ball->add_component<Rigidbody>();
  steps(60);

  // A touch on its collider, and a press and release of it as a control.
  auto at = main_camera_screen_point({0, 0, 0});
  EXPECT_TRUE(at);
  e.input().queue_pointer(*at, true);
  steps(1);
  e.input().queue_pointer(*at, false);
  steps(1);
  e.run_as_input([&] { send_pointer_down(*first); });
  steps(1);
  e.run_as_input([&] { send_pointer_up(*first); });
  steps(1);

  e.load_scene_now(1);
  steps(2);

  Played p;
  p.hooks = hook_log();
  auto lines = LogCapture::get().lines_since(before);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].level >= LogLevel::kError) p.errors.push_back(lines[i].text);
  return p;
}

TEST(HookGuard, ThrowingHookIsLoggedAndEverythingElseStillRuns) {
  std::string content = write_content();
  HookThrower::throw_in().clear();
  Played clean = play(content);
  ASSERT_TRUE(clean.errors.empty()) << clean.errors.front();
  for (const char* must :
       {"thrower:on_trigger_enter", "thrower:on_collision_enter", "thrower:on_pointer_down",
        "thrower:on_ui_pointer_up", "later:start", "loaded:After"})
    EXPECT_NE(std::find(clean.hooks.begin(), clean.hooks.end(), must), clean.hooks.end()) << must;

  for (const char* hook :
       {"awake", "on_enable", "start", "update", "late_update", "on_disable", "on_destroy",
        "on_trigger_enter", "on_trigger_exit", "on_collision_enter", "on_pointer_down",
        "on_ui_pointer_down", "on_ui_pointer_up"}) {
    SCOPED_TRACE(hook);
    HookThrower::throw_in() = hook;
    Played p = play(content);
    EXPECT_EQ(p.hooks, clean.hooks);
    ASSERT_FALSE(p.errors.empty());
    for (auto& line : p.errors)
      EXPECT_EQ(line,
                std::string("error in HookThrower.") + hook + " on /First: thrown on purpose");
  }
  HookThrower::throw_in().clear();
  std::filesystem::remove_all(content);
}

// Scene-loaded listeners, timed sequences, event listeners and load callbacks are game code
// too: one that throws is logged with what it belonged to, and the others still run.
TEST(HookGuard, ThrowingListenerOrSequenceIsLoggedAndTheRestRuns) {
  std::string content = write_content();
  HookThrower::throw_in().clear();
  EngineOptions o;
  o.content_dir = content;
  Engine e(o);
  std::vector<std::string> heard;
  e.on_scene_loaded([](Scene&) { throw std::runtime_error("listener fails"); });
  e.on_scene_loaded([&](Scene& s) { heard.push_back(s.name()); });
  size_t before = LogCapture::get().lines().size();
  e.load_scene_now(0);
  EXPECT_EQ(heard, std::vector<std::string>{"Hooks"});

  auto* r = e.find("/Second")->get_component<Recorder>();
  r->start_sequence([]() -> Task {
    co_await next_frame();
    throw std::runtime_error("sequence fails");
  }());
  e.step(0.02f);
  e.step(0.02f);

  // Code listening on an event, and callbacks of a load in the background.
  SceneEvent event;
  event.add_listener([] { throw std::runtime_error("event listener fails"); });
  event.add_listener([&] { heard.push_back("event"); });
  event.invoke();
  auto op = e.load_scene_async(1);
  op->on_completed([] { throw std::runtime_error("callback fails"); });
  op->on_completed([&] { heard.push_back("completed"); });
  e.step(0.02f);
  e.step(0.02f);
  EXPECT_EQ(heard, (std::vector<std::string>{"Hooks", "event", "After", "completed"}));
  EXPECT_EQ(e.active_scene()->name(), "After");

  std::vector<std::string> errors;
  auto lines = LogCapture::get().lines();
  for (size_t i = before; i < lines.size(); ++i)
    if (lines[i].level >= LogLevel::kError) errors.push_back(lines[i].text);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "error in a listener of scene \"Hooks\" loading: listener fails",
                        "error in a timed sequence of Recorder on /Second: sequence fails",
                        "scene event listener: event listener fails",
                        "error in a listener of scene \"After\" loading: listener fails",
                        "error in a completion callback of scene \"After\": callback fails"}));
  std::filesystem::remove_all(content);
}

}  // namespace
}  // namespace prairie::testing

PRAIRIE_TYPE_NAMED(prairie::testing::HookThrower, "HookThrower")
