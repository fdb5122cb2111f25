#pragma once
// The engine: owns the scenes, the frame loop, time, delayed calls, timed sequences and the
// services. One engine is current at a time; game code reaches it through engine().
//
// Frame order (Engine::step):
//   1. input            systems' input_step, then the input queue is applied
//   2. physics          fixed steps on scaled time; trigger and collision hooks fire here
//   3. first frame      start() of behaviours that have not had it
//   4. update           update() of live behaviours
//   5. delayed calls    those due on their clock
//   6. sequences        timed sequences whose wait is over are resumed
//   7. animation        systems' animation_step: state hooks, animation events, root motion
//   8. late update      late_update() of live behaviours
//   9. render           systems' render and the window's callback (client only)
//  10. end of frame     pending destroys, then a requested scene load takes effect
//
// Scene loads: load_scene() only records the request; the current frame runs to its end
// (code after the request in the same call still runs) and the new scene replaces the old at
// step 10. A later request in the same frame replaces an earlier one. An asynchronous load
// reads its scene at the end of the frame it was asked in (progress 0.9) and replaces the
// scene at the end of the next frame (progress 1, done, completion callbacks). A synchronous
// request made while an asynchronous one is pending replaces it; the dropped load never
// completes.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/device.h"
#include "platform/base/input.h"
#include "platform/base/log.h"
#include "platform/base/progress_store.h"
#include "platform/base/random.h"
#include "platform/base/settings.h"
#include "platform/core/behaviour.h"
#include "platform/core/content.h"
#include "platform/core/scene.h"
#include "platform/core/scene_index.h"
#include "platform/core/sequence.h"

namespace prairie {

class Engine;

// A world service that takes part in the frame (physics, navigation, animation, UI, audio...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void input_step() {}
  virtual void fixed_step(float /*dt*/) {}
  virtual void animation_step(float /*dt*/) {}
  virtual void render() {}
  virtual void scene_loaded(Scene&) {}
  virtual void scene_unloading(Scene&) {}
};

// Systems register a factory once (from their .cpp); every engine makes its own instances.
struct SystemRegistry {
  using Factory = std::function<std::unique_ptr<EngineSystem>(Engine&)>;
  static std::vector<std::pair<std::string, Factory>>& factories();
  static bool add(std::string name, Factory f);
};
#define PRAIRIE_SYSTEM(T)                                                            \
  [[maybe_unused]] static const bool PRAIRIE_CAT(prairie_system_, __COUNTER__) =     \
      ::prairie::SystemRegistry::add(                                                \
          #T, [](::prairie::Engine& e) -> std::unique_ptr<::prairie::EngineSystem> { \
            return std::make_unique<T>(e);                                           \
          });

class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  void on_completed(std::function<void()> fn);

 private:
  friend class Engine;
  float progress_ = 0;
  bool done_ = false;
  std::vector<std::function<void()>> completed_;
};

struct EngineOptions {
  std::string content_dir;
  std::string data_dir;  // empty: the progress store stays closed (reads give defaults)
  uint64_t seed = 1;
  float fixed_dt = 0.02f;
  bool headless = true;
  int max_fixed_steps = 8;  // per frame, so a stall cannot run physics away
};

class Engine {
 public:
  explicit Engine(EngineOptions opts);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& current();
  static bool has_current();

  // ---- frames
  void step(float real_dt);
  uint64_t frame_count() const { return frame_; }
  bool in_frame() const { return in_frame_; }

  // ---- time
  double time() const { return time_; }            // scaled seconds since start
  double real_time() const { return real_time_; }  // unscaled
  float delta_time() const { return dt_; }
  float unscaled_delta_time() const { return real_dt_; }
  float fixed_delta_time() const { return opts_.fixed_dt; }
  float time_scale() const { return time_scale_; }
  void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }

  // ---- scenes
  Content& content() { return *content_; }
  Scene* active_scene() const { return scene_.get(); }
  Scene& persistent_scene() { return *persistent_; }
  void load_scene(int build_index);
  void load_scene(std::string_view name);
  std::shared_ptr<AsyncLoad> load_scene_async(int build_index);
  std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
  bool load_pending() const { return pending_.entry != nullptr; }
  // Loads at once, outside any frame: the first scene of a run, and tests.
  void load_scene_now(int build_index);
  void load_scene_now(std::string_view name);
  // Listeners called after a scene has loaded and its objects are live.
  void on_scene_loaded(std::function<void(Scene&)> fn) {
    scene_listeners_.push_back(std::move(fn));
  }

  // ---- objects
  GameObject* create_object(std::string name, GameObject* parent = nullptr);
  GameObject* instantiate(const Template& t, GameObject* parent = nullptr);
  GameObject* instantiate(const Template& t, glm::vec3 position, glm::quat rotation,
                          GameObject* parent = nullptr);
  void destroy(Object* o);  // at the end of the frame (at once when called outside a frame)
  void destroy_immediate(Object* o);
  void keep_across_loads(GameObject* go);
  // "/Root/Child" in the active scene, then among the objects that survive loads.
  GameObject* find(std::string_view path) const;
  std::vector<GameObject*> find_with_tag(std::string_view tag, bool include_inactive = false) const;
  // In the order of a depth-first walk (an object's components before its children's), the
  // active scene first; found through the index of component types, not by walking.
  template <class T>
  std::vector<T*> find_all(bool include_inactive = false) const {
    std::vector<T*> out;
    for (Component* c : gather(SceneIndex::buckets_of<T>(), include_inactive))
      out.push_back(dynamic_cast<T*>(c));
    return out;
  }
  template <class T>
  T* find_first(bool include_inactive = false) const {
    auto all = find_all<T>(include_inactive);
    return all.empty() ? nullptr : all.front();
  }
  std::vector<Component*> find_all_of(const TypeInfo& type, bool include_inactive = false) const;

  // ---- services
  ProgressStore& store() { return store_; }
  Settings& settings() { return settings_; }
  Device& device() { return device_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  const EngineOptions& options() const { return opts_; }
  template <class S>
  S* system() const {
    for (auto& s : systems_)
      if (auto* p = dynamic_cast<S*>(s.get())) return p;
    return nullptr;
  }
  void set_render_callback(std::function<void()> fn) { render_cb_ = std::move(fn); }
  // Runs input-driven game code (a click, a typed text) as the input step of a frame would:
  // the destroys and loads it asks for wait for the end of the next frame.
  void run_as_input(const std::function<void()>& fn) {
    bool was = in_frame_;
    in_frame_ = true;
    fn();
    in_frame_ = was;
  }

  // ---- used by behaviours
  void schedule_call(Component& owner, const OpInfo& op, const TypeInfo& owner_type, float delay,
                     float every);
  void cancel_calls(const Component& owner, std::string_view name);  // empty name: all
  bool call_pending(const Component& owner, std::string_view name) const;
  size_t pending_call_count() const { return calls_.size(); }
  SequenceHandle start_sequence(Component& owner, Task task);
  void stop_sequence(SequenceHandle h);
  void stop_sequences_of(const Component& owner);
  size_t running_sequence_count() const { return seqs_.size(); }
  void start_child_sequence(Task::handle_type parent, Task::handle_type child);
  // Called by objects as components go live and stop being live.
  void component_went_live(Component& c);
  void component_went_dead(Component& c);
  size_t updater_count() const;

 private:
  struct DelayedCall {
    Handle<Component> owner;
    const OpInfo* op;
    const TypeInfo* owner_type;
    float every;
  };
  // Delayed calls in firing order: by due time, then by order of scheduling.
  using CallKey = std::pair<double, uint64_t>;
  using CallMap = std::map<CallKey, DelayedCall>;
  struct HandleIdHash {
    size_t operator()(HandleId id) const {
      return std::hash<uint64_t>()((uint64_t(id.gen) << 32) | id.index);
    }
  };
  struct Sequence {
    uint64_t id;
    Handle<Component> owner;
    Task::handle_type h;
  };
  struct PendingLoad {
    const BuildEntry* entry = nullptr;
    std::shared_ptr<AsyncLoad> async;
    std::unique_ptr<Scene> prepared;  // async: read, waiting for the next frame's end
  };

  std::vector<Component*> gather(const std::vector<ComponentBucket*>& buckets,
                                 bool include_inactive) const;
  bool tree_key(const GameObject* g, std::vector<uint32_t>& key, bool include_inactive,
                bool skip_destroying) const;
  void run_starts();
  void run_updates(bool late);
  void run_calls();
  void run_sequences();
  void sweep_sequences();
  Sequence* find_sequence(uint64_t id);
  static void disown(Sequence& s);
  void drop_call(CallMap::iterator it);
  void end_frame();
  void request_load(const BuildEntry* e, std::shared_ptr<AsyncLoad> async);
  void switch_to(std::unique_ptr<Scene> next);
  void destroy_now(Object* o);
  void destroy_tree(GameObject& go);
  bool resume(Sequence& s);
  const BuildEntry& entry_or_throw(int index) const;
  const BuildEntry& entry_or_throw(std::string_view name) const;

  EngineOptions opts_;
  std::unique_ptr<Content> content_;
  ProgressStore store_;
  Settings settings_;
  Device device_;
  Random random_;
  Input input_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> persistent_;
  std::vector<std::function<void(Scene&)>> scene_listeners_;
  std::function<void()> render_cb_;

  uint64_t frame_ = 0;
  bool in_frame_ = false;
  double time_ = 0, real_time_ = 0, fixed_accum_ = 0;
  float dt_ = 0, real_dt_ = 0, time_scale_ = 1;

  std::vector<Component*> updaters_, late_updaters_;
  size_t updater_holes_ = 0, late_holes_ = 0;
  std::vector<Handle<Component>> start_queue_;
  CallMap calls_;
  // Each behaviour's pending calls, so cancelling and asking need not look through them all.
  std::unordered_map<HandleId, std::vector<CallMap::iterator>, HandleIdHash> calls_of_;
  uint64_t call_order_ = 0;
  std::vector<Sequence> seqs_;  // in order of id, so a sequence is found by binary search
  uint64_t next_seq_ = 1;
  std::vector<HandleId> destroy_queue_;
  PendingLoad pending_;
};

// The current engine.
inline Engine& engine() {
  return Engine::current();
}

// Logs a hook that threw (see call_hook).
void log_hook_error(const Component& c, const char* hook, const std::exception& e);

// Runs one hook of a component. Hooks run game code; one that throws is logged with the type,
// the hook and the object's path, and play goes on.
template <class F>
void call_hook(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log_hook_error(*c, hook, e);
  }
}

}  // namespace prairie
