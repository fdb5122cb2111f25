/*
 * Reads a list of calls from JSON, checks what it can at load time, and later runs it together
 * with listeners registered by code. load_field() fills calls_ and leaves object references to
 * fixups in the load context, so the targets are set only once those fixups have run. invoke()
 * goes through the content calls before the code listeners, works on copies of both lists, and
 * logs a std::exception from one entry so that the rest still run.
 */
#include "platform/core/scene_event.h"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"

namespace prairie {

void SceneEvent::load_field(SceneEvent& e, const json& j, LoadContext& ctx,
                            const std::string& path) {
  if (!j.is_array())
    ctx.fail(path, "expected a list of calls [{\"target\": \"#id\", \"call\": \"Type.Op\"}]");
  e.calls_.clear();
  // Sized in full before the loop because the fixups keep references to the elements; growing
  // calls_ before they have run would leave those references dangling.
  e.calls_.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& c = j[i];
    std::string p = path + "/" + std::to_string(i);
    if (!c.is_object() || !c.contains("target") || !c.contains("call") ||
        !c["target"].is_string() || !c["call"].is_string())
      ctx.fail(p, "expected {\"target\": \"#id\", \"call\": \"Type.Op\", \"arg\": optional}");
    for (auto& [k, v] : c.items())
      if (k != "target" && k != "call" && k != "arg")
        ctx.fail(p + "/" + k, "unknown key in a scene-event call");
    Call& call = e.calls_[i];
    std::string name = c["call"].get<std::string>();
    // The last dot splits the name: "A.B.Op" gives type "A.B" and operation "Op", while a plain
    // "Op" leaves the type empty and is looked up on the target's own type.
    auto dot = name.rfind('.');
    std::string type_name = dot == std::string::npos ? "" : name.substr(0, dot);
    call.op = dot == std::string::npos ? name : name.substr(dot + 1);
    if (!type_name.empty()) {
      call.type = TypeRegistry::get().find(type_name);
      if (!call.type) ctx.fail(p + "/call", "unknown type '" + type_name + "'");
      if (!call.type->find_op(call.op))
        ctx.fail(p + "/call", fmt::format("{} has no operation '{}'", type_name, call.op));
    }
    if (c.contains("arg")) {
      const json& a = c["arg"];
      // Unsigned numbers above the int64 limit are stopped before the integer branch, which
      // accepts unsigned values too and would store a wrong number.
      if (a.is_boolean())
        call.arg = Value(a.get<bool>());
      else if (a.is_number_unsigned() &&
               a.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        ctx.fail(p + "/arg", "the argument " + a.dump() + " is too large");
      else if (a.is_number_integer())
        call.arg = Value(a.get<int64_t>());
      else if (a.is_number())
        call.arg = Value(a.get<double>());
      else if (a.is_string() && a.get<std::string>().rfind("#", 0) == 0) {
        std::string ref = a.get<std::string>();
        ctx.fixups.push_back(
            [&call, ref, p, &ctx] { call.arg = Value(ctx.resolve(ref, p + "/arg")->handle_id()); });
      } else if (a.is_string())
        call.arg = Value(a.get<std::string>());
      else
        ctx.fail(p + "/arg", "expected a number, true/false, a string or \"#id\"");
      // A number the operation's parameter cannot hold is the content's mistake: said here,
      // not when the event fires.
      const OpInfo* op = call.type ? call.type->find_op(call.op) : nullptr;
      // A "#id" argument is still unset here and passes by. 2.5 for a kInt parameter fails, since
      // number_as<int>() refuses to drop a fraction.
      if (op && call.arg.is_number() &&
          ((op->arg == ArgKind::kInt && !number_as<int>(call.arg)) ||
           (op->arg == ArgKind::kFloat && !number_as<float>(call.arg))))
        ctx.fail(p + "/arg",
                 fmt::format("the argument {} does not fit the {} parameter of {}", a.dump(),
                             op->arg == ArgKind::kInt ? "whole-number" : "number", call.op));
    }
    std::string ref = c["target"].get<std::string>();
    std::string tp = p + "/target";
    ctx.fixups.push_back([&call, ref, tp, &ctx] {
      Object* o = ctx.resolve(ref, tp);
      call.target = Handle<Object>(o);
      const TypeInfo* t = call.type ? call.type : type_of(*o);
      if (auto* g = dynamic_cast<GameObject*>(o); g && call.type &&
                                                  call.type->kind == TypeInfo::kComponent &&
                                                  !g->get_component(*call.type))
        ctx.fail(tp, fmt::format("{} has no {} component", ref, call.type->name));
      if (!t || !t->find_op(call.op))
        ctx.fail(tp, fmt::format("{} has no operation '{}'", ref, call.op));
    });
  }
}

SceneEvent::ListenerId SceneEvent::add_listener(std::function<void()> fn) {
  listeners_.emplace_back(next_, std::move(fn));
  return next_++;
}

void SceneEvent::remove_listener(ListenerId id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void SceneEvent::invoke() {
  // Copies, so listeners can change the lists while the event runs.
  auto calls = calls_;
  for (auto& c : calls) {
    Object* o = c.target.get();
    if (!o) continue;  // the target is gone; an editor event to a destroyed object does nothing
    // The component is looked up at each raise rather than kept from loading, so a call whose
    // component has since been removed is skipped.
    if (auto* g = dynamic_cast<GameObject*>(o);
        g && c.type && c.type->kind == TypeInfo::kComponent) {
      o = g->get_component(*c.type);
      if (!o) continue;
    }
    try {
      call_op(*o, c.op, c.arg);
    } catch (const std::exception& ex) {
      error_log(fmt::format("scene event: {}", ex.what()));
    }
  }
  // A listener added during the run is not in this copy and waits for the next invoke(). One
  // removed during the run is still in it, so each id is looked up in the live list before its
  // call.
  auto ids = listeners_;
  for (auto& [id, fn] : ids) {
    bool still = std::any_of(listeners_.begin(), listeners_.end(),
                             [id = id](auto& l) { return l.first == id; });
    if (!still) continue;
    try {
      fn();
    } catch (const std::exception& ex) {
      error_log(fmt::format("scene event listener: {}", ex.what()));
    }
  }
}

}  // namespace prairie
