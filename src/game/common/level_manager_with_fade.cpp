#include "game/common/level_manager_with_fade.h"

#include <algorithm>
#include <memory>

#include "game/common/scene_map.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<LevelManagerWithFade> LevelManagerWithFade::Instance;

void LevelManagerWithFade::bind(ClassBuilder<LevelManagerWithFade>& b) {
  b.field("Objective", &LevelManagerWithFade::Objective)
      .field("fadePanel", &LevelManagerWithFade::fadePanel)
      .field("fadeDuration", &LevelManagerWithFade::fadeDuration)
      .field("loadingScreen", &LevelManagerWithFade::loadingScreen)
      .static_field("Instance", &LevelManagerWithFade::Instance)
      .op("crossObj", &LevelManagerWithFade::crossObj)
      .op("RestartLevel", &LevelManagerWithFade::RestartLevel)
      .op("BottleRestart", &LevelManagerWithFade::BottleRestart)
      .op("BottleNext", &LevelManagerWithFade::BottleNext);
}
PRAIRIE_TYPE(LevelManagerWithFade)

void LevelManagerWithFade::awake() {
  // The instance of an earlier scene is gone with its scene (its handle reads empty), so a
  // freshly loaded scene's controller takes over; a second one in the same scene goes.
  // A second one still tidies its own panels before it goes (first: outside a frame the
  // destroy is at once).
  set_active(loadingScreen, false);
  set_active(Objective, true);
  if (!Instance)
    Instance = Handle<LevelManagerWithFade>(this);
  else if (Instance.get() != this)
    engine().destroy(owner());
}

void LevelManagerWithFade::on_destroy() {
  if (Instance.get() == this) Instance.reset();
}

void LevelManagerWithFade::crossObj() {
  set_active(Objective, false);
}

void LevelManagerWithFade::RestartLevel() {
  int index = owner()->scene() ? owner()->scene()->build_index() : -1;
  if (!fadePanel) {
    engine().set_time_scale(1);
    engine().load_scene_async(index);
    return;
  }
  fade_and_load(index, {});
}

void LevelManagerWithFade::BottleRestart() {
  fade_and_load(-1, scenes::BottleLevel);
}

void LevelManagerWithFade::BottleNext() {
  fade_and_load(-1, scenes::NewLevel);
}

std::shared_ptr<AsyncLoad> LevelManagerWithFade::start_load(int index, const std::string& name) {
  std::shared_ptr<AsyncLoad> load =
      index >= 0 ? engine().load_scene_async(index) : engine().load_scene_async(name);
  // The scene that holds this sequence is replaced when the load completes, and the loading
  // screen goes with it; switching it off covers a screen that outlives the load.
  Handle<GameObject> screen = loadingScreen;
  load->on_completed([screen] { set_active(screen, false); });
  return load;
}

void LevelManagerWithFade::fade_and_load(int index, std::string name) {
  if (Image* panel = fadePanel.get()) panel->game_object().set_active(true);
  engine().set_time_scale(1);
  start_sequence(fade(index, std::move(name)));
}

Task LevelManagerWithFade::fade(int index, std::string name) {
  glm::vec4 colour = fadePanel ? fadePanel->color : glm::vec4(0, 0, 0, 1);
  float t = 0;
  while (t < fadeDuration) {
    t += engine().unscaled_delta_time();
    float alpha = fadeDuration > 0 ? std::clamp(t / fadeDuration, 0.0f, 1.0f) : 1.0f;
    if (Image* panel = fadePanel.get()) panel->color = glm::vec4(glm::vec3(colour), alpha);
    co_await next_frame();
  }
  set_active(loadingScreen, true);
  std::shared_ptr<AsyncLoad> load = start_load(index, name);
  while (!load->is_done()) co_await next_frame();
}

}  // namespace prairie
