#pragma once
// Key bindings: which key the player presses for each of the game's actions. The game reads
// its keys by their default names ("w", "space", ...); a rebound key is fed to it under the
// default name of its action, so the game never needs to know about bindings.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace prairie {

struct KeyAction {
  std::string name;         // "jump"
  std::string label;        // "Jump"
  std::string default_key;  // the name the game reads: "space"
};

class KeyBindings {
 public:
  // The game's actions (platform/packages/game_actions.h), in the order the settings list them.
  static const std::vector<KeyAction>& actions();
  static const KeyAction* find_action(std::string_view name);

  KeyBindings();  // every action on its default key

  // The key the player presses for an action ("" for an unknown action).
  const std::string& key_for(std::string_view action) const;
  // Binds an action to a key the window knows. A key already bound to another action moves
  // that action onto this one's old key, so no key does two things. False when either name is
  // unknown or the key is reserved for the window.
  bool bind(std::string_view action, std::string_view key);
  void reset();
  const std::map<std::string, std::string, std::less<>>& all() const { return keys_; }

  // The actions bound to `key` (none, or one: no key does two things).
  std::vector<std::string> actions_for_key(std::string_view key) const;
  // The key names the game should see when the player presses `key`.
  std::vector<std::string> game_keys_for(std::string_view key) const;

 private:
  std::map<std::string, std::string, std::less<>> keys_;  // action -> key
};

// Keys the window keeps for itself (pause, debug view).
bool is_reserved_key(std::string_view name);

// Names of keyboard keys as the input layer spells them ("a", "space", "left shift", "f1").
// Empty for a key the window does not pass on.
std::string key_name_of(int32_t sdl_keycode);
// The SDL key code for a name, or 0.
int32_t keycode_of(std::string_view name);
bool is_known_key(std::string_view name);

}  // namespace prairie
