#pragma once
// Scene events: lists of (target, operation, optional argument) read from content, plus
// listeners added by code. Raising one runs every listener in order; a listener may remove
// itself (or others) while the event is being raised.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace prairie {

class SceneEvent {
 public:
  struct Call {
    Handle<Object> target;           // an object or a component
    const TypeInfo* type = nullptr;  // the component type on an object target, or null
    std::string op;
    Value arg;
  };
  using ListenerId = uint64_t;

  // Content: [{"target": "#id", "call": "Type.Op" | "Op", "arg": 1}]
  static void load_field(SceneEvent& e, const json& j, LoadContext& ctx, const std::string& path);

  void add_call(Call c) { calls_.push_back(std::move(c)); }
  ListenerId add_listener(std::function<void()> fn);
  void remove_listener(ListenerId id);
  void remove_all_listeners() {
    listeners_.clear();
  }  // code listeners only, as the content ones are data
  void invoke();
  size_t call_count() const { return calls_.size(); }
  size_t listener_count() const { return listeners_.size(); }

 private:
  std::vector<Call> calls_;
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId next_ = 1;
};

}  // namespace prairie
