/*
 * Moves scene objects and textures a little each frame, plus one height clamp that runs on
 * request. The texture scroll and the sway compute their state from absolute game time, so they do
 * not pile up rounding errors. The two spinners instead add a step scaled by the frame's duration.
 */
#include "game/scene_fx/scene_fx.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace prairie {

void OffsetMove::bind(ClassBuilder<OffsetMove>& b) {
  b.field("scrollSpeedX", &OffsetMove::scrollSpeedX)
      .field("scrollSpeedY", &OffsetMove::scrollSpeedY)
      .field("rend", &OffsetMove::rend)
      .field("offset", &OffsetMove::offset);
}
PRAIRIE_TYPE_NAMED(OffsetMove, "Offsetmove")

void OffsetMove::start() {
  rend = Handle<MeshRenderer>(game_object().get_component<MeshRenderer>());
  if (MeshRenderer* r = rend.get())
    if (const Material* m = r->shared_material()) offset = m->texture_offset(Material::kMainTex);
}

// The offset is speed times time, not a running sum: at speed 0.5, three seconds give 1.5 whatever
// the frame rate.
void OffsetMove::update() {
  auto t = static_cast<float>(engine().time());
  offset = glm::vec2(t * scrollSpeedX, t * scrollSpeedY);
  if (MeshRenderer* r = rend.get()) r->material().set_texture_offset(Material::kMainTex, offset);
}

void Rotation::bind(ClassBuilder<Rotation>& b) {
  b.field("rotationSpeed", &Rotation::rotationSpeed);
}
PRAIRIE_TYPE(Rotation)

void Rotation::update() {
  // Scaling by frame time keeps the speed in degrees per second: 50 over a 0.02 second frame turns
  // 1 degree.
  game_object().rotate(glm::vec3(0, 0, rotationSpeed * engine().delta_time()));
}

void RotateUIImage::bind(ClassBuilder<RotateUIImage>& b) {
  b.field("rotationSpeed", &RotateUIImage::rotationSpeed)
      .field("rectTransform", &RotateUIImage::rectTransform);
}
PRAIRIE_TYPE(RotateUIImage)

void RotateUIImage::start() {
  rectTransform = Handle<RectTransform>(game_object().get_component<RectTransform>());
}

void RotateUIImage::update() {
  if (RectTransform* r = rectTransform.get()) {
    // The remainder keeps the angle from growing without bound: 359 plus a step of 2 becomes 1. A
    // negative speed stays negative, so -361 becomes -1.
    r->rotation_z = std::fmod(r->rotation_z + rotationSpeed * engine().delta_time(), 360.0f);
  }
}

void LimitYAxis::bind(ClassBuilder<LimitYAxis>& b) {
  b.field("minY", &LimitYAxis::minY)
      .field("maxY", &LimitYAxis::maxY)
      .op("yaxischanged", &LimitYAxis::yAxisChanged);
}
PRAIRIE_TYPE_NAMED(LimitYAxis, "Limityaxis")

void LimitYAxis::yAxisChanged() {
  // Only the height changes; with the default range, 7 becomes 5 and -2 becomes 0.
  glm::vec3 p = game_object().position();
  // max then min, so a reversed range (minY > maxY) settles on maxY rather than failing.
  p.y = std::min(std::max(p.y, minY), maxY);
  game_object().set_position(p);
}

void RotateTowardsTarget::bind(ClassBuilder<RotateTowardsTarget>& b) {
  b.field("rotationAngle", &RotateTowardsTarget::rotationAngle)
      .field("rotationSpeed", &RotateTowardsTarget::rotationSpeed)
      .field("moveDistance", &RotateTowardsTarget::moveDistance)
      .field("moveSpeed", &RotateTowardsTarget::moveSpeed)
      .field("startY", &RotateTowardsTarget::startY)
      .field("startPos", &RotateTowardsTarget::startPos);
}
PRAIRIE_TYPE(RotateTowardsTarget)

float RotateTowardsTarget::triangle_wave(float u) {
  // Folds u into [0, 2), using floor so negative input works too: u = 2.5 gives r = 0.5 and a
  // result of 0, and u = -0.5 gives r = 1.5 and also 0.
  float r = u - 2 * std::floor(u / 2);
  return 2 * (1 - std::fabs(r - 1)) - 1;
}

// The start pose is the centre of the sway, so it has to be stored before the first update
// overwrites the pose.
void RotateTowardsTarget::start() {
  startY = game_object().euler_angles().y;
  startPos = game_object().position();
}

void RotateTowardsTarget::update() {
  auto t = static_cast<float>(engine().time());
  // Pitch and roll are set to 0. With the defaults, t = 0.5 gives u = 1, hence 45 degrees past the
  // start yaw and 3 units along z.
  game_object().set_euler_angles(
      glm::vec3(0, startY + rotationAngle * triangle_wave(t * rotationSpeed), 0));
  game_object().set_position(startPos +
                             glm::vec3(0, 0, moveDistance * triangle_wave(t * moveSpeed)));
}

}  // namespace prairie
