#pragma once
// Behaviours: components with game logic. They add delayed calls by name and timed
// sequences, both owned by the behaviour.
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/base/source_place.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/core/sequence.h"

namespace prairie {

class Behaviour : public Component {
 public:
  using Where = SourcePlace;

  // Calls the reflected operation `name` after `seconds` of scaled game time. The call belongs
  // to this behaviour: it still fires while the object is inactive and is dropped when the
  // behaviour is destroyed. An unknown name throws std::logic_error (after logging it), in
  // cancel_call and is_call_pending too.
  void call_later(std::string_view name, float seconds);
  void call_repeating(std::string_view name, float seconds, float every);
  void cancel_call(std::string_view name);
  void cancel_calls();
  bool is_call_pending(std::string_view name) const;

  // The same by member, call_later(&MainMenuManager::CloseHorseLoading, 3): the name comes
  // from the binding table, so it cannot be misspelt; a member the table does not list throws
  // std::logic_error naming the call's file and line.
  template <class C>
  void call_later(void (C::*fn)(), float seconds, Where where = Where::current()) {
    call_later(op_name(typeid(fn), &fn, where), seconds);
  }
  template <class C>
  void call_repeating(void (C::*fn)(), float seconds, float every, Where where = Where::current()) {
    call_repeating(op_name(typeid(fn), &fn, where), seconds, every);
  }
  template <class C>
  void cancel_call(void (C::*fn)(), Where where = Where::current()) {
    cancel_call(op_name(typeid(fn), &fn, where));
  }
  template <class C>
  bool is_call_pending(void (C::*fn)(), Where where = Where::current()) const {
    return is_call_pending(op_name(typeid(fn), &fn, where));
  }

  // Starts a timed sequence; it runs up to its first wait at once. Sequences stop when this
  // object is deactivated or destroyed. A sequence cannot start on an inactive object.
  SequenceHandle start_sequence(Task task);
  SequenceHandle start_sequence(std::string_view name);  // a reflected sequence
  // A reflected sequence by member, start_sequence(&Race::Countdown): as call_later above.
  template <class C>
  SequenceHandle start_sequence(Task (C::*fn)(), Where where = Where::current()) {
    return start_sequence(sequence_name(typeid(fn), &fn, where));
  }
  void stop_sequence(SequenceHandle h);
  void stop_sequences();

 private:
  const std::string& op_name(const std::type_info& member_type, const void* member,
                             const Where& where) const;
  const std::string& sequence_name(const std::type_info& member_type, const void* member,
                                   const Where& where) const;
};

}  // namespace prairie
