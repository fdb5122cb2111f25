/*
 * Maps action names to the interface objects that stand for them and turns key presses into
 * pointer events on those objects. update() rebuilds the action-to-control map from a finished
 * layout; press() looks the action up there, sends the pointer down and notes the object in a
 * second map, from which release() sends the pointer up. Keeping the maps apart lets a key let go
 * of what it pressed even when a later update() no longer lists it.
 */
#include "app/touch_controls.h"

#include <algorithm>
#include <cctype>

#include "app/ui_layout.h"
#include "platform/core/engine.h"
#include "platform/media/ui.h"

namespace prairie {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

struct ActionControls {
  const char* action;
  std::vector<std::string> names;
};

// On foot and on horseback the game shows different buttons for the same action; only one
// of them is active at a time. Where two are showing, the one named first wins: next to a
// character the talk button takes the mount key ("mount, dismount or talk").
const std::vector<ActionControls>& table() {
  // Built on the first call and kept, so the references touch_control_names() returns stay valid.
  static const std::vector<ActionControls> t = {
      {"jump", {"playerjump", "Horsejump", "JumpButton"}},
      {"sprint", {"playersprint", "Horsesprint", "HorseSprintBtn", "SprintButton"}},
      {"fire", {"firebutton", "FireButton"}},
      {"mount", {"TalkButton", "mobilemount", "mobiledismount", "MountButton", "DismountButton"}},
      {"call_horse", {"horsecalled", "CallHorseButton"}},
      {"move_forward", {"TouchForward"}},
      {"move_back", {"TouchBack"}},
      {"turn_left", {"TouchLeft"}},
      {"turn_right", {"TouchRight"}},
      {"walk", {"TouchWalk"}},
  };
  return t;
}

}  // namespace

const std::vector<std::string>& touch_control_names(std::string_view action) {
  static const std::vector<std::string> none;
  for (auto& a : table())
    if (a.action == action) return a.names;
  return none;
}

std::map<std::string, GameObject*> touch_controls_on_screen(const UiLayout& layout) {
  std::map<std::string, GameObject*> out;
  std::map<std::string, size_t> rank;  // action -> index of the found control's name
  for (const UiNode& n : layout.nodes) {
    const std::string& name = n.object->name();
    for (auto& a : table())
      for (size_t i = 0; i < a.names.size(); ++i)
        if (same_name(name, a.names[i])) {
          // A lower index replaces a higher one whatever the layout order: for "mount", TalkButton
          // (0) displaces mobilemount (1). On a tie the node met first stays.
          auto r = rank.find(a.action);
          if (r == rank.end() || i < r->second) {
            out[a.action] = n.object;
            rank[a.action] = i;
          }
          break;
        }
  }
  // Runs after the whole scan, so a real jump control takes precedence.
  if (!out.count("jump") && out.count("fire")) out["jump"] = out["fire"];
  return out;
}

void TouchControls::update(const UiLayout& layout) {
  shown_.clear();
  for (auto& [action, g] : touch_controls_on_screen(layout)) shown_[action] = Handle<GameObject>(g);
}

GameObject* TouchControls::control_for(std::string_view action) const {
  auto it = shown_.find(std::string(action));
  if (it == shown_.end()) return nullptr;
  GameObject* g = it->second.get();
  // The control may have been switched off since the last update().
  return g && g->active_in_hierarchy() ? g : nullptr;
}

bool TouchControls::press(Engine& e, std::string_view action) {
  GameObject* g = control_for(action);
  if (!g) return false;
  held_[std::string(action)] = Handle<GameObject>(g);
  e.run_as_input([&] {
    send_pointer_down(*g);
    if (auto* b = g->get_component<Button>(); b && b->enabled()) b->click();
  });
  return true;
}

void TouchControls::release(Engine& e, std::string_view action) {
  auto it = held_.find(std::string(action));
  if (it == held_.end()) return;
  GameObject* g = it->second.get();
  // release_all() passes a view of this entry's own key, so `action` must not be read after the
  // erase.
  held_.erase(it);
  if (g) e.run_as_input([&] { send_pointer_up(*g); });
}

void TouchControls::release_all(Engine& e) {
  while (!held_.empty()) release(e, held_.begin()->first);
}

}  // namespace prairie
