/*
 * Chooses the camera to look through and turns its object's transform and lens fields into view
 * and projection matrices. Both matrices assume the same left-handed frame, so a change to one
 * needs the other.
 */
#include "platform/world/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"

namespace prairie {

void Camera::bind(ClassBuilder<Camera>& b) {
  b.field("fieldOfView", &Camera::field_of_view)
      .field("nearClipPlane", &Camera::near_clip)
      .field("farClipPlane", &Camera::far_clip)
      .field("backgroundColor", &Camera::background)
      .field("depth", &Camera::depth);
}
PRAIRIE_TYPE(Camera)

Camera* Camera::main() {
  if (!Engine::has_current()) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : engine().find_all<Camera>()) {
    if (!c->is_active_and_enabled()) continue;
    // A tagged camera wins even over an untagged one found earlier, so the scan goes on after
    // first is set.
    if (c->game_object().compare_tag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

glm::mat4 Camera::view_matrix() const {
  const GameObject& g = game_object();
  glm::vec3 eye = g.position();
  // Objects use +x right, +y up, +z forward: a left-handed frame.
  return glm::lookAtLH(eye, eye + g.forward(), g.up());
}

glm::mat4 Camera::projection_matrix(float aspect) const {
  // An aspect of zero or less would divide by zero or mirror the picture, so it becomes 1.
  return glm::perspectiveLH_NO(glm::radians(field_of_view), aspect > 0 ? aspect : 1.0f, near_clip,
                               far_clip);
}

}  // namespace prairie
