#pragma once
// Talking to characters in the story scene: characters that can be talked to, the player-side
// search for the nearest one, and the talk prompt (a hint instead while on horseback).
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"
#include "platform/packages/riding.h"

namespace prairie {

// A character the player can talk to.
class Interactable {
 public:
  virtual ~Interactable() = default;
  virtual void Interact(Handle<GameObject> interactTransform) = 0;
  virtual GameObject* GetTransform() = 0;
};

// Talking opens the dialog box and types its current sentence as a sequence of this character.
class NPCInteractable : public Behaviour, public Interactable {
 public:
  static void bind(ClassBuilder<NPCInteractable>& b);
  void Interact(Handle<GameObject> interactTransform) override;
  GameObject* GetTransform() override { return &game_object(); }
};

// On the player: finds the nearest character to talk to.
class PlayerInteractable : public Behaviour {
 public:
  static constexpr float kTalkRadius = 2;

  Handle<Rider> PlayerRider;
  Handle<GameObject> KillingCutScene;  // not used

 private:
  float currentCutSceneDuration = 0;  // not used

 public:
  static Handle<PlayerInteractable> Instance;

  static void bind(ClassBuilder<PlayerInteractable>& b);
  void awake() override;
  void start() override;

  // The nearest talkable character within kTalkRadius of the player, or null.
  Interactable* GetInteractableObject() const;
  void InteractWithOther() { (void)GetInteractableObject(); }
  void myfunc() {}
  void TurnOffKillingCutScene();
};

// The talk prompt, checked every frame: on foot next to a character between levels it offers
// the talk button; on horseback it shows a hint instead.
class PlayerInteractUI : public Behaviour {
 private:
  Handle<GameObject> containerObject;
  Handle<GameObject> infoObject;
  Handle<PlayerInteractable> playerInteract;

 public:
  Handle<Button> interactButton;
  Handle<GameObject> PlayerControls;
  bool convoStarted = false;  // never set
  bool LevelNumber6 = false;

  static Handle<PlayerInteractUI> instance;

  static void bind(ClassBuilder<PlayerInteractUI>& b);
  void awake() override;
  void update() override;

 private:
  bool mounted() const;
  bool near_talkable() const;
  static bool level_running();
  void set_button_active(bool on);
};

}  // namespace prairie
