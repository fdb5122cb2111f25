#pragma once
// The game's named actions and the key the game reads each one from. The window rebinds keys
// by feeding a pressed key under its action's default key, and the scripts and the on-screen
// touch controls press the same keys, so all of them drive the game the same way.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"

namespace prairie {

class Input;

struct GameAction {
  const char* name;         // "jump"
  const char* label;        // "Jump"
  const char* default_key;  // the key the game reads: "space"
};

// Movement, turning, walk, sprint, jump, fire, mount/dismount or talk, call horse.
const std::vector<GameAction>& game_actions();
const GameAction* find_game_action(std::string_view name);

bool action_held(const Input& in, std::string_view action);
bool action_pressed(const Input& in, std::string_view action);

// An on-screen touch control that holds an action while a finger is on it.
class ActionButton : public Behaviour {
 public:
  std::string action;
  static void bind(ClassBuilder<ActionButton>& b);
  void on_ui_pointer_down() override;
  void on_ui_pointer_up() override;
  void on_disable() override;

 private:
  bool down_ = false;
};

}  // namespace prairie
