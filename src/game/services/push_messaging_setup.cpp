/*
 * Starts a dependency check on the push service and subscribes to its token and message events,
 * keeping the subscription ids so that on_destroy() can release them. Events reach the instance
 * through a handle, and both handlers only write a debug line.
 */
#include "game/services/push_messaging_setup.h"

#include "game/services/single_instance.h"
#include "platform/base/log.h"

namespace prairie {

Handle<PushMessaging> PushMessaging::instance;

void PushMessaging::bind(ClassBuilder<PushMessaging>& b) {
  b.static_field("instance", &PushMessaging::instance);
}
PRAIRIE_TYPE(PushMessaging)

void PushMessaging::awake() {
  duplicate_ = !keep_first_instance(instance, this);
}

void PushMessaging::start() {
  if (duplicate_) return;
  PushMessagingService& push = PushMessagingService::get();
  // The callback captures nothing, so it does not need this object to be alive. The subscriptions
  // below are made without looking at its result.
  push.check_and_fix_dependencies([](DependencyStatus status) {
    if (status == DependencyStatus::kAvailable) {
      [[maybe_unused]] const ServicesApp& app = PushMessagingService::get().default_instance();
      debug_log("Push messaging initialized");
    } else {
      warn_log("Could not resolve all push messaging dependencies: " +
               std::string(dependency_status_name(status)));
    }
  });
  Handle<PushMessaging> self(this);
  token_sub_ = push.subscribe_token_received([self](const std::string& token) {
    if (auto* p = self.get()) p->OnTokenReceived(token);
  });
  message_sub_ = push.subscribe_message_received([self](const PushMessage& m) {
    if (auto* p = self.get()) p->OnMessageReceived(m);
  });
}

void PushMessaging::on_destroy() {
  // A copy returned early from start() and holds no subscriptions, its ids still being 0. Without
  // a current engine there is nothing to look the service up in.
  if (duplicate_ || !Engine::has_current()) return;
  // Looked up through the engine with a null check, so teardown also works when the service is no
  // longer there.
  if (auto* push = engine().system<PushMessagingService>()) {
    push->unsubscribe(token_sub_);
    push->unsubscribe(message_sub_);
  }
}

void PushMessaging::OnTokenReceived(const std::string&) {
  debug_log("Received a push registration token");
}

void PushMessaging::OnMessageReceived(const PushMessage& message) {
  debug_log("Received a new message from: " + message.from);
}

}  // namespace prairie
