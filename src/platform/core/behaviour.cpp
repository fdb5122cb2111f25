/*
 * Looks operations and sequences up in the behaviour's reflected type and hands the work to the
 * current Engine; no state is kept here. A member function is first turned into its reflected name
 * and then takes the same path as a call by name. A failed lookup is logged before it throws, so
 * the message is written even where a caller catches the exception.
 */
#include "platform/core/behaviour.h"

#include <fmt/format.h>

#include "platform/core/engine.h"

namespace prairie {

namespace {
// A component without a TypeInfo fails like an unknown name. owner may be null when the caller
// does not need the type that the lookup reports.
const OpInfo& find_op_or_throw(const Component& self, std::string_view name,
                               const TypeInfo** owner) {
  const TypeInfo* t = self.type();
  const OpInfo* op = t ? t->find_op(name, owner) : nullptr;
  if (!op) {
    std::string msg = fmt::format("{}: no operation '{}' to call by name", self.type_name(), name);
    error_log(msg);
    throw std::logic_error(msg);
  }
  return *op;
}
}  // namespace

void Behaviour::call_later(std::string_view name, float seconds) {
  const TypeInfo* owner = nullptr;
  const OpInfo& op = find_op_or_throw(*this, name, &owner);
  Engine::current().schedule_call(*this, op, *owner, seconds, 0);
}

void Behaviour::call_repeating(std::string_view name, float seconds, float every) {
  const TypeInfo* owner = nullptr;
  const OpInfo& op = find_op_or_throw(*this, name, &owner);
  // call_later passes 0 as the interval of a call that fires once, so a zero or negative interval
  // is raised to 0.0001 to keep this one repeating.
  Engine::current().schedule_call(*this, op, *owner, seconds, every > 0 ? every : 0.0001f);
}

void Behaviour::cancel_call(std::string_view name) {
  // The result is dropped: the lookup is here so that an unknown name throws instead of passing
  // unnoticed.
  find_op_or_throw(*this, name, nullptr);
  Engine::current().cancel_calls(*this, name);
}
void Behaviour::cancel_calls() {
  Engine::current().cancel_calls(*this, "");
}
bool Behaviour::is_call_pending(std::string_view name) const {
  find_op_or_throw(*this, name, nullptr);
  return Engine::current().call_pending(*this, name);
}

const std::string& Behaviour::op_name(const std::type_info& member_type, const void* member,
                                      const Where& where) const {
  // The member pointer arrives untyped, so its type_info goes along to tell the lookup what member
  // points at.
  const OpInfo* op = type() ? type()->find_op(member_type, member) : nullptr;
  if (!op) {
    std::string msg = fmt::format(
        "{}:{}: {} has no operation for that member function (its bind does not list it)",
        where.file_name(), where.line(), type_name());
    error_log(msg);
    throw std::logic_error(msg);
  }
  return op->name;
}

const std::string& Behaviour::sequence_name(const std::type_info& member_type, const void* member,
                                            const Where& where) const {
  const SequenceInfo* s = type() ? type()->find_sequence(member_type, member) : nullptr;
  if (!s) {
    std::string msg = fmt::format(
        "{}:{}: {} has no sequence for that member function (its bind does not list it)",
        where.file_name(), where.line(), type_name());
    error_log(msg);
    throw std::logic_error(msg);
  }
  return s->name;
}

SequenceHandle Behaviour::start_sequence(Task task) {
  return Engine::current().start_sequence(*this, std::move(task));
}

SequenceHandle Behaviour::start_sequence(std::string_view name) {
  const TypeInfo* owner = nullptr;
  const SequenceInfo* s = type() ? type()->find_sequence(name, &owner) : nullptr;
  if (!s) {
    std::string msg = fmt::format("{}: no sequence '{}' to start by name", type_name(), name);
    error_log(msg);
    throw std::logic_error(msg);
  }
  // The pointer is cast through the type that the lookup reported as owner before make receives
  // it.
  return start_sequence(s->make(owner->cast(this)));
}

void Behaviour::stop_sequence(SequenceHandle h) {
  Engine::current().stop_sequence(h);
}
void Behaviour::stop_sequences() {
  Engine::current().stop_sequences_of(*this);
}

}  // namespace prairie
