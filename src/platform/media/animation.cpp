/*
 * Loads animator controllers from JSON and runs them as state machines that fire clip events, move
 * the object and pose model parts. Loading checks names, ranges and condition modes, and the
 * runtime code indexes by those names without checking again. AnimationSystem steps each enabled
 * Animator, which builds its own parameter values and hooks from the controller when first needed.
 * A step advances time and fires events, takes at most one transition, then runs hooks, root
 * motion and posing. Hooks and events may disable or destroy the animator or change its state, so
 * the step checks for that after calling them.
 */
#include "platform/media/animation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/media/model.h"

namespace prairie {

// ---- content --------------------------------------------------------------------------------

namespace {

// Reports a key outside the given list, so that a misspelt optional key is an error instead of
// silently leaving its default in place.
void only_keys(const json& j, std::initializer_list<std::string_view> keys, LoadContext& ctx,
               const std::string& path) {
  for (auto& [k, v] : j.items())
    if (std::find(keys.begin(), keys.end(), k) == keys.end())
      ctx.fail(path + "/" + k, "unknown key '" + k + "'");
}

// Integers are tested before is_number(), which is true for them as well and would turn them into
// doubles. A null gives the none value. The last line relies on ctx.fail() not returning.
Value value_from_json(const json& a, LoadContext& ctx, const std::string& path) {
  if (a.is_boolean()) return Value(a.get<bool>());
  if (a.is_number_integer()) return Value(a.get<int64_t>());
  if (a.is_number()) return Value(a.get<double>());
  if (a.is_string()) return Value(a.get<std::string>());
  if (a.is_null()) return Value();
  ctx.fail(path, "expected a number, true/false or a string");
}

const char* param_kind_name(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::kFloat:
      return "float";
    case AnimatorParameterType::kInt:
      return "int";
    case AnimatorParameterType::kBool:
      return "bool";
    case AnimatorParameterType::kTrigger:
      return "trigger";
  }
  return "?";
}

}  // namespace

void AnimatorParameterDef::load_field(AnimatorParameterDef& p, const json& j, LoadContext& ctx,
                                      const std::string& path) {
  // Presence is tested before each indexing, because operator[] on a const json object must not be
  // given a missing key.
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("type") ||
      !j["type"].is_string())
    ctx.fail(path,
             "expected {\"name\": \"Speed\", \"type\": \"bool|float|int|trigger\", \"default\": "
             "optional}");
  only_keys(j, {"name", "type", "default"}, ctx, path);
  p.name = j["name"].get<std::string>();
  std::string t = j["type"].get<std::string>();
  if (t == "bool")
    p.type = AnimatorParameterType::kBool;
  else if (t == "float")
    p.type = AnimatorParameterType::kFloat;
  else if (t == "int")
    p.type = AnimatorParameterType::kInt;
  else if (t == "trigger")
    p.type = AnimatorParameterType::kTrigger;
  else
    ctx.fail(path + "/type", "unknown parameter type '" + t + "' (bool, float, int or trigger)");
  // Parameters of all four types keep their default as a plain number, with flags stored as 0 or
  // 1. Without a "default" key that number is 0, which also clears a value left from an earlier
  // load.
  p.default_value = 0;
  if (j.contains("default")) {
    const json& d = j["default"];
    bool is_flag =
        p.type == AnimatorParameterType::kBool || p.type == AnimatorParameterType::kTrigger;
    if (is_flag && d.is_boolean())
      p.default_value = d.get<bool>() ? 1 : 0;
    else if (p.type == AnimatorParameterType::kInt && d.is_number_integer()) {
      int v = 0;
      load_value(v, d, ctx, path + "/default");  // in the range of an int, or an error
      p.default_value = v;
    } else if (p.type == AnimatorParameterType::kFloat && d.is_number()) {
      float v = 0;
      load_value(v, d, ctx, path + "/default");
      p.default_value = v;
    } else
      ctx.fail(path + "/default",
               std::string("the default does not fit a ") + param_kind_name(p.type) + " parameter");
  }
}

void AnimationEventDef::load_field(AnimationEventDef& e, const json& j, LoadContext& ctx,
                                   const std::string& path) {
  if (!j.is_object() || !j.contains("time") || !j["time"].is_number() || !j.contains("function") ||
      !j["function"].is_string())
    ctx.fail(path, "expected {\"time\": seconds, \"function\": \"OpName\", \"arg\": optional}");
  only_keys(j, {"time", "function", "arg"}, ctx, path);
  load_value(e.time, j["time"], ctx, path + "/time");
  e.function = j["function"].get<std::string>();
  if (e.time < 0) ctx.fail(path + "/time", "an event time cannot be negative");
  if (e.function.empty()) ctx.fail(path + "/function", "an event needs an operation name");
  // Text is kept as it stands: a "#id" string is not resolved to an object here, unlike the
  // argument of a scene event.
  e.arg = j.contains("arg") ? value_from_json(j["arg"], ctx, path + "/arg") : Value();
}

void TransformTrackDef::load_field(TransformTrackDef& t, const json& j, LoadContext& ctx,
                                   const std::string& path) {
  const char* form =
      "expected {\"part\": \"Name\", \"property\": \"position|rotation|scale\", "
      "\"keys\": [[seconds, x, y, z], ...]}";
  if (!j.is_object() || !j.contains("part") || !j["part"].is_string() || !j.contains("keys") ||
      !j["keys"].is_array())
    ctx.fail(path, form);
  only_keys(j, {"part", "property", "keys"}, ctx, path);
  t.part = j["part"].get<std::string>();
  if (t.part.empty()) ctx.fail(path + "/part", "a track needs a part name");
  // A track without "property" turns its part.
  std::string prop = j.value("property", std::string("rotation"));
  if (prop == "position")
    t.property = kPosition;
  else if (prop == "rotation")
    t.property = kRotation;
  else if (prop == "scale")
    t.property = kScale;
  else
    ctx.fail(path + "/property", "unknown property '" + prop + "' (position, rotation, scale)");
  const json& keys = j["keys"];
  if (keys.empty()) ctx.fail(path + "/keys", "a track needs at least one key");
  t.keys.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    const json& k = keys[i];
    std::string kp = path + "/keys/" + std::to_string(i);
    if (!k.is_array() || k.size() != 4 ||
        !std::all_of(k.begin(), k.end(), [](const json& n) { return n.is_number(); }))
      ctx.fail(kp, "expected [seconds, x, y, z]");
    Key key;
    load_value(key.time, k[0], ctx, kp + "/0");
    for (int a = 0; a < 3; ++a)
      load_value(key.value[a], k[a + 1], ctx, kp + "/" + std::to_string(a + 1));
    if (key.time < 0) ctx.fail(kp, "a key time cannot be negative");
    // Strictly rising times keep the list sorted for the binary search in sample() and keep its
    // division by the gap between two keys away from zero.
    if (!t.keys.empty() && key.time <= t.keys.back().time)
      ctx.fail(kp, "key times must rise from one key to the next");
    t.keys.push_back(key);
  }
}

// Interpolates linearly between the keys around the given time and holds the first or last value
// outside them. Without keys it returns the value that changes nothing, 1 for scale and 0
// otherwise. Rotations are mixed as plain angles per axis, so halfway from 350 to 10 is 180, not
// 0.
glm::vec3 TransformTrackDef::sample(float seconds) const {
  if (keys.empty()) return property == kScale ? glm::vec3(1) : glm::vec3(0);
  if (seconds <= keys.front().time) return keys.front().value;
  if (seconds >= keys.back().time) return keys.back().value;
  // The two clamps above guarantee a key on each side, so hi - 1 is valid and hi is not the end.
  // With keys at 0 and 2 seconds, a time of 0.5 gives f = 0.25.
  auto hi = std::upper_bound(keys.begin(), keys.end(), seconds,
                             [](float s, const Key& k) { return s < k.time; });
  auto lo = hi - 1;
  float f = (seconds - lo->time) / (hi->time - lo->time);
  return glm::mix(lo->value, hi->value, f);
}

void AnimationClipDef::bind(ClassBuilder<AnimationClipDef>& b) {
  b.field("name", &AnimationClipDef::name)
      .field("length", &AnimationClipDef::length)
      .field("loop", &AnimationClipDef::loop)
      .field("rootMotion", &AnimationClipDef::root_motion)
      .field("events", &AnimationClipDef::events)
      .field("tracks", &AnimationClipDef::tracks);
}

void StateHookDef::load_field(StateHookDef& h, const json& j, LoadContext& ctx,
                              const std::string& path) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
    ctx.fail(path, "expected {\"type\": \"HookClass\", \"fields\": {...}}");
  only_keys(j, {"type", "fields"}, ctx, path);
  std::string tn = j["type"].get<std::string>();
  h.type = TypeRegistry::get().find(tn);
  if (!h.type) ctx.fail(path + "/type", "unknown type '" + tn + "'");
  // A throwaway instance shows whether the type is a state hook. A type without a factory leaves
  // it null, and the dynamic_cast of null fails the same check.
  std::unique_ptr<Asset> trial = h.type->make_asset ? h.type->make_asset() : nullptr;
  if (!dynamic_cast<StateMachineBehaviour*>(trial.get()))
    ctx.fail(path + "/type", "'" + tn + "' is not a state hook");
  // The JSON is kept, not the trial, because ensure_built() makes fresh hooks for each animator
  // and loads them from these fields.
  h.fields = std::make_shared<const json>(j.contains("fields") ? j["fields"] : json::object());
  // Load one copy now, so a wrong field is reported here rather than when an animator starts.
  LoadContext local;
  // The trial gets a context of its own so that references in its fields are resolved while it
  // still exists. Fixups left in the outer context could run after the trial is destroyed at the
  // end of this function.
  local.file = ctx.file;
  local.content = ctx.content;
  h.type->load_fields(h.type->cast(trial.get()), *h.fields, local, path + "/fields", trial.get());
  local.resolve_all();
}

void AnimatorStateDef::bind(ClassBuilder<AnimatorStateDef>& b) {
  b.field("name", &AnimatorStateDef::name)
      .field("speed", &AnimatorStateDef::speed)
      .field("clip", &AnimatorStateDef::clip)
      .field("behaviours", &AnimatorStateDef::behaviours);
}

void AnimatorConditionDef::load_field(AnimatorConditionDef& c, const json& j, LoadContext& ctx,
                                      const std::string& path) {
  if (!j.is_object() || !j.contains("parameter") || !j["parameter"].is_string() ||
      !j.contains("mode") || !j["mode"].is_string())
    ctx.fail(path, "expected {\"parameter\": \"Name\", \"mode\": \"if\", \"threshold\": optional}");
  only_keys(j, {"parameter", "mode", "threshold"}, ctx, path);
  c.parameter = j["parameter"].get<std::string>();
  static const std::pair<std::string_view, Mode> kModes[] = {
      {"if", kIf},     {"ifNot", kIfNot},   {"greater", kGreater},
      {"less", kLess}, {"equals", kEquals}, {"notEqual", kNotEqual}};
  std::string m = j["mode"].get<std::string>();
  auto it =
      std::find_if(std::begin(kModes), std::end(kModes), [&](auto& p) { return p.first == m; });
  if (it == std::end(kModes))
    ctx.fail(path + "/mode",
             "unknown mode '" + m + "' (if, ifNot, greater, less, equals, notEqual)");
  c.mode = it->second;
  // "if" and "ifNot" test a flag and do without a threshold; the other four modes compare against
  // one, so leaving it out is an error.
  bool needs_threshold = c.mode != kIf && c.mode != kIfNot;
  if (j.contains("threshold")) {
    if (!j["threshold"].is_number()) ctx.fail(path + "/threshold", "expected a number");
    c.threshold = j["threshold"].get<double>();
  } else if (needs_threshold) {
    ctx.fail(path, "mode '" + m + "' needs a threshold");
  }
}

void AnimatorTransitionDef::bind(ClassBuilder<AnimatorTransitionDef>& b) {
  b.field("from", &AnimatorTransitionDef::from)
      .field("to", &AnimatorTransitionDef::to)
      .field("hasExitTime", &AnimatorTransitionDef::has_exit_time)
      .field("exitTime", &AnimatorTransitionDef::exit_time)
      .field("duration", &AnimatorTransitionDef::duration)
      .field("conditions", &AnimatorTransitionDef::conditions);
}

// validate() spells these key names out again in its error paths, such as
// "/fields/transitions/0/to", so a renamed key has to be changed there too.
void AnimatorController::bind(ClassBuilder<AnimatorController>& b) {
  b.field("parameters", &AnimatorController::parameters)
      .field("states", &AnimatorController::states)
      .field("transitions", &AnimatorController::transitions)
      .field("defaultState", &AnimatorController::default_state)
      .field("ikPass", &AnimatorController::ik_pass);
}
PRAIRIE_TYPE(AnimatorController)

void AnimatorController::after_load(LoadContext& ctx) {
  validate(ctx);
}

int AnimatorController::state_index(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// The index found here is also the parameter's slot in an animator's values_, which is filled in
// the same order.
int AnimatorController::parameter_index(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// An empty default_state means the first state in the list. The result is -1 when there are no
// states or the named one does not exist.
int AnimatorController::default_state_index() const {
  if (states.empty()) return -1;
  return default_state.empty() ? 0 : state_index(default_state);
}

// Checks the links between the parts once all fields are loaded. conditions_hold(),
// consume_triggers() and step() use the indexes behind these names without testing for -1, so a
// check dropped here would let them read out of bounds.
void AnimatorController::validate(LoadContext& ctx) const {
  std::set<std::string> names;
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!names.insert(parameters[i].name).second || parameters[i].name.empty())
      ctx.fail(fmt::format("/fields/parameters/{}/name", i),
               "parameter names must be unique and not empty");
  names.clear();
  for (size_t i = 0; i < states.size(); ++i) {
    std::string p = fmt::format("/fields/states/{}", i);
    // "Any" is reserved because a transition uses it in "from" to mean that it may start in
    // whatever state is current.
    if (states[i].name.empty() || states[i].name == "Any" || !names.insert(states[i].name).second)
      ctx.fail(p + "/name", "state names must be unique, not empty and not \"Any\"");
    // Written as a negated comparison so that NaN fails too. Time and event positions are divided
    // by this length.
    if (!(states[i].clip.length > 0))
      ctx.fail(p + "/clip/length", "a clip's length must be above 0");
  }
  if (!default_state.empty() && state_index(default_state) < 0)
    ctx.fail("/fields/defaultState", "no state named '" + default_state + "'");
  for (size_t i = 0; i < transitions.size(); ++i) {
    const auto& t = transitions[i];
    std::string p = fmt::format("/fields/transitions/{}", i);
    if (t.from != "Any" && state_index(t.from) < 0)
      ctx.fail(p + "/from", "no state named '" + t.from + "'");
    if (state_index(t.to) < 0) ctx.fail(p + "/to", "no state named '" + t.to + "'");
    if (!t.has_exit_time && t.conditions.empty())
      ctx.fail(
          p, "a transition needs a condition or an exit time, or it would be taken at every step");
    for (size_t k = 0; k < t.conditions.size(); ++k) {
      const auto& c = t.conditions[k];
      std::string cp = fmt::format("{}/conditions/{}", p, k);
      int pi = parameter_index(c.parameter);
      if (pi < 0) ctx.fail(cp + "/parameter", "no parameter named '" + c.parameter + "'");
      auto type = parameters[pi].type;
      bool flag = type == AnimatorParameterType::kBool || type == AnimatorParameterType::kTrigger;
      bool ok = false;
      switch (c.mode) {
        case AnimatorConditionDef::kIf:
        case AnimatorConditionDef::kIfNot:
          ok = flag;
          break;
        case AnimatorConditionDef::kGreater:
        case AnimatorConditionDef::kLess:
          ok = !flag;
          break;
        case AnimatorConditionDef::kEquals:
        case AnimatorConditionDef::kNotEqual:
          // conditions_hold() compares with an exact ==, so equality is offered for whole numbers
          // and not for floats.
          ok = type == AnimatorParameterType::kInt;
          break;
      }
      if (!ok)
        ctx.fail(cp + "/mode", std::string("this mode does not apply to a ") +
                                   param_kind_name(type) + " parameter");
    }
  }
}

std::string StateMachineBehaviour::describe() const {
  // typeid(*this) names the derived hook class, so hooks need no describe() of their own to be
  // told apart in the log.
  const TypeInfo* t = TypeRegistry::get().find(typeid(*this));
  return "state hook " + (t ? t->name : std::string("?"));
}
PRAIRIE_TYPE(StateMachineBehaviour)

void StateParameter::bind(ClassBuilder<StateParameter>& b) {
  b.field("parameter", &StateParameter::parameter)
      .field("setOnEnter", &StateParameter::set_on_enter)
      .field("onEnter", &StateParameter::on_enter)
      .field("setOnExit", &StateParameter::set_on_exit)
      .field("onExit", &StateParameter::on_exit);
}
PRAIRIE_TYPE(StateParameter)

void StateParameter::on_state_enter(Animator& a, const AnimatorStateInfo&, int) {
  if (set_on_enter) apply(a, on_enter);
}

void StateParameter::on_state_exit(Animator& a, const AnimatorStateInfo&, int) {
  if (set_on_exit) apply(a, on_exit);
}

// Turns the one float held in content into whatever the parameter's type needs. For a trigger, a
// value other than 0 sets it and 0 resets it.
void StateParameter::apply(Animator& a, float v) const {
  int i = a.controller ? a.controller->parameter_index(parameter) : -1;
  if (i < 0) {
    // The setters log the unknown name, with the object it is on.
    a.set_bool(parameter, v != 0);
    return;
  }
  switch (a.controller->parameters[i].type) {
    case AnimatorParameterType::kFloat:
      a.set_float(parameter, v);
      break;
    case AnimatorParameterType::kInt:
      // Rounds to the nearest whole number, with halves going away from zero: 2.5 becomes 3 and
      // -2.5 becomes -3.
      a.set_integer(parameter, static_cast<int>(std::lround(v)));
      break;
    case AnimatorParameterType::kBool:
      a.set_bool(parameter, v != 0);
      break;
    case AnimatorParameterType::kTrigger:
      if (v != 0)
        a.set_trigger(parameter);
      else
        a.reset_trigger(parameter);
      break;
  }
}

// ---- the animator ---------------------------------------------------------------------------

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::bind(ClassBuilder<Animator>& b) {
  b.field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .field("applyRootMotion", &Animator::apply_root_motion)
      .field("keepStateOnDisable", &Animator::keep_state_on_disable)
      .op("SetTrigger", &Animator::op_set_trigger)
      .op("ResetTrigger", &Animator::op_reset_trigger)
      .op("Play", &Animator::op_play);
}
PRAIRIE_TYPE(Animator)

void Animator::on_enable() {
  if (Engine::has_current())
    if (auto* s = engine().system<AnimationSystem>()) s->add(this);
}

void Animator::on_disable() {
  if (Engine::has_current())
    if (auto* s = engine().system<AnimationSystem>()) s->remove(this);
  // Forgets the state without running its exit hooks, so work done in on_state_enter() is not
  // undone by disabling the animator.
  if (!keep_state_on_disable) reset_state();
}

// With current_ at -1 the next step() enters the default state again. The hook objects are kept,
// so whatever they store in their own members outlasts the reset.
void Animator::reset_state() {
  current_ = -1;
  time_ = 0;
  delta_position_ = glm::vec3(0);
  if (!built_for_) return;
  for (size_t i = 0; i < values_.size(); ++i) values_[i] = built_for_->parameters[i].default_value;
}

// Rebuilds the values and hooks when the controller is not the one they were made for, and returns
// at once otherwise. Code that indexes values_ or state_hooks_ must come through here first, or
// the indexes may belong to another controller. A swap drops the current state without calling its
// exit hooks.
void Animator::ensure_built() {
  if (built_for_ == controller) return;
  built_for_ = controller;
  values_.clear();
  state_hooks_.clear();
  current_ = -1;
  time_ = 0;
  if (!controller) return;
  for (auto& p : controller->parameters) values_.push_back(p.default_value);
  state_hooks_.resize(controller->states.size());
  for (size_t s = 0; s < controller->states.size(); ++s) {
    for (const StateHookDef& def : controller->states[s].behaviours) {
      std::unique_ptr<Asset> made = def.type->make_asset();
      auto* hook = dynamic_cast<StateMachineBehaviour*>(made.get());
      if (!hook) continue;  // checked when the controller loaded
      // Ownership passes from the Asset pointer to the hook list. The release comes after the cast
      // has succeeded, so an object of the wrong type is still freed by its first owner.
      made.release();
      state_hooks_[s].emplace_back(hook);
      try {
        LoadContext ctx;
        ctx.file = controller->path();
        if (Engine::has_current()) ctx.content = &engine().content();
        if (def.fields)
          def.type->load_fields(def.type->cast(hook), *def.fields, ctx, "/fields", hook);
        ctx.resolve_all();
      } catch (const std::exception& ex) {
        // A hook whose fields fail to load stays in the list with whatever was set before the
        // error, and the other hooks are still built.
        error_log(fmt::format("animator on {}: {}", owner() ? owner()->path() : "?", ex.what()));
      }
    }
  }
}

// Finds the slot in values_ for a parameter of the wanted type, or logs a warning and returns -1.
// The setters then do nothing and the getters return false or 0. The const_cast lets a getter
// trigger the first build.
int Animator::param_slot(std::string_view name, const char* what,
                         AnimatorParameterType want) const {
  const_cast<Animator*>(this)->ensure_built();
  int i = built_for_ ? built_for_->parameter_index(name) : -1;
  std::string where = owner() ? owner()->path() : "an animator";
  if (i < 0) {
    warn_log(fmt::format("{}: {} of unknown animator parameter '{}'", where, what, name));
    return -1;
  }
  auto have = built_for_->parameters[i].type;
  // A trigger may be set and read as a bool, but not the reverse: set_trigger() on a bool
  // parameter is refused.
  bool fits = have == want ||
              (want == AnimatorParameterType::kBool && have == AnimatorParameterType::kTrigger);
  if (!fits) {
    warn_log(fmt::format("{}: {} of animator parameter '{}', which is a {}", where, what, name,
                         param_kind_name(have)));
    return -1;
  }
  return i;
}

void Animator::set_bool(std::string_view name, bool v) {
  if (int i = param_slot(name, "set bool", AnimatorParameterType::kBool); i >= 0)
    values_[i] = v ? 1 : 0;
}
void Animator::set_float(std::string_view name, float v) {
  if (int i = param_slot(name, "set float", AnimatorParameterType::kFloat); i >= 0) values_[i] = v;
}
void Animator::set_integer(std::string_view name, int v) {
  if (int i = param_slot(name, "set integer", AnimatorParameterType::kInt); i >= 0) values_[i] = v;
}
void Animator::set_trigger(std::string_view name) {
  if (int i = param_slot(name, "set trigger", AnimatorParameterType::kTrigger); i >= 0)
    values_[i] = 1;
}
void Animator::reset_trigger(std::string_view name) {
  if (int i = param_slot(name, "reset trigger", AnimatorParameterType::kTrigger); i >= 0)
    values_[i] = 0;
}
bool Animator::get_bool(std::string_view name) const {
  int i = param_slot(name, "read bool", AnimatorParameterType::kBool);
  return i >= 0 && values_[i] != 0;
}
float Animator::get_float(std::string_view name) const {
  int i = param_slot(name, "read float", AnimatorParameterType::kFloat);
  return i >= 0 ? static_cast<float>(values_[i]) : 0.0f;
}
int Animator::get_integer(std::string_view name) const {
  int i = param_slot(name, "read integer", AnimatorParameterType::kInt);
  return i >= 0 ? static_cast<int>(values_[i]) : 0;
}

bool Animator::has_parameter(std::string_view name) const {
  return controller && controller->parameter_index(name) >= 0;
}

// Reads a parameter without knowing its type and, unlike the typed getters, gives nullopt for an
// unknown name without a warning. Bools and triggers both come back as a bool.
std::optional<Value> Animator::parameter(std::string_view name) const {
  const_cast<Animator*>(this)->ensure_built();
  int i = built_for_ ? built_for_->parameter_index(name) : -1;
  if (i < 0) return std::nullopt;
  switch (built_for_->parameters[i].type) {
    case AnimatorParameterType::kFloat:
      return Value(values_[i]);
    case AnimatorParameterType::kInt:
      return Value(static_cast<int64_t>(values_[i]));
    default:
      return Value(values_[i] != 0);
  }
}

std::string Animator::current_state_name() const {
  return built_for_ && current_ >= 0 ? built_for_->states[current_].name : std::string();
}

AnimatorStateInfo Animator::current_state_info() const {
  AnimatorStateInfo info;
  if (!built_for_ || current_ < 0) return info;
  const auto& s = built_for_->states[current_];
  info.name = s.name;
  info.length = s.clip.length;
  // time_ counts clip lengths since the state began and is not wrapped, so 2.25 on a looping clip
  // means a quarter of the way through the third loop.
  info.normalized_time = time_;
  info.speed = s.speed;
  return info;
}

const std::vector<std::unique_ptr<StateMachineBehaviour>>& Animator::hooks_of(
    std::string_view state) const {
  // A static empty list gives the returned reference something lasting to point to when the state
  // is unknown.
  static const std::vector<std::unique_ptr<StateMachineBehaviour>> none;
  const_cast<Animator*>(this)->ensure_built();
  int i = built_for_ ? built_for_->state_index(state) : -1;
  return i < 0 ? none : state_hooks_[i];
}

// The handle is tested first because the animator may have been destroyed by the call just made;
// its members may be read only if the handle still finds it.
bool Animator::still_live(const Handle<Animator>& self) const {
  return self.get() && is_active_and_enabled();
}

// Runs one kind of hook for the current state and returns false when the animator was destroyed or
// disabled meanwhile, in which case the caller has to stop. If a hook changes the state, the old
// state's remaining hooks are skipped, but the result is still true while the animator lives.
bool Animator::call_hooks(void (StateMachineBehaviour::*fn)(Animator&, const AnimatorStateInfo&,
                                                            int)) {
  if (current_ < 0) return true;
  Handle<Animator> self(this);
  int state = current_;
  AnimatorStateInfo info = current_state_info();
  for (auto& h : state_hooks_[state]) {
    try {
      (h.get()->*fn)(*this, info, 0);
    } catch (const std::exception& ex) {
      error_log(fmt::format("state hook {} on {}: {}", h->describe(), owner()->path(), ex.what()));
    }
    if (!still_live(self) || current_ != state) return still_live(self);
  }
  return true;
}

void Animator::enter(int state, float normalized_time) {
  // The state is switched before the hooks run, so an enter hook already sees the new state. In
  // leave() the exit hooks still see the old one.
  current_ = state;
  time_ = normalized_time;
  call_hooks(&StateMachineBehaviour::on_state_enter);
}

void Animator::leave() {
  call_hooks(&StateMachineBehaviour::on_state_exit);
}

// Jumps straight to a state, ignoring transitions and their conditions. Playing the current state
// leaves and enters it again. The result says whether the state was found, so it is true even if
// an exit hook destroyed the animator.
bool Animator::play(std::string_view state, float normalized_time) {
  ensure_built();
  int i = built_for_ ? built_for_->state_index(state) : -1;
  if (i < 0) {
    warn_log(
        fmt::format("{}: no animator state '{}'", owner() ? owner()->path() : "animator", state));
    return false;
  }
  Handle<Animator> self(this);
  if (current_ >= 0) leave();
  if (!self.get()) return true;
  enter(i, normalized_time);
  return true;
}

// All conditions have to hold. An empty list holds too, which is how a transition with just an
// exit time passes.
bool Animator::conditions_hold(const AnimatorTransitionDef& t) const {
  for (const auto& c : t.conditions) {
    int i = built_for_->parameter_index(c.parameter);
    double v = values_[i];
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionDef::kIf:
        ok = v != 0;
        break;
      case AnimatorConditionDef::kIfNot:
        ok = v == 0;
        break;
      case AnimatorConditionDef::kGreater:
        ok = v > c.threshold;
        break;
      case AnimatorConditionDef::kLess:
        ok = v < c.threshold;
        break;
      case AnimatorConditionDef::kEquals:
        ok = v == c.threshold;
        break;
      case AnimatorConditionDef::kNotEqual:
        ok = v != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

bool Animator::exit_time_reached(const AnimatorTransitionDef& t, float prev_time) const {
  if (!t.has_exit_time) return true;
  const auto& s = built_for_->states[current_];
  float e = t.exit_time;
  // Without looping, or with an exit time of 1 or more, the total time counts: 2.5 on a looping
  // clip is reached after two and a half loops and stays reached.
  if (!s.clip.loop || e >= 1) return time_ >= e;
  // A looping state passes a fractional exit time once a loop: some k + e in (prev, now].
  float k = std::ceil(prev_time - e);
  // With e = 0.75 and time going from 1.7 to 1.8, k is 1 and 1.75 lies in the range. Starting from
  // exactly 1.75, k moves on to 2, so the same pass is not counted twice.
  if (k + e <= prev_time) k += 1;
  if (k < 0) k = 0;
  return k + e <= time_;
}

// A trigger stays set until a transition that names it is taken, and is cleared here so that it
// does not cause a second one.
void Animator::consume_triggers(const AnimatorTransitionDef& t) {
  for (const auto& c : t.conditions) {
    int i = built_for_->parameter_index(c.parameter);
    if (built_for_->parameters[i].type == AnimatorParameterType::kTrigger) values_[i] = 0;
  }
}

// Collects the events passed between two times, sorts them and sends each to the components of
// this object that have the operation. It returns false when a receiver destroyed or disabled the
// animator. Nothing fires when time stands still or runs backwards.
bool Animator::fire_events(const AnimationClipDef& clip, float from, float to, bool from_start) {
  if (clip.events.empty() || to <= from) return true;
  struct Due {
    float at;
    const AnimationEventDef* ev;
  };
  std::vector<Due> due;
  for (const auto& ev : clip.events) {
    // The event's place as a fraction of the clip: 0.5 seconds in a clip of 2 gives 0.25. A time
    // past the end counts as the end, so the event still fires.
    float p = std::min(ev.time, clip.length) / clip.length;
    if (clip.loop) {
      // Every loop k in which k + p falls into (from, to], or [from, to] when the state starts.
      for (float k = std::max(0.0f, std::floor(from - p)); k + p <= to; k += 1) {
        float at = k + p;
        if (at > from || (from_start && at == from)) due.push_back({at, &ev});
      }
    } else if ((p > from || (from_start && p == from)) && p <= to) {
      due.push_back({p, &ev});
    }
  }
  // Events were gathered one by one with all their loops, so sorting puts them in time order; the
  // stable sort keeps the clip's order for events at the same moment.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  Handle<Animator> self(this);
  int state = current_;
  for (const Due& d : due) {
    bool received = false;
    GameObject& go = game_object();
    // Goes by index and asks for the size each time, because a receiver may add or remove
    // components and so invalidate iterators.
    for (size_t i = 0; i < go.components().size(); ++i) {
      Component* c = go.components()[i].get();
      if (!c->type() || !c->type()->find_op(d.ev->function)) continue;
      received = true;
      try {
        call_op(*c, d.ev->function, d.ev->arg);
      } catch (const std::exception& ex) {
        error_log(
            fmt::format("animation event '{}' on {}: {}", d.ev->function, go.path(), ex.what()));
      }
      if (!still_live(self)) return false;
    }
    if (!received)
      error_log(fmt::format("animation event '{}' of clip '{}' on {} has no receiver",
                            d.ev->function, clip.name, go.path()));
    if (current_ != state) break;  // an event jumped to another state
  }
  return true;
}

// Advances the animator by dt seconds. The order matters: events see the state before the
// transition, while root motion and pose use the state after it. Where a hook or event could have
// disabled or destroyed the animator, the step ends early.
void Animator::step(float dt) {
  ensure_built();
  delta_position_ = glm::vec3(0);
  if (!built_for_ || built_for_->states.empty() || !is_active_and_enabled()) return;
  Handle<Animator> self(this);
  bool starting = false;
  if (current_ < 0) {
    int d = built_for_->default_state_index();
    if (d < 0) return;
    enter(d, 0);
    // An enter hook may have switched the animator off or jumped on, which is why the state is
    // read from current_ again below.
    if (!still_live(self)) return;
    starting = true;
  }

  // 2. time and events.
  const AnimatorStateDef* st = &built_for_->states[current_];
  float scaled = dt * speed * st->speed;
  float prev = time_;
  // Seconds are turned into clip lengths: dt 0.1 with state speed 2 and animator speed 1 on a clip
  // of 0.5 seconds adds 0.4.
  time_ += scaled / st->clip.length;
  if (time_ < 0) time_ = 0;
  // A state entered by a transition or by a plain play() has time 0 until the next step. Testing
  // prev == 0 lets an event placed at 0 fire then, although the interval otherwise leaves out its
  // start.
  if (!fire_events(st->clip, prev, time_, starting || prev == 0)) return;

  // 3. one transition.
  int from_state = current_;
  // The first transition in the controller's list that applies wins, so the order in content sets
  // the priority.
  for (const auto& t : built_for_->transitions) {
    // From "Any", a transition into the state already playing is passed over; otherwise a bool
    // held true would restart that state at each step.
    bool applies = t.from == "Any" ? built_for_->state_index(t.to) != current_
                                   : built_for_->state_index(t.from) == current_;
    if (!applies || !conditions_hold(t) || !exit_time_reached(t, prev)) continue;
    // Cleared before the hooks run, so a trigger that an exit or enter hook sets again is kept for
    // a later step.
    consume_triggers(t);
    leave();
    if (!still_live(self)) return;
    // An exit hook may have jumped to another state itself; its choice then stands and the
    // transition's target is not entered.
    if (current_ == from_state) enter(built_for_->state_index(t.to), 0);
    if (!still_live(self)) return;
    break;
  }

  // 4. update hooks.
  if (!call_hooks(&StateMachineBehaviour::on_state_update)) return;

  // 5. root motion.
  st = &built_for_->states[current_];
  GameObject& go = game_object();
  // Root motion is a velocity in the object's own space, turned into world space by its rotation:
  // (0, 0, 2) over 0.1 seconds at normal speeds moves it 0.2 along its own z axis.
  delta_position_ = go.rotation() * (st->clip.root_motion * dt * speed * st->speed);
  bool taken_over = false;
  for (size_t i = 0; i < go.components().size(); ++i) {
    Component* c = go.components()[i].get();
    if (!(c->hook_flags() & kHookAnimatorMove) || !c->is_active_and_enabled()) continue;
    // One enabled component with this hook takes over the movement: the automatic translation
    // below is then left out, even with apply_root_motion set.
    taken_over = true;
    try {
      c->on_animator_move();
    } catch (const std::exception& ex) {
      error_log(fmt::format("root motion on {}: {}", go.path(), ex.what()));
    }
    if (!still_live(self)) return;
  }
  if (!taken_over && apply_root_motion && delta_position_ != glm::vec3(0))
    go.translate(delta_position_);
  if (!call_hooks(&StateMachineBehaviour::on_state_move)) return;
  // Comes after the move hooks and looks up the state afresh, as one of them may have changed it.
  pose_parts(built_for_->states[current_].clip);

  // 6. inverse kinematics.
  if (built_for_->ik_pass) call_hooks(&StateMachineBehaviour::on_state_ik);
}

// ---- the system -----------------------------------------------------------------------------

PRAIRIE_SYSTEM(AnimationSystem)

void AnimationSystem::add(Animator* a) {
  Handle<Animator> h(a);
  // An animator already listed is not added twice, or it would be stepped twice in a frame.
  for (auto& x : live_)
    if (x == h) return;
  live_.push_back(h);
}

void AnimationSystem::remove(Animator* a) {
  Handle<Animator> h(a);
  // Also clears out handles whose animator no longer exists.
  std::erase_if(live_, [&](const Handle<Animator>& x) { return x == h || !x.get(); });
}

void AnimationSystem::animation_step(float dt) {
  // A copy: hooks and events may switch animators on and off while the step runs.
  auto now = live_;
  // An animator switched off earlier in this step is caught by the check, and one switched on
  // during it waits for the next step.
  for (auto& h : now)
    if (Animator* a = h.get(); a && a->is_active_and_enabled()) a->step(dt);
}

// Applies the clip's tracks to the model found on this object or, failing that, among its
// children. posed_ remembers that a pose was set, so the first clip without tracks still gets to
// clear it, and later ones return at once.
void Animator::pose_parts(const AnimationClipDef& clip) {
  if (clip.tracks.empty() && !posed_) return;
  GameObject& go = game_object();
  ModelRenderer* mr = go.get_component<ModelRenderer>();
  if (!mr) mr = go.get_component_in_children<ModelRenderer>();
  if (!mr) return;
  // Clears the last pose first, so a part that this clip does not move does not stay where an
  // earlier clip put it.
  mr->reset_pose();
  posed_ = !clip.tracks.empty();
  if (!posed_) return;
  // For a clip of 2 seconds at time_ 2.25, looping gives 0.25 * 2 = 0.5 seconds, while a clip that
  // does not loop holds its end at 2.
  float seconds =
      clip.loop ? std::fmod(time_, 1.0f) * clip.length : std::min(time_, 1.0f) * clip.length;
  for (const TransformTrackDef& t : clip.tracks) {
    PartPose* p = mr->pose(t.part);
    if (!p) {
      // Remembers the missing name so that the warning comes once per part and not at each step.
      if (std::find(missing_parts_.begin(), missing_parts_.end(), t.part) == missing_parts_.end()) {
        missing_parts_.push_back(t.part);
        warn_log(fmt::format("{}: clip '{}' moves a part '{}' that its model has not", go.path(),
                             clip.name, t.part));
      }
      continue;
    }
    glm::vec3 v = t.sample(seconds);
    switch (t.property) {
      case TransformTrackDef::kPosition:
        p->offset = v;
        break;
      case TransformTrackDef::kRotation:
        // The sampled angles are in degrees and become a quaternion only here, after the
        // interpolation.
        p->turn = quat_from_euler_deg(v);
        break;
      case TransformTrackDef::kScale:
        p->scale = v;
        break;
    }
  }
}

}  // namespace prairie
