/*
 * Two independent camera drivers. SimpleCameraZoom switches its gun and player objects at once in
 * ToggleZoom, while its update eases the field of view and holds the camera within the limits of
 * the current mode. CameraDragController turns drags and scrolling into a yaw, a height and a
 * distance, then in late_update rebuilds the camera's whole pose around the target.
 */
#include "game/bottle/camera_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace prairie {

void SimpleCameraZoom::bind(ClassBuilder<SimpleCameraZoom>& b) {
  b.field("cam", &SimpleCameraZoom::cam)
      .field("zoomedFOV", &SimpleCameraZoom::zoomedFOV)
      .field("normalFOV", &SimpleCameraZoom::normalFOV)
      .field("zoomSpeed", &SimpleCameraZoom::zoomSpeed)
      .field("gunModel", &SimpleCameraZoom::gunModel)
      .field("gunFire", &SimpleCameraZoom::gunFire)
      .field("Player", &SimpleCameraZoom::Player)
      .field("normalY", &SimpleCameraZoom::normalY)
      .field("isZoomed", &SimpleCameraZoom::isZoomed)
      .op("ToggleZoom", &SimpleCameraZoom::ToggleZoom);
}
PRAIRIE_TYPE(SimpleCameraZoom)

void SimpleCameraZoom::start() {
  if (!cam) cam = Handle<Camera>(Camera::main());
  if (Camera* c = cam.get()) {
    // Set directly, so the scene opens at the normal view with no easing. The z given below lasts
    // until the first unzoomed update, which moves it from 12 to 12.6.
    c->field_of_view = normalFOV;
    GameObject& g = c->game_object();
    g.set_position({g.position().x, normalY, kStartZ});
  }
  if (GameObject* gun = gunModel.get()) {
    gun->set_active(false);
    // Has to be saved before the first ToggleZoom hangs the gun on the camera; it is the only
    // record of where the gun goes back.
    originalGunParent = Handle<GameObject>(gun->parent());
  }
  set_active(gunFire, false);
  set_active(Player, true);
}

void SimpleCameraZoom::update() {
  Camera* c = cam.get();
  if (!c) return;
  float want = isZoomed ? zoomedFOV : normalFOV;
  // At 60 frames a second and zoomSpeed 5 the step is about 0.083, so the first zoomed frame goes
  // from 60 to 57.5 degrees. The cap at 1 stops a frame longer than 0.2 s from overshooting.
  float step = std::clamp(engine().delta_time() * zoomSpeed, 0.0f, 1.0f);
  c->field_of_view += (want - c->field_of_view) * step;
  GameObject& g = c->game_object();
  glm::vec3 p = g.position();
  if (isZoomed) {
    // The view eases but the position does not: a camera at z = 12.6 jumps to -10 on the first
    // zoomed update. Leaving the zoom resets z alone, so x stays where the clamp put it.
    p.x = std::clamp(p.x, kZoomedMinX, kZoomedMaxX);
    p.z = std::clamp(p.z, kZoomedMinZ, kZoomedMaxZ);
  } else {
    p.z = kUnzoomedZ;
  }
  g.set_position(p);
}

void SimpleCameraZoom::ToggleZoom() {
  isZoomed = !isZoomed;
  if (GameObject* gun = gunModel.get()) {
    if (isZoomed) {
      // The parent is set before the local position and rotation, which are relative to it.
      if (Camera* c = cam.get()) gun->set_parent(&c->game_object(), false);
      gun->set_active(true);
      gun->set_local_position(kGunInScope);
      gun->set_local_rotation(quat_from_euler_deg(kGunInScopeEuler));
    } else {
      gun->set_parent(originalGunParent.get(), false);
      gun->set_local_position(glm::vec3(0));
      gun->set_local_rotation(glm::quat(1, 0, 0, 0));
    }
  }
  set_active(gunFire, isZoomed);
  set_active(Player, !isZoomed);
}

void CameraDragController::bind(ClassBuilder<CameraDragController>& b) {
  b.field("target", &CameraDragController::target)
      .field("distance", &CameraDragController::distance)
      .field("xSpeed", &CameraDragController::xSpeed)
      .field("ySpeed", &CameraDragController::ySpeed)
      .field("minX", &CameraDragController::minX)
      .field("maxX", &CameraDragController::maxX)
      .field("minDistance", &CameraDragController::minDistance)
      .field("maxDistance", &CameraDragController::maxDistance)
      .field("x", &CameraDragController::x)
      .field("camY", &CameraDragController::camY);
}
PRAIRIE_TYPE(CameraDragController)

void CameraDragController::start() {
  // Angles read back in [0, 360): a camera turned 10 degrees left reads 350, which the clamp
  // would throw to the far right. Taken in (-180, 180], it stays where it was placed.
  float yaw = owner()->euler_angles().y;
  x = yaw > 180 ? yaw - 360 : yaw;
  // Replaces the default distance with the one the camera was placed at. The first late_update
  // then limits it, so a camera placed 12 away moves in to 10.
  if (GameObject* t = target.get()) distance = glm::distance(owner()->position(), t->position());
}

void CameraDragController::late_update() {
  GameObject* t = target.get();
  if (!t) return;
  const Input& in = engine().input();
  if (in.pointer_held()) {
    // An axis reading of 1 turns the camera 1 * 120 * 0.02 = 2.4 degrees and, on the line below,
    // raises it by 1.6.
    x += in.get_axis("Mouse X") * xSpeed * 0.02f;
    camY = std::clamp(camY + in.get_axis("Mouse Y") * ySpeed * 0.02f, kMinHeight, kMaxHeight);
  }
  // Outside the pointer test, so a starting yaw beyond the limits is brought in even before the
  // first drag.
  x = std::clamp(x, minX, maxX);
  distance = std::clamp(distance - in.get_axis("Mouse ScrollWheel"), minDistance, maxDistance);
  glm::quat rotation = quat_from_euler_deg({0, x, 0});
  owner()->set_rotation(rotation);
  // The rotation is yaw only, so camY stays a plain height above the target and raising the camera
  // does not tilt it. At yaw 0, distance 5 and camY 1.5, it stands 5 behind on z and 1.5 above.
  owner()->set_position(t->position() + rotation * glm::vec3(0, camY, -distance));
}

}  // namespace prairie
