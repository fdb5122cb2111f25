/*
 * Wires the level buttons once at start and carries the player's choice into the next scene
 * through the progress store, as no object is passed along.
 */
#include "game/flow/level_selection_manager.h"

#include <string>

#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "platform/core/engine.h"

namespace prairie {

void LevelSelectionManager::bind(ClassBuilder<LevelSelectionManager>& b) {
  b.field("levelButtons", &LevelSelectionManager::levelButtons)
      .field("LevelSelectionPanel", &LevelSelectionManager::LevelSelectionPanel)
      .op("SelectLevel", &LevelSelectionManager::SelectLevel)
      .op("SelectLevelPanel", &LevelSelectionManager::SelectLevelPanel)
      .op("ClosePanel", &LevelSelectionManager::ClosePanel);
}
PRAIRIE_TYPE(LevelSelectionManager)

void LevelSelectionManager::start() {
  // The listener holds a handle instead of a raw this, so a click that comes after the manager is
  // gone does nothing.
  Handle<LevelSelectionManager> self(this);
  for (size_t i = 0; i < levelButtons.size(); ++i) {
    Button* button = levelButtons[i].get();
    // An empty entry is skipped but keeps its place: in a list of A, empty, C, button C still
    // starts level 3.
    if (!button) continue;
    int level = static_cast<int>(i) + 1;
    button->interactable = true;
    button->onClick.add_listener([self, level] {
      if (LevelSelectionManager* m = self.get()) m->SelectLevel(level);
    });
    if (Text* label = button->game_object().get_component_in_children<Text>(true))
      label->set_text_utf8("Level " + std::to_string(level));
  }
}

void LevelSelectionManager::SelectLevel(int levelNumber) {
  // Written before the load, because GameFlowManager reads the number when it starts.
  progress().set_int(keys::LevelNumber, levelNumber);
  engine().load_scene(scenes::GameScene);
}

void LevelSelectionManager::SelectLevelPanel() {
  set_active(LevelSelectionPanel, true);
}

void LevelSelectionManager::ClosePanel() {
  set_active(LevelSelectionPanel, false);
}

}  // namespace prairie
