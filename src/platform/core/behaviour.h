#pragma once
// Behaviours: components with game logic. They add delayed calls by name and timed
// sequences, both owned by the behaviour.
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/core/sequence.h"

namespace prairie {

class Behaviour : public Component {
 public:
  // Calls the reflected operation `name` after `seconds` of scaled game time. The call belongs
  // to this behaviour: it still fires while the object is inactive and is dropped when the
  // behaviour is destroyed. An unknown name throws std::logic_error (after logging it).
  void call_later(std::string_view name, float seconds);
  void call_repeating(std::string_view name, float seconds, float every);
  void cancel_call(std::string_view name);
  void cancel_calls();
  bool is_call_pending(std::string_view name) const;

  // Starts a timed sequence; it runs up to its first wait at once. Sequences stop when this
  // object is deactivated or destroyed. A sequence cannot start on an inactive object.
  SequenceHandle start_sequence(Task task);
  SequenceHandle start_sequence(std::string_view name);  // a reflected sequence
  void stop_sequence(SequenceHandle h);
  void stop_sequences();
};

}  // namespace prairie
