#pragma once
// The boot scene: on the very first launch, the privacy panel and the first-run defaults;
// on every later launch, the loading image and the menu after 3 s.
#include "platform/core/behaviour.h"

namespace prairie {

class LoadingScript : public Behaviour {
 public:
  Handle<GameObject> Environment, BG, DirectionalLight;
  float time = 0;
  Handle<GameObject> loadingImg;
  Handle<GameObject> PrivacyPolicyPanel1;
  Handle<GameObject> MainCam;

  static void bind(ClassBuilder<LoadingScript>& b);
  void start() override;
  void continuebtn();
  void PrivacyPolicy();
  void PrivacyAccept();
  void LoadNextScene();
};

}  // namespace prairie
