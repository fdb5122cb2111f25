/*
 * Builds the conditions that a sequence can co_await, with deadlines worked out from the engine's
 * clocks at the moment of the call.
 */
#include "platform/core/sequence.h"

#include "platform/core/engine.h"

namespace prairie {

// release() empties this Task, so its destructor will not destroy the coroutine frame that the
// engine has just been handed.
void Task::await_suspend(std::coroutine_handle<promise_type> parent) {
  Engine::current().start_child_sequence(parent, release());
}

WaitAwaiter wait(float seconds) {
  WaitCondition c;
  c.kind = WaitCondition::kScaled;
  c.until_time = Engine::current().time() + seconds;
  return {std::move(c)};
}

WaitAwaiter wait_real(float seconds) {
  WaitCondition c;
  c.kind = WaitCondition::kReal;
  c.until_time = Engine::current().real_time() + seconds;
  return {std::move(c)};
}

WaitAwaiter next_frame() {
  WaitCondition c;
  c.kind = WaitCondition::kNextFrame;
  // Stores the current frame number, as the sequence has to resume on a later frame than this one.
  c.frame = Engine::current().frame_count();
  return {std::move(c)};
}

WaitAwaiter until(std::function<bool()> pred) {
  WaitCondition c;
  c.kind = WaitCondition::kPredicate;
  c.pred = std::move(pred);
  return {std::move(c)};
}

WaitAwaiter wait_for(std::shared_ptr<AsyncLoad> op) {
  WaitCondition c;
  c.kind = WaitCondition::kAsync;
  c.op = std::move(op);
  return {std::move(c)};
}

}  // namespace prairie
