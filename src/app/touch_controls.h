#pragma once
// The content's on-screen touch controls (jump, sprint, fire, mount, dismount, talk, call horse),
// pressed from the keyboard. A key bound to an action presses that action's control while
// it is on screen: pointer down when the key goes down (a tap clicks a button at once, as a
// finger on a phone would), pointer up when it comes back up.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"

namespace prairie {

class Engine;
class GameObject;
struct UiLayout;

// Names the content gives the control of an action ("jump" -> "playerjump", "Horsejump", ...),
// compared without case.
const std::vector<std::string>& touch_control_names(std::string_view action);

// The control of each action that is on screen now (active, under an active canvas), by
// action name; of two showing for one action, the one named first in the table. When no jump
// control is showing, the jump key fires.
std::map<std::string, GameObject*> touch_controls_on_screen(const UiLayout& layout);

class TouchControls {
 public:
  // Remembers the controls on screen; called each frame after the interface is laid out.
  void update(const UiLayout& layout);
  // The control an action's key would press now, or null.
  GameObject* control_for(std::string_view action) const;
  const std::map<std::string, Handle<GameObject>>& on_screen() const { return shown_; }

  // The key of `action` went down: presses its control if one is showing. Returns whether a
  // control took the key (the game then does not see the key as well, or it would act twice).
  bool press(Engine& e, std::string_view action);
  // The key of `action` came up: lets go of the control it pressed.
  void release(Engine& e, std::string_view action);
  void release_all(Engine& e);

 private:
  std::map<std::string, Handle<GameObject>> shown_;  // action -> control on screen
  std::map<std::string, Handle<GameObject>> held_;   // action -> control pressed by its key
};

}  // namespace prairie
