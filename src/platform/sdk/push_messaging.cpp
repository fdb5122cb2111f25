/*
 * Hands a device token to token listeners and passes injected messages to message listeners. Each
 * input step first answers dependency checks, then serves new token subscriptions, then delivers
 * the waiting messages.
 */
#include "platform/sdk/push_messaging.h"

#include <random>

#include <fmt/format.h>

#include "platform/base/callbacks.h"
#include "platform/base/transcript.h"

namespace prairie {

PushMessagingService& PushMessagingService::get() {
  auto* p = engine().system<PushMessagingService>();
  if (!p) throw std::logic_error("the engine has no push-messaging service");
  return *p;
}

void PushMessagingService::check_and_fix_dependencies(std::function<void(DependencyStatus)> done) {
  DependencyStatus s = configured_dependency_status(e_.settings());
  // The status is only passed on, not kept: tokens and messages here do not depend on it.
  pending_.push_back([s, done] {
    if (done) done(s);
  });
}

const std::string& PushMessagingService::token() {
  if (token_.empty()) {
    // A device token is a secret of the device, not of the game's seeded play.
    std::random_device rd;
    // Eight values padded to eight hex digits give 64 characters; 0x1a2b becomes "00001a2b".
    for (int i = 0; i < 8; ++i) token_ += fmt::format("{:08x}", rd());
  }
  return token_;
}

int PushMessagingService::subscribe_token_received(std::function<void(const std::string&)> fn) {
  int id = next_id_++;
  token_listeners_[id] = std::move(fn);
  // Queued once per subscription, so a listener gets the token a single time.
  token_due_.push_back(id);
  return id;
}

int PushMessagingService::subscribe_message_received(std::function<void(const PushMessage&)> fn) {
  int id = next_id_++;
  message_listeners_[id] = std::move(fn);
  return id;
}

// Both kinds of listener draw ids from one counter, so an id matches at most one map and the other
// erase does nothing. An id still in token_due_ is skipped by input_step.
void PushMessagingService::unsubscribe(int id) {
  token_listeners_.erase(id);
  message_listeners_.erase(id);
}

void PushMessagingService::inject_message(std::string sender) {
  PushMessage m;
  m.from = std::move(sender);
  // With 3 messages delivered and 2 waiting, the next is "msg-6".
  m.message_id = fmt::format("msg-{}", delivered_ + static_cast<int>(inbox_.size()) + 1);
  transcript_note("push", "a message arrives from " + m.from);
  inbox_.push_back(std::move(m));
}

void PushMessagingService::input_step() {
  drain_callbacks(pending_, "push messaging");

  // Taken out first, so a subscription made by a listener below waits for the next step instead of
  // changing the list being walked.
  auto due = std::move(token_due_);
  token_due_.clear();
  for (int id : due) {
    auto it = token_listeners_.find(id);
    if (it == token_listeners_.end()) continue;
    auto fn = it->second;  // the listener may unsubscribe itself
    const std::string& t = token();
    run_guarded([&] { fn(t); }, "push messaging");
  }

  // Without a message listener the inbox is kept, so early messages reach the first one to
  // subscribe.
  if (message_listeners_.empty() || inbox_.empty()) return;
  auto messages = std::move(inbox_);
  inbox_.clear();
  for (auto& m : messages) {
    ++delivered_;
    // Copied afresh for each message, so listeners may subscribe or unsubscribe while it is
    // delivered; the change counts from the next message.
    auto listeners = message_listeners_;
    for (auto& entry : listeners) {
      auto& fn = entry.second;  // clang 14 cannot capture a structured binding
      run_guarded([&] { fn(m); }, "push messaging");
    }
  }
}

PRAIRIE_SYSTEM(PushMessagingService)

}  // namespace prairie
