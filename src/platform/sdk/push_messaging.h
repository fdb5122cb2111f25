#pragma once
// The push-messaging service: our own stand-in for the outside push SDK. It hands a device
// registration token to token listeners (once it has one, and to every later listener) and
// delivers messages, each with its sender; headless, the script makes messages arrive.
// Messages that arrive before anyone listens wait for the first message listener. Callbacks
// run on the main thread at a frame's input step.
//
// The token identifies the device to the push servers: it is never logged or written.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"

namespace prairie {

struct PushMessage {
  std::string from;  // the sender
  std::string message_id;
};

class PushMessagingService : public EngineSystem {
 public:
  explicit PushMessagingService(Engine& e) : e_(e) {}
  static PushMessagingService& get();

  void check_and_fix_dependencies(std::function<void(DependencyStatus)> done);
  const ServicesApp& default_instance() const { return app_; }
  // Listeners; each returns an id for unsubscribe.
  int subscribe_token_received(std::function<void(const std::string& token)> fn);
  int subscribe_message_received(std::function<void(const PushMessage& m)> fn);
  void unsubscribe(int id);

  // A message arrives from sender (the script, tests).
  void inject_message(std::string sender);
  int messages_delivered() const { return delivered_; }
  size_t listener_count() const { return token_listeners_.size() + message_listeners_.size(); }

  void input_step() override;

 private:
  const std::string& token();
  Engine& e_;
  ServicesApp app_;
  std::string token_;
  int next_id_ = 1;
  int delivered_ = 0;
  std::map<int, std::function<void(const std::string&)>> token_listeners_;
  std::map<int, std::function<void(const PushMessage&)>> message_listeners_;
  std::vector<int> token_due_;  // listeners still to be told the token
  std::vector<PushMessage> inbox_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace prairie
