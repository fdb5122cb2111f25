#pragma once
// Hostage rescue: walking into a hostage's trigger frees it after a moment; the hostages form a
// chain (freeing one reveals the next one's trigger). A scene-wide tracker counts the rescues
// and wins the level when all are saved. A hold button offers a second way to free a hostage,
// and a small info panel is hidden when an action finishes.
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class Hostage : public Behaviour {
 public:
  Handle<GameObject> ProgressBar, Trigger1, Trigger2, Trigger3, hostage1, hostage2;
  bool isHostage1 = false, isHostage2 = false, isHostage3 = false;

  static void bind(ClassBuilder<Hostage>& b);
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
  void FreeHostage();
  void CloseBar();
  void RescueHostage();
  void CountRescue();  // the rescue's count, 2 s after it

  static constexpr float kFreeDelay = 0.4f;
  static constexpr float kCloseAfterFree = 1.9f;
  static constexpr float kCountDelay = 2.0f;

 private:
  bool playerNearby = false;
  bool rescued = false;
};

class HostageRescueTracker : public Behaviour {
 public:
  static Handle<HostageRescueTracker> Instance;
  int totalHostages = 3;
  int rescuedCount = 0;

  static void bind(ClassBuilder<HostageRescueTracker>& b);
  void awake() override;
  void HostageSaved();
  bool AllHostagesRescued() const { return rescuedCount >= totalHostages; }
  void Reset();

 private:
  bool completed_ = false;  // the completion path has run for this level
};

class HoldRescueButton : public Behaviour {
 public:
  Handle<GameObject> ProgressBar, InfoPanel;
  Handle<Text> progressText;
  float holdTime = 5;
  // Frame times summed in floats fall a hair short of a whole hold (120 frames of 1/60 s make
  // 1.99999 s), so a hold that lasted holdTime to within this counts as complete.
  static constexpr float kHoldSlack = 1e-4f;

  static void bind(ClassBuilder<HoldRescueButton>& b);
  void on_ui_pointer_down() override;
  void on_ui_pointer_up() override;
  void update() override;
  void SetCurrentHostage(Handle<Hostage> hostage);
  void ResetButton();

  float current_hold() const { return currentHold; }

 private:
  float currentHold = 0;
  bool isHolding = false;
  Handle<Hostage> currentHostage;
};

class InfoPanelController : public Behaviour {
 public:
  static Handle<InfoPanelController> Instance;
  Handle<GameObject> panel;
  Handle<Text> messageText;

  static void bind(ClassBuilder<InfoPanelController>& b);
  void awake() override;
  void ShowMessage(std::string message);
  void Hide();
};

// Hides the info panel when there is one.
void hide_info_panel();

}  // namespace prairie
