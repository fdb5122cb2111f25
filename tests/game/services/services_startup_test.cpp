// Analytics and push start-up: the dependency answer, the push token kept out of the log and
// messages with their sender.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/services/push_messaging_setup.h"
#include "game/services/services_setup.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/push_messaging.h"

namespace prairie {
namespace {

// Starts the analytics and push components on engines without content and reads the outcome from
// the shared log capture. Each test sets up the service's side first, then adds the component and
// steps frames until the answer has been logged.
EngineOptions bare() {
  EngineOptions o;
  o.content_dir = "";
  return o;
}

TEST(ServicesStartup, DependencyAnswerIsLoggedEitherWay) {
  for (const char* status : {"Available", "UnavailableMissing"}) {
    SCOPED_TRACE(status);
    Engine e(bare());
    e.settings().set("services_dependency_status", status);
    LogCapture::get().clear();
    e.create_object("Services")->add_component<ServicesSetup>();
    e.step(0.02f);
    e.step(0.02f);
    bool ok = std::string(status) == "Available";
    // Both lines are checked for both statuses, so each answer must produce its own line and must
    // not produce the other one.
    EXPECT_EQ(LogCapture::get().contains("Analytics is ready"), ok);
    EXPECT_EQ(LogCapture::get().contains(
                  "Could not resolve all analytics dependencies: UnavailableMissing"),
              !ok);
  }
}

TEST(ServicesStartup, PushTokenIsNeverLoggedAndMessagesNameTheirSender) {
  Engine e(bare());
  auto& push = *e.system<PushMessagingService>();
  push.inject_message("Early Rider");  // before anyone listens: it waits
  std::string token;
  // The test subscribes for the token itself, before any frame runs, so that it knows the exact
  // text to look for in the log.
  push.subscribe_token_received([&](const std::string& t) { token = t; });
  LogCapture::get().clear();
  e.create_object("Push")->add_component<PushMessaging>();
  e.step(0.02f);
  e.step(0.02f);
  push.inject_message("Trail Boss");
  e.step(0.02f);
  // An empty token would make the search for it in the log meaningless, so the test stops here in
  // that case.
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(LogCapture::get().contains("Received a push registration token"));
  EXPECT_TRUE(LogCapture::get().contains("Push messaging initialized"));
  EXPECT_TRUE(LogCapture::get().contains("Received a new message from: Early Rider"));
  EXPECT_TRUE(LogCapture::get().contains("Received a new message from: Trail Boss"));
  EXPECT_FALSE(LogCapture::get().contains(token));
  // The message injected before the component existed counts as delivered too, along with the
  // later one.
  EXPECT_EQ(push.messages_delivered(), 2);
}

}  // namespace
}  // namespace prairie
