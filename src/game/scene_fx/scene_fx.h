#pragma once
// Small scene behaviours: a scrolling texture, two constant spinners, a height clamp that runs
// only when a scene event calls it, and a back-and-forth sway. None talks to the rest of the
// game.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/behaviour.h"
#include "platform/media/renderer.h"
#include "platform/media/ui.h"

namespace prairie {

// Scrolls the main texture of its own renderer by absolute game time, so whatever offset the
// material was authored with is replaced in the first frame.
class OffsetMove : public Behaviour {
 public:
  float scrollSpeedX = 0.5f;
  float scrollSpeedY = 0.5f;
  Handle<MeshRenderer> rend;
  glm::vec2 offset{0};
  static void bind(ClassBuilder<OffsetMove>& b);
  void start() override;
  void update() override;
};

// Spins the object about its own forward axis.
class Rotation : public Behaviour {
 public:
  float rotationSpeed = 50;  // degrees per second
  static void bind(ClassBuilder<Rotation>& b);
  void update() override;
};

// Spins an interface rectangle about its own z axis.
class RotateUIImage : public Behaviour {
 public:
  float rotationSpeed = 100;  // degrees per second
  Handle<RectTransform> rectTransform;
  static void bind(ClassBuilder<RotateUIImage>& b);
  void start() override;
  void update() override;
};

// Holds the object's world height in [minY, maxY] whenever a scene event asks.
class LimitYAxis : public Behaviour {
 public:
  float minY = 0;
  float maxY = 5;
  static void bind(ClassBuilder<LimitYAxis>& b);
  void yAxisChanged();
};

// Sways the object: yaw and world z follow the same triangle wave, so both ends are reached
// in straight lines and the object never drifts.
class RotateTowardsTarget : public Behaviour {
 public:
  float rotationAngle = 45;  // degrees either side of the start yaw
  float rotationSpeed = 2;   // half-swings per second
  float moveDistance = 3;    // world units either side of the start
  float moveSpeed = 2;       // half-swings per second
  float startY = 0;
  glm::vec3 startPos{0};
  static void bind(ClassBuilder<RotateTowardsTarget>& b);
  void start() override;
  void update() override;
  // -1 at u = 0, 1 at u = 1, -1 again at u = 2.
  static float triangle_wave(float u);
};

}  // namespace prairie
