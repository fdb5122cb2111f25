#pragma once
// Fades the screen to opaque, then reloads the current scene or loads a named one: the bottle
// challenge's restart ("BottleLevel") and its way on ("NewLevel"). The fade runs on real time,
// so it also plays while the game is paused.
#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/media/ui.h"

namespace prairie {

class LevelManagerWithFade : public Behaviour {
 public:
  Handle<GameObject> Objective;
  Handle<Image> fadePanel;
  float fadeDuration = 1;
  Handle<GameObject> loadingScreen;

  static Handle<LevelManagerWithFade> Instance;

  static void bind(ClassBuilder<LevelManagerWithFade>& b);
  void awake() override;
  void on_destroy() override;

  void crossObj();
  void RestartLevel();
  void BottleRestart();
  void BottleNext();

 private:
  // Target: a build index (>= 0) or, when negative, the scene named `name`.
  void fade_and_load(int index, std::string name);
  Task fade(int index, std::string name);
  std::shared_ptr<AsyncLoad> start_load(int index, const std::string& name);
};

}  // namespace prairie
