#pragma once
// The bottle scene's cameras: the scope toggle that narrows the view and brings the gun up in
// front of the camera, and the orbit camera the player turns by dragging.
#include <glm/vec3.hpp>

#include "platform/core/behaviour.h"
#include "platform/world/camera.h"

namespace prairie {

class SimpleCameraZoom : public Behaviour {
 public:
  Handle<Camera> cam;
  float zoomedFOV = 30;
  float normalFOV = 60;
  float zoomSpeed = 5;
  Handle<GameObject> gunModel;
  Handle<GameObject> gunFire;
  Handle<GameObject> Player;
  float normalY = 1.5f;

  // Where the camera stands: the scope's box while zoomed, the line z = 12.6 otherwise.
  static constexpr float kZoomedMinX = -35, kZoomedMaxX = -34;
  static constexpr float kZoomedMinZ = -11, kZoomedMaxZ = -10;
  static constexpr float kStartZ = 12, kUnzoomedZ = 12.6f;
  static constexpr glm::vec3 kGunInScope{-0.01533192f, -0.3820015f, 2.407362f};
  static constexpr glm::vec3 kGunInScopeEuler{270, 0, 90};

  static void bind(ClassBuilder<SimpleCameraZoom>& b);
  void start() override;
  void update() override;
  void ToggleZoom();
  bool zoomed() const { return isZoomed; }

 private:
  bool isZoomed = false;
  Handle<GameObject> originalGunParent;
};

class CameraDragController : public Behaviour {
 public:
  Handle<GameObject> target;
  float distance = 5;
  float xSpeed = 120;
  float ySpeed = 80;
  float minX = -50, maxX = 50;
  float minDistance = 3, maxDistance = 10;

  static constexpr float kMinHeight = 0.75f, kMaxHeight = 3;

  static void bind(ClassBuilder<CameraDragController>& b);
  void start() override;
  void late_update() override;

 private:
  float x = 0;
  float camY = 1.5f;
};

}  // namespace prairie
