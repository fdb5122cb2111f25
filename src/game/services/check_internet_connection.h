#pragma once
// The connectivity watch: polls the network every 2 s of game time (so not while paused) for
// the whole run and shows the no-connection panel while there is none. The panel's buttons
// open the system's settings and quit.
#include "platform/core/behaviour.h"

namespace prairie {

class CheckInternetConnection : public Behaviour {
 public:
  Handle<GameObject> NoInternetConnectionPanel;
  static Handle<CheckInternetConnection> instance;

  static void bind(ClassBuilder<CheckInternetConnection>& b);
  void awake() override;
  void start() override;

  bool IsInternetAvailable();
  void OpenSettings();
  void OnExitBtn();
  bool connected() const { return isInternetConnected; }

 private:
  void OpenMainSettings();
  void HandleConnectionChange(bool isConnected);
  Task CheckConnectionRoutine();
  bool isInternetConnected = false;
  bool duplicate_ = false;
};

}  // namespace prairie
