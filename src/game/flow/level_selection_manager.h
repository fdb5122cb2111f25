#pragma once
// The level-selection panel: button i starts level i + 1 in the level-selection scene.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class LevelSelectionManager : public Behaviour {
 public:
  std::vector<Handle<Button>> levelButtons;
  Handle<GameObject> LevelSelectionPanel;

  static void bind(ClassBuilder<LevelSelectionManager>& b);
  void start() override;

  // Stores the level number and loads the level-selection scene.
  void SelectLevel(int levelNumber);
  void SelectLevelPanel();
  void ClosePanel();
};

}  // namespace prairie
