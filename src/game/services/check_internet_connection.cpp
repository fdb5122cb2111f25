#include "game/services/check_internet_connection.h"

#include "game/services/single_instance.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<CorvaneCheckInternetConnection> CorvaneCheckInternetConnection::instance;

void CorvaneCheckInternetConnection::bind(ClassBuilder<CorvaneCheckInternetConnection>& b) {
  b.field("NoInternetConnectionPanel", &CorvaneCheckInternetConnection::NoInternetConnectionPanel)
      .static_field("instance", &CorvaneCheckInternetConnection::instance)
      .field("isInternetConnected", &CorvaneCheckInternetConnection::isInternetConnected)
      .op("OpenSettings", &CorvaneCheckInternetConnection::OpenSettings)
      .op("OnExitBtn", &CorvaneCheckInternetConnection::OnExitBtn);
}
PRAIRIE_TYPE(CorvaneCheckInternetConnection)

void CorvaneCheckInternetConnection::awake() {
  duplicate_ = !keep_first_instance(instance, this);
}

void CorvaneCheckInternetConnection::start() {
  if (duplicate_) return;
  isInternetConnected = IsInternetAvailable();
  HandleConnectionChange(isInternetConnected);
  start_sequence(CheckConnectionRoutine());
}

bool CorvaneCheckInternetConnection::IsInternetAvailable() {
  try {
    return engine().device().reachable();
  } catch (const std::exception& e) {
    warn_log(std::string("Connection check failed: ") + e.what());
    return false;
  }
}

void CorvaneCheckInternetConnection::OpenSettings() {
  try {
    OpenMainSettings();
  } catch (const std::exception& e) {
    warn_log(std::string("Could not open the settings: ") + e.what());
  }
}

void CorvaneCheckInternetConnection::OnExitBtn() {
  try {
    engine().device().quit();
  } catch (const std::exception& e) {
    warn_log(std::string("Could not quit: ") + e.what());
  }
}

// The platform's own settings screen, where the player can switch the network back on.
void CorvaneCheckInternetConnection::OpenMainSettings() {
  engine().device().open_settings_screen();
}

void CorvaneCheckInternetConnection::HandleConnectionChange(bool isConnected) {
  try {
    GameObject* panel = NoInternetConnectionPanel.get();
    if (!panel) throw std::runtime_error("the no-connection panel is not set");
    panel->set_active(!isConnected);
  } catch (const std::exception& e) {
    warn_log(std::string("Connection panel: ") + e.what());
  }
}

Task CorvaneCheckInternetConnection::CheckConnectionRoutine() {
  for (;;) {
    bool c = IsInternetAvailable();
    if (c != isInternetConnected) {
      isInternetConnected = c;
      HandleConnectionChange(c);
    }
    co_await wait(2.0f);
  }
}

}  // namespace prairie
