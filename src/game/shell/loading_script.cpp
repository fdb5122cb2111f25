/*
 * Chooses between a first run, recognised by a stored privacy flag of 0, and a later one. A first
 * run shows the privacy panel, stores the starting values and waits for continuebtn() to schedule
 * the scene change; a later run hides the panel and schedules it at once. Both routes reach
 * LoadNextScene() through a delayed call of 3.
 */
#include "game/shell/loading_script.h"

#include "game/common/outside_links.h"
#include "game/common/progress_keys.h"
#include "game/common/scene_map.h"
#include "platform/core/engine.h"

namespace prairie {

void LoadingScript::bind(ClassBuilder<LoadingScript>& b) {
  b.field("Environment", &LoadingScript::Environment)
      .field("BG", &LoadingScript::BG)
      .field("DirectionalLight", &LoadingScript::DirectionalLight)
      .field("time", &LoadingScript::time)
      .field("loadingImg", &LoadingScript::loadingImg)
      .field("PrivacyPolicyPanel1", &LoadingScript::PrivacyPolicyPanel1)
      .field("MainCam", &LoadingScript::MainCam)
      .op("continuebtn", &LoadingScript::continuebtn)
      .op("PrivacyPolicy", &LoadingScript::PrivacyPolicy)
      .op("PrivacyAccept", &LoadingScript::PrivacyAccept)
      .op("LoadNextScene", &LoadingScript::LoadNextScene);
}
PRAIRIE_TYPE(LoadingScript)

void LoadingScript::start() {
  ProgressStore& store = progress();
  if (store.get_int(keys::Onetimeprivacy) == 0) {
    if (PrivacyPolicyPanel1) PrivacyPolicyPanel1->set_active(true);
    // With writing disallowed, the flag is not set here and nothing is scheduled, but the panel is
    // already up, so the continue button still leads on.
    if (!keys::may_write_first_run_defaults()) return;
    // The writes that follow belong to this transaction, which is handed to land_step() after the
    // last of them. A new first-run default belongs between the two.
    StoreTransaction txn(store);
    store.set_int(keys::Onetimeprivacy, 1);
    store.set_int(keys::Mode1, 0);
    store.set_int(keys::CompletedLevelIndex, 0);
    store.set_int(keys::Setprofile, 0);
    for (auto key : {keys::Hat, keys::waistcoat, keys::waistcoatmehroon, keys::waistcoatblue,
                     keys::jeans, keys::jeansmehroon, keys::jeansblue, keys::gun, keys::shoes,
                     keys::blueshoes, keys::blackhat})
      store.set_int(key, 0);
    store.set_int(keys::FirstRun, 0);
    store.set_int(keys::switchscene, 0);
    store.set_int(keys::LevelRestart, 0);
    keys::land_step(txn, "the first-run settings");
    return;  // nothing is scheduled: the panel waits for the continue button
  }
  if (PrivacyPolicyPanel1) PrivacyPolicyPanel1->set_active(false);
  if (loadingImg) loadingImg->set_active(true);
  call_later(&LoadingScript::LoadNextScene, 3);
}

void LoadingScript::continuebtn() {
  if (loadingImg) loadingImg->set_active(true);
  call_later(&LoadingScript::LoadNextScene, 3);
}

void LoadingScript::PrivacyPolicy() {
  // The address is read from the engine settings at each press, so changing it needs no change
  // here.
  engine().device().open_url(engine().settings().get_string(links::kPrivacyPolicyUrlSetting));
}

// Only hides the panel; the scene change is scheduled by continuebtn().
void LoadingScript::PrivacyAccept() {
  if (PrivacyPolicyPanel1) PrivacyPolicyPanel1->set_active(false);
}

// Also bound as an operation, so a call by name loads the menu without the delay.
void LoadingScript::LoadNextScene() {
  engine().load_scene(scenes::Menu);
}

}  // namespace prairie
