/*
 * Keeps the table of named actions and answers whether one is held or pressed by asking the input
 * about its default key. ActionButton goes the other way: a touch queues that key down and the
 * release queues it up, so code that polls actions needs no touch case.
 */
#include "platform/packages/game_actions.h"

#include <fmt/format.h>

#include "platform/base/input.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

const std::vector<GameAction>& game_actions() {
  // Built once and never changed, so the pointers find_game_action hands out stay valid.
  static const std::vector<GameAction> a = {
      {"move_forward", "Move forward", "w"},
      {"move_back", "Move back / brake", "s"},
      {"turn_left", "Turn left", "a"},
      {"turn_right", "Turn right", "d"},
      {"walk", "Walk", "left ctrl"},
      {"sprint", "Sprint / faster gait", "left shift"},
      {"jump", "Jump / fire", "space"},
      {"fire", "Fire", "f"},
      {"mount", "Mount, dismount or talk", "e"},
      {"call_horse", "Call horse", "h"},
  };
  return a;
}

const GameAction* find_game_action(std::string_view name) {
  for (auto& a : game_actions())
    if (name == a.name) return &a;
  return nullptr;
}

bool action_held(const Input& in, std::string_view action) {
  const GameAction* a = find_game_action(action);
  // An unknown action reads as not held, without a log line.
  return a && in.get_key(a->default_key);
}

bool action_pressed(const Input& in, std::string_view action) {
  const GameAction* a = find_game_action(action);
  return a && in.get_key_down(a->default_key);
}

void ActionButton::bind(ClassBuilder<ActionButton>& b) {
  b.field("action", &ActionButton::action);
}
PRAIRIE_TYPE(ActionButton)

void ActionButton::on_ui_pointer_down() {
  const GameAction* a = find_game_action(action);
  if (!a) {
    error_log(fmt::format("{}: no action named '{}'", game_object().path(), action));
    return;
  }
  down_ = true;
  engine().input().queue_key(a->default_key, true);
}

void ActionButton::on_ui_pointer_up() {
  const GameAction* a = find_game_action(action);
  // Only a button that queued a press queues a release, so hiding an untouched one does not let go
  // a key held elsewhere.
  if (!a || !down_) return;
  down_ = false;
  engine().input().queue_key(a->default_key, false);
}

void ActionButton::on_disable() {
  // A control hidden under a held finger lets go, or the action would stay held.
  on_ui_pointer_up();
}

}  // namespace prairie
