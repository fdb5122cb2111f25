#pragma once
// Animation controllers: named parameters, states playing clips, transitions on parameters and
// exit time, state hooks (game classes attached to states by name) and animation events that
// call operations by name on the object's behaviours.
//
// A controller asset:
//   {"type": "AnimatorController", "fields": {
//     "parameters":  [{"name": "IsChasing", "type": "bool", "default": false}, ...],
//                    types "bool", "float", "int", "trigger"
//     "defaultState": "Idle",            (the first state when absent)
//     "ikPass": false,                   (whether state hooks get their inverse-kinematics call)
//     "states": [{"name": "Idle", "speed": 1,
//                 "clip": {"name": "idle", "length": 1, "loop": true, "rootMotion": [0, 0, 1],
//                          "events": [{"time": 0.5, "function": "Shoot", "arg": 1}],
//                          "tracks": [{"part": "LegFL", "property": "rotation",
//                                      "keys": [[0, 25, 0, 0], [0.5, -25, 0, 0], [1, 25, 0, 0]]}]},
//                 "behaviours": [{"type": "IdleState", "fields": {"ChaseRange": 15}}]}],
//     "transitions": [{"from": "Idle" | "Any", "to": "Chase", "hasExitTime": false,
//                      "exitTime": 0.9, "duration": 0,
//                      "conditions": [{"parameter": "IsChasing", "mode": "if"}]}]}}
//   condition modes: "if", "ifNot" (bools and triggers), "greater", "less", "equals",
//   "notEqual" (with "threshold"; equals and notEqual for ints).
//
// Each animator step (frame order step 7, on scaled time times the animator's and the state's
// speed):
//   1. the first step after the animator goes live enters the default state (enter hooks);
//   2. the clip time advances; events whose time was passed in this step fire, in time order
//      (a looping clip fires them once per loop; an event at 0 fires when the state starts);
//   3. at most one transition is taken: the first, in listed order, whose conditions hold and
//      whose exit time was reached (a looping state with an exit time below 1 passes it once a
//      loop), from the current state or from "Any" (never "Any" into the current state). The
//      current state's exit hooks run, then the next state's enter hooks; the triggers the
//      transition tested are consumed. Transitions switch at once; "duration" is for the window;
//   4. update hooks of the current state;
//   5. root motion: behaviours on the object overriding on_animator_move take it over, else the
//      clip's rootMotion moves the object when applyRootMotion is set; then move hooks;
//   6. inverse-kinematics hooks, when the controller has ikPass.
// Transform tracks pose the named parts of the model shown on the animator's object (its
// ModelRenderer, or the first one below it) at every step, after root motion: each key is
// [seconds, x, y, z]; "rotation" turns the part by Euler degrees after its rest rotation,
// "position" moves it by that offset, "scale" multiplies its scale. Values between keys are
// interpolated; before the first and after the last key they hold. A state whose clip has no
// tracks leaves the parts at rest.
// Deactivating the animator resets it: the next activation starts from the default state with
// the parameters at their defaults, unless keepStateOnDisable is set.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/core/engine.h"

namespace prairie {

class Animator;

enum class AnimatorParameterType { kFloat, kInt, kBool, kTrigger };

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::kBool;
  double default_value = 0;
  static void load_field(AnimatorParameterDef& p, const json& j, LoadContext& ctx,
                         const std::string& path);
};

struct AnimationEventDef {
  float time = 0;  // seconds into the clip
  std::string function;
  Value arg;
  static void load_field(AnimationEventDef& e, const json& j, LoadContext& ctx,
                         const std::string& path);
};

struct TransformTrackDef {
  enum Property { kPosition, kRotation, kScale };
  std::string part;
  Property property = kRotation;
  struct Key {
    float time = 0;
    glm::vec3 value{0};
  };
  std::vector<Key> keys;  // in time order
  // The value at a time into the clip, in seconds.
  glm::vec3 sample(float seconds) const;
  static void load_field(TransformTrackDef& t, const json& j, LoadContext& ctx,
                         const std::string& path);
};

struct AnimationClipDef {
  std::string name;
  float length = 1;  // seconds
  bool loop = true;
  glm::vec3 root_motion{0};  // local units per second moved by the animation
  std::vector<AnimationEventDef> events;
  std::vector<TransformTrackDef> tracks;
  static void bind(ClassBuilder<AnimationClipDef>& b);
};

struct StateHookDef {
  const TypeInfo* type = nullptr;
  std::shared_ptr<const json> fields;  // the hook's "fields" object; null means none
  static void load_field(StateHookDef& h, const json& j, LoadContext& ctx, const std::string& path);
};

struct AnimatorStateDef {
  std::string name;
  float speed = 1;
  AnimationClipDef clip;
  std::vector<StateHookDef> behaviours;
  static void bind(ClassBuilder<AnimatorStateDef>& b);
};

struct AnimatorConditionDef {
  enum Mode { kIf, kIfNot, kGreater, kLess, kEquals, kNotEqual };
  std::string parameter;
  Mode mode = kIf;
  double threshold = 0;
  static void load_field(AnimatorConditionDef& c, const json& j, LoadContext& ctx,
                         const std::string& path);
};

struct AnimatorTransitionDef {
  std::string from;  // a state name, or "Any"
  std::string to;
  bool has_exit_time = false;
  float exit_time = 1;  // normalized: 1 is the clip's end
  float duration = 0;
  std::vector<AnimatorConditionDef> conditions;
  static void bind(ClassBuilder<AnimatorTransitionDef>& b);
};

class AnimatorController : public Asset {
 public:
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> transitions;
  std::string default_state;
  bool ik_pass = false;
  static void bind(ClassBuilder<AnimatorController>& b);
  void after_load(LoadContext& ctx) override;

  int state_index(std::string_view name) const;  // -1 when absent
  int parameter_index(std::string_view name) const;
  int default_state_index() const;
  // Checks names and kinds; throws ContentError naming the file. Code-built controllers call it
  // too.
  void validate(LoadContext& ctx) const;
};

// What a state hook is told about the state it belongs to.
struct AnimatorStateInfo {
  std::string name;
  float length = 1;
  float normalized_time = 0;  // whole loops count: 2.5 is halfway through the third loop
  float speed = 1;
  bool is_name(std::string_view n) const { return name == n; }
};

// A state hook: a game class attached to controller states by name. Every animator gets its own
// copy of each hook with the fields from the controller asset.
class StateMachineBehaviour : public Asset {
 public:
  virtual void on_state_enter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void on_state_update(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void on_state_exit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void on_state_move(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  virtual void on_state_ik(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
  std::string describe() const override;
};

// A state hook that sets a controller parameter when its state is entered and, optionally,
// when it is left: a bool reads any value but 0 as true, a trigger is set (or reset by 0), an
// int takes the value rounded.
//   {"type": "StateParameter", "fields": {"parameter": "Walking", "onEnter": 1,
//                                         "setOnExit": true, "onExit": 0}}
class StateParameter : public StateMachineBehaviour {
 public:
  std::string parameter;
  bool set_on_enter = true;
  float on_enter = 1;
  bool set_on_exit = false;
  float on_exit = 0;
  static void bind(ClassBuilder<StateParameter>& b);
  void on_state_enter(Animator& a, const AnimatorStateInfo&, int) override;
  void on_state_exit(Animator& a, const AnimatorStateInfo&, int) override;

 private:
  void apply(Animator& a, float v) const;
};

class Animator : public Component {
 public:
  AnimatorController* controller = nullptr;
  float speed = 1;
  bool apply_root_motion = false;
  bool keep_state_on_disable = false;

  Animator();
  ~Animator() override;
  static void bind(ClassBuilder<Animator>& b);
  void on_enable() override;
  void on_disable() override;

  // Parameters. An unknown name or a wrong kind logs a warning and changes nothing; reads of
  // unknown names give zero.
  void set_bool(std::string_view name, bool v);
  void set_float(std::string_view name, float v);
  void set_integer(std::string_view name, int v);
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool get_bool(std::string_view name) const;
  float get_float(std::string_view name) const;
  int get_integer(std::string_view name) const;
  bool has_parameter(std::string_view name) const;
  // A parameter's value as the script compares it (bools and triggers as bool, ints as int,
  // floats as double); none when the controller has no such parameter.
  std::optional<Value> parameter(std::string_view name) const;

  void SetBool(std::string_view n, bool v) { set_bool(n, v); }
  void SetFloat(std::string_view n, float v) { set_float(n, v); }
  void SetInteger(std::string_view n, int v) { set_integer(n, v); }
  void SetTrigger(std::string_view n) { set_trigger(n); }
  void ResetTrigger(std::string_view n) { reset_trigger(n); }
  bool GetBool(std::string_view n) const { return get_bool(n); }
  float GetFloat(std::string_view n) const { return get_float(n); }
  int GetInteger(std::string_view n) const { return get_integer(n); }

  // States.
  bool has_entered() const { return current_ >= 0; }
  std::string current_state_name() const;
  AnimatorStateInfo current_state_info() const;
  // Jumps to a state at once (exit and enter hooks run); false when there is no such state.
  bool play(std::string_view state, float normalized_time = 0);
  void Play(std::string_view state) { play(state); }
  // Operations for scene events and animation events.
  void op_set_trigger(std::string name) { set_trigger(name); }
  void op_reset_trigger(std::string name) { reset_trigger(name); }
  void op_play(std::string state) { play(state); }
  // The hooks this animator made for a state, in the controller's order.
  const std::vector<std::unique_ptr<StateMachineBehaviour>>& hooks_of(std::string_view state) const;
  template <class T>
  T* get_behaviour() const {
    const_cast<Animator*>(this)->ensure_built();
    for (auto& list : state_hooks_)
      for (auto& h : list)
        if (auto* t = dynamic_cast<T*>(h.get())) return t;
    return nullptr;
  }
  // Movement the clip asked for in the last step (world space), taken over or applied.
  glm::vec3 delta_position() const { return delta_position_; }

  // One animation step; the animation system calls it for every live animator.
  void step(float dt);

 private:
  void ensure_built();
  void reset_state();
  void enter(int state, float normalized_time);
  void leave();
  bool conditions_hold(const AnimatorTransitionDef& t) const;
  bool exit_time_reached(const AnimatorTransitionDef& t, float prev_time) const;
  void consume_triggers(const AnimatorTransitionDef& t);
  // False when the animator stopped being live during the calls.
  bool fire_events(const AnimationClipDef& clip, float from_time, float to_time, bool from_start);
  bool still_live(const Handle<Animator>& self) const;
  bool call_hooks(void (StateMachineBehaviour::*fn)(Animator&, const AnimatorStateInfo&, int));
  int param_slot(std::string_view name, const char* what, AnimatorParameterType want) const;
  void pose_parts(const AnimationClipDef& clip);

  const AnimatorController* built_for_ = nullptr;
  std::vector<double> values_;
  std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> state_hooks_;
  int current_ = -1;
  float time_ = 0;  // normalized
  glm::vec3 delta_position_{0};
  bool posed_ = false;                      // the last step moved model parts
  std::vector<std::string> missing_parts_;  // warned of once
};

// Steps the live animators at the animation place of the frame.
class AnimationSystem : public EngineSystem {
 public:
  explicit AnimationSystem(Engine&) {}
  void animation_step(float dt) override;
  void add(Animator* a);
  void remove(Animator* a);
  size_t live_count() const { return live_.size(); }

 private:
  std::vector<Handle<Animator>> live_;
};

}  // namespace prairie
