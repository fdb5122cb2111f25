/*
 * Keeps a cached connection flag and a panel in step with what the device reports. start() takes
 * the first reading and applies it, then hands over to a looping sequence that acts only when a
 * reading differs from the cached flag. Standard exceptions from device calls and panel updates
 * are caught and logged here, so they neither end the loop nor reach the caller of a button
 * operation.
 */
#include "game/services/check_internet_connection.h"

#include "game/services/single_instance.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<CheckInternetConnection> CheckInternetConnection::instance;

void CheckInternetConnection::bind(ClassBuilder<CheckInternetConnection>& b) {
  b.field("NoInternetConnectionPanel", &CheckInternetConnection::NoInternetConnectionPanel)
      .static_field("instance", &CheckInternetConnection::instance)
      .field("isInternetConnected", &CheckInternetConnection::isInternetConnected)
      .op("OpenSettings", &CheckInternetConnection::OpenSettings)
      .op("OnExitBtn", &CheckInternetConnection::OnExitBtn);
}
PRAIRIE_TYPE_NAMED(CheckInternetConnection, "CorvaneCheckInternetConnection")

void CheckInternetConnection::awake() {
  duplicate_ = !keep_first_instance(instance, this);
}

void CheckInternetConnection::start() {
  // The copy's object is destroyed through a queued action, so this flag keeps a copy from
  // starting a second polling loop if its start() still runs.
  if (duplicate_) return;
  isInternetConnected = IsInternetAvailable();
  // Applied without a comparison: the flag begins as false, so a first offline reading would
  // otherwise look like no change and leave the panel as the scene set it.
  HandleConnectionChange(isInternetConnected);
  start_sequence(CheckConnectionRoutine());
}

bool CheckInternetConnection::IsInternetAvailable() {
  try {
    return engine().device().reachable();
  } catch (const std::exception& e) {
    // A query that throws counts as offline, so the panel appears.
    warn_log(std::string("Connection check failed: ") + e.what());
    return false;
  }
}

void CheckInternetConnection::OpenSettings() {
  try {
    OpenMainSettings();
  } catch (const std::exception& e) {
    warn_log(std::string("Could not open the settings: ") + e.what());
  }
}

void CheckInternetConnection::OnExitBtn() {
  try {
    engine().device().quit();
  } catch (const std::exception& e) {
    warn_log(std::string("Could not quit: ") + e.what());
  }
}

// The platform's own settings screen, where the player can switch the network back on.
void CheckInternetConnection::OpenMainSettings() {
  engine().device().open_settings_screen();
}

void CheckInternetConnection::HandleConnectionChange(bool isConnected) {
  try {
    GameObject* panel = NoInternetConnectionPanel.get();
    // Caught just below, so a missing panel costs one warning per change while the cached flag
    // still follows the connection.
    if (!panel) throw std::runtime_error("the no-connection panel is not set");
    panel->set_active(!isConnected);
  } catch (const std::exception& e) {
    warn_log(std::string("Connection panel: ") + e.what());
  }
}

Task CheckInternetConnection::CheckConnectionRoutine() {
  for (;;) {
    bool c = IsInternetAvailable();
    if (c != isInternetConnected) {
      // Stored before the panel is touched, so each change is handled once: after a true start,
      // readings of false, false, true update the panel twice.
      isInternetConnected = c;
      HandleConnectionChange(c);
    }
    co_await wait(2.0f);
  }
}

}  // namespace prairie
