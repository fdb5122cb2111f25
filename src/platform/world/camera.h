#pragma once
// Cameras: what the window looks through. Position and rotation come from the camera's object.
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/core/behaviour.h"

namespace prairie {

class Camera : public Component {
 public:
  float field_of_view = 60;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 1000;
  glm::vec4 background{0.19f, 0.30f, 0.47f, 1};
  int depth = 0;  // cameras draw in increasing depth

  static void bind(ClassBuilder<Camera>& b);

  // The first live camera on an object tagged "MainCamera", else the first live camera, else
  // null.
  static Camera* main();

  // Left-handed view (the object frame) and a projection to OpenGL clip space (-1..1 depth).
  glm::mat4 view_matrix() const;
  glm::mat4 projection_matrix(float aspect) const;
};

}  // namespace prairie
