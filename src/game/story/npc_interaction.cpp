/*
 * The prompt asks the finder every frame whether a character is near, and the finder searches the
 * physics world around the player. The finder also holds the rider by which the prompt tells
 * riding from walking. A character's Interact opens the shared dialog and runs its typing; it
 * checks the dialog's state, not the prompt's conditions. When no conversation is left, it reaches
 * the prompt through its static instance to show the player's controls again.
 */
#include "game/story/npc_interaction.h"

#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "game/story/dialog.h"
#include "game/story/level_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"

namespace prairie {

Handle<PlayerInteractable> PlayerInteractable::Instance;
Handle<PlayerInteractUI> PlayerInteractUI::instance;

// ---- characters

void NPCInteractable::bind(ClassBuilder<NPCInteractable>& b) {
  b.op("Interact", &NPCInteractable::Interact);
}
PRAIRIE_TYPE(NPCInteractable)

void NPCInteractable::Interact(Handle<GameObject> /*interactTransform*/) {
  Dialog* dialog = Dialog::Instance.get();
  if (!dialog) return;
  // A second tap while the box is open would type the sentence a second time into the same
  // label: the text would never match its sentence and the dialog could not be continued.
  if (GameObject* box = dialog->DialogueContainer.get(); box && box->active_in_hierarchy()) return;
  // Once every conversation has been played the box would open empty, with no continue button
  // to close it again: the character has nothing more to say, and the talk ends at once,
  // giving the controls back as the end of a dialog does.
  if (dialog->all_played()) {
    if (PlayerInteractUI* ui = PlayerInteractUI::instance.get())
      set_active(ui->PlayerControls, true);
    return;
  }
  // The dialog is started before the typing sequence is created from it.
  dialog->StartDialog();
  start_sequence(dialog->TypingDialog());
}

// ---- the finder

void PlayerInteractable::bind(ClassBuilder<PlayerInteractable>& b) {
  // Two registered names differ from their members, PlyrRider and TurnOfKillingCutScene; renaming
  // a member must leave its string alone.
  b.field("PlyrRider", &PlayerInteractable::PlayerRider)
      .field("KillingCutScene", &PlayerInteractable::KillingCutScene)
      .field("currentCutSceneDuration", &PlayerInteractable::currentCutSceneDuration)
      .static_field("Instance", &PlayerInteractable::Instance)
      .op("InteractWithOther", &PlayerInteractable::InteractWithOther)
      .op("myfunc", &PlayerInteractable::myfunc)
      .op("TurnOfKillingCutScene", &PlayerInteractable::TurnOffKillingCutScene);
}
PRAIRIE_TYPE(PlayerInteractable)

void PlayerInteractable::awake() {
  // The first instance keeps the slot; a later one takes it only if the handle yields null by
  // then.
  if (!Instance.get()) Instance = Handle<PlayerInteractable>(this);
}

void PlayerInteractable::start() {
  // Replaces whatever the bound field held with the rider on this same object.
  PlayerRider = Handle<Rider>(game_object().get_component<Rider>());
}

Interactable* PlayerInteractable::GetInteractableObject() const {
  PhysicsWorld* physics = engine().system<PhysicsWorld>();
  if (!physics) return nullptr;
  glm::vec3 here = game_object().position();
  std::vector<Interactable*> found;
  // The sphere tests colliders, while the ranking below measures to the object's position. A wide
  // character whose collider reaches into the radius of 2 still counts with its position 3 away. A
  // character with several colliders may be listed repeatedly, which does not change the result.
  for (Collider* c : physics->overlap_sphere(here, kTalkRadius))
    if (auto* i = c->game_object().get_component<Interactable>()) found.push_back(i);
  Interactable* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (Interactable* i : found) {
    GameObject* t = i->GetTransform();
    if (!t) continue;
    float d = glm::distance(here, t->position());
    // Strictly less, so the first of equals wins: distances 1.6, 0.9, 0.9 pick the second entry.
    // Starting from infinity lets the first candidate in at whatever distance it has.
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  return nearest;
}

void PlayerInteractable::TurnOffKillingCutScene() {
  if (LevelManager* lm = LevelManager::Instance.get()) lm->CutSceneFromOtherScriptOn();
}

// ---- the prompt

void PlayerInteractUI::bind(ClassBuilder<PlayerInteractUI>& b) {
  b.field("containerObject", &PlayerInteractUI::containerObject)
      .field("infoObject", &PlayerInteractUI::infoObject)
      .field("playerInteract", &PlayerInteractUI::playerInteract)
      .field("interactButton", &PlayerInteractUI::interactButton)
      .field("PlayerControls", &PlayerInteractUI::PlayerControls)
      .field("convoStarted", &PlayerInteractUI::convoStarted)
      .field("LevelNumber6", &PlayerInteractUI::LevelNumber6)
      .static_field("instance", &PlayerInteractUI::instance);
}
PRAIRIE_TYPE(PlayerInteractUI)

void PlayerInteractUI::awake() {
  if (!instance.get()) instance = Handle<PlayerInteractUI>(this);
}

bool PlayerInteractUI::mounted() const {
  const PlayerInteractable* finder = playerInteract.get();
  const Rider* rider = finder ? finder->PlayerRider.get() : nullptr;
  // Riding is judged by whether the rider can dismount now; a missing finder or rider counts as on
  // foot.
  return rider && rider->can_dismount();
}

bool PlayerInteractUI::near_talkable() const {
  const PlayerInteractable* finder = playerInteract.get();
  return finder && finder->GetInteractableObject();
}

bool PlayerInteractUI::level_running() {
  const LevelManager* lm = LevelManager::Instance.get();
  // No story controller counts as no level running, so the prompt can still appear.
  return lm && lm->isLevelStarted;
}

void PlayerInteractUI::set_button_active(bool on) {
  if (Button* b = interactButton.get()) b->game_object().set_active(on);
}

// The order of the tests matters. Riding next to a character between levels gives the hint;
// whatever else rules out talking hides both objects; what remains is on foot, near and idle,
// which gets the button. Riding near a character during a level fails the first test and is hidden
// by the second.
void PlayerInteractUI::update() {
  // Returns before the tests, so the prompt stays as it was while this flag is set.
  if (LevelNumber6) {
    debug_log("called");
    return;
  }
  if (mounted() && near_talkable() && !level_running()) {
    set_active(infoObject, true);
    // Hides just the button; the container keeps its state in this case.
    set_button_active(false);
    return;
  }
  if (!near_talkable() || mounted() || level_running()) {
    set_active(containerObject, false);
    set_active(infoObject, false);
    return;
  }
  set_active(containerObject, true);
  // The riding case switches the button off separately, so showing the container alone would not
  // bring it back.
  set_button_active(true);
  set_active(infoObject, false);
}

}  // namespace prairie
