/*
 * Keeps which key triggers which game action and translates between SDL key codes, key names and
 * the keys the game expects. The game knows its actions by their default keys, so a pressed key is
 * turned into the default keys of the actions now bound to it. Key names are the common form:
 * bindings are stored and compared as names, and SDL codes appear only in the lookup table.
 */
#include "app/key_bindings.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <utility>

#include "platform/packages/game_actions.h"

namespace prairie {

namespace {

struct KeyName {
  int32_t code;
  const char* name;
};

// Built on first use and then searched linearly in both directions. A key missing from this table
// cannot be bound, since bind accepts known names only.
const std::vector<KeyName>& key_table() {
  static const std::vector<KeyName> t = [] {
    std::vector<KeyName> v;
    static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                    "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                    "s", "t", "u", "v", "w", "x", "y", "z"};
    static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // SDL gives letters and digits their consecutive ASCII codes, so adding an index works;
    // function keys have no such promise here and are listed one by one.
    for (int i = 0; i < 26; ++i) v.push_back({SDLK_a + i, letters[i]});
    for (int i = 0; i < 10; ++i) v.push_back({SDLK_0 + i, digits[i]});
    static const char* fkeys[] = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                  "f7", "f8", "f9", "f10", "f11", "f12"};
    static const int32_t fcodes[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                     SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};
    for (int i = 0; i < 12; ++i) v.push_back({fcodes[i], fkeys[i]});
    v.insert(v.end(), {{SDLK_SPACE, "space"},
                       {SDLK_RETURN, "return"},
                       {SDLK_ESCAPE, "escape"},
                       {SDLK_TAB, "tab"},
                       {SDLK_BACKSPACE, "backspace"},
                       {SDLK_DELETE, "delete"},
                       {SDLK_UP, "up"},
                       {SDLK_DOWN, "down"},
                       {SDLK_LEFT, "left"},
                       {SDLK_RIGHT, "right"},
                       {SDLK_LSHIFT, "left shift"},
                       {SDLK_RSHIFT, "right shift"},
                       {SDLK_LCTRL, "left ctrl"},
                       {SDLK_RCTRL, "right ctrl"},
                       {SDLK_LALT, "left alt"},
                       {SDLK_RALT, "right alt"},
                       {SDLK_MINUS, "-"},
                       {SDLK_EQUALS, "="},
                       {SDLK_COMMA, ","},
                       {SDLK_PERIOD, "."},
                       {SDLK_SLASH, "/"},
                       {SDLK_SEMICOLON, ";"}});
    return v;
  }();
  return t;
}

}  // namespace

const std::vector<KeyAction>& KeyBindings::actions() {
  static const std::vector<KeyAction> a = [] {
    std::vector<KeyAction> v;
    for (auto& g : game_actions()) v.push_back({g.name, g.label, g.default_key});
    return v;
  }();
  return a;
}

const KeyAction* KeyBindings::find_action(std::string_view name) {
  for (auto& a : actions())
    if (a.name == name) return &a;
  return nullptr;
}

KeyBindings::KeyBindings() {
  reset();
}

void KeyBindings::reset() {
  keys_.clear();
  for (auto& a : actions()) keys_[a.name] = a.default_key;
}

const std::string& KeyBindings::key_for(std::string_view action) const {
  // Static so that the returned reference stays valid when the action is unknown.
  static const std::string none;
  auto it = keys_.find(action);
  return it == keys_.end() ? none : it->second;
}

bool KeyBindings::bind(std::string_view action, std::string_view key) {
  // Settings saved before turning had its own actions name them by the old names.
  if (action == "move_left") action = "turn_left";
  if (action == "move_right") action = "turn_right";
  // The checks come before any change, so a refused call leaves the bindings as they were.
  auto it = keys_.find(action);
  if (it == keys_.end() || !is_known_key(key) || is_reserved_key(key)) return false;
  std::string old = it->second;
  // Another action already on this key takes over the old one, so neither ends up without a key.
  // With one action on "a" and another on "d", binding the first to "d" moves the second to "a".
  for (auto& [other, k] : keys_)
    if (k == key && other != action) k = old;
  it->second = std::string(key);
  return true;
}

std::vector<std::string> KeyBindings::actions_for_key(std::string_view key) const {
  std::vector<std::string> out;
  for (auto& [action, k] : keys_)
    if (k == key) out.push_back(action);
  return out;
}

std::vector<std::string> KeyBindings::game_keys_for(std::string_view key) const {
  // If an action with default "a" is moved to an unused "j", then "j" gives "a" and "a" gives
  // nothing. A key that is neither bound nor a default passes through under its own name.
  std::vector<std::string> out;
  for (auto& a : actions())
    if (key_for(a.name) == key) out.push_back(a.default_key);
  if (!out.empty()) return out;
  // A default key whose action moved elsewhere means nothing to the game any more.
  for (auto& a : actions())
    if (a.default_key == key) return out;
  out.emplace_back(key);
  return out;
}

// These keys can be looked up by name, but bind refuses them.
bool is_reserved_key(std::string_view name) {
  return name == "escape" || name == "f3";
}

std::string key_name_of(int32_t code) {
  for (auto& k : key_table())
    if (k.code == code) return k.name;
  return {};
}

int32_t keycode_of(std::string_view name) {
  for (auto& k : key_table())
    if (name == k.name) return k.code;
  // Zero is SDL's code for an unknown key, so it cannot clash with a table entry; is_known_key
  // relies on that.
  return 0;
}

bool is_known_key(std::string_view name) {
  return keycode_of(name) != 0;
}

}  // namespace prairie
