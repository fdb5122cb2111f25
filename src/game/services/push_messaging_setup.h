#pragma once
// Push messages: checks the service can run and listens for the registration token and for
// messages for the whole run. Neither changes the game; the token is never logged.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/sdk/push_messaging.h"

namespace prairie {

class PushMessaging : public Behaviour {
 public:
  static Handle<PushMessaging> instance;
  static void bind(ClassBuilder<PushMessaging>& b);
  void awake() override;
  void start() override;
  void on_destroy() override;
  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const PushMessage& message);

 private:
  bool duplicate_ = false;
  int token_sub_ = 0, message_sub_ = 0;
};

}  // namespace prairie
