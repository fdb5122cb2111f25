/*
 * Places a camera in each late update so that it orbits a target and looks at a pivot above it. A
 * pass yields to a cutscene first, then finds the target, folds input into orbit yaw and pitch,
 * eases toward the wanted place, corrects the result with physics rays and aims at the pivot.
 * Easing starts from the camera's actual position, so corrections and cutscene moves carry over
 * into the next pass. A pending snap survives passes that return early and is used up by the first
 * one that places the camera.
 */
#include "platform/packages/follow_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/media/cutscene.h"
#include "platform/world/physics.h"

namespace prairie {

void FollowCamera::bind(ClassBuilder<FollowCamera>& b) {
  b.field("target", &FollowCamera::target)
      .field("distance", &FollowCamera::distance)
      .field("pivotHeight", &FollowCamera::pivot_height)
      .field("pitch", &FollowCamera::pitch)
      .field("minPitch", &FollowCamera::min_pitch)
      .field("maxPitch", &FollowCamera::max_pitch)
      .field("smoothing", &FollowCamera::smoothing)
      .field("dragDegrees", &FollowCamera::drag_degrees)
      .field("clearance", &FollowCamera::clearance)
      .field("recentreRate", &FollowCamera::recentre_rate)
      .op("Snap", &FollowCamera::Snap);
}
PRAIRIE_TYPE(FollowCamera)

namespace {

bool inside(const GameObject* o, const GameObject* root) {
  for (; o && root; o = o->parent())
    if (o == root) return true;
  return false;
}

// The top-most object of the target: the horse while riding, so neither blocks the view.
const GameObject* root_of(const GameObject* g) {
  while (g && g->parent()) g = g->parent();
  return g;
}

}  // namespace

GameObject* FollowCamera::find_target() const {
  if (GameObject* t = target.get()) return t;
  auto tagged = engine().find_with_tag("Player");
  return tagged.empty() ? nullptr : tagged.front();
}

bool FollowCamera::cutscene_holds_camera() const {
  for (CutscenePlayer* p : engine().find_all<CutscenePlayer>())
    if (p->playing())
      for (auto& t : p->tracks)
        if (t.target.get() == owner()) return true;
  return false;
}

void FollowCamera::late_update() {
  if (cutscene_holds_camera()) {
    yielding_ = true;
    return;
  }
  yielding_ = false;
  GameObject* t = find_target();
  if (!t) return;
  float dt = engine().delta_time();
  if (dt <= 0 && !snap_) return;  // paused: the camera holds still
  const Input& in = engine().input();
  float dyaw = in.get_axis("Look X"), dpitch = in.get_axis("Look Y");
  // The frame of the press itself does not orbit. After it, a 20 pixel drag reads as 2 and turns 2
  // * 10 * 0.35 = 7 degrees.
  if (in.pointer_held() && !in.pointer_pressed()) {
    // Mouse X/Y read a tenth of the pixels moved.
    dyaw += in.get_axis("Mouse X") * 10 * drag_degrees;
    dpitch -= in.get_axis("Mouse Y") * 10 * drag_degrees;
  }
  if (dyaw != 0 || dpitch != 0)
    idle_ = 0;
  else
    idle_ += dt;
  // Wraps to -180..180, so 190 becomes -170 and re-centring takes the shorter way round.
  orbit_yaw_ = std::remainder(orbit_yaw_ + dyaw, 360.0f);
  pitch = std::clamp(pitch + dpitch, min_pitch, max_pitch);

  GameObject& cam = game_object();
  glm::vec3 pivot = t->position() + glm::vec3(0, pivot_height, 0);
  glm::vec3 f = t->forward();
  float heading = glm::degrees(std::atan2(f.x, f.z));
  // Behind a target on the move, after a while without orbiting.
  glm::vec3 last = cam.position();
  if (idle_ > 1.5f && dt > 0) {
    float step = recentre_rate * dt;
    // The last step lands exactly on 0 instead of swinging past it. At 60 degrees per second and a
    // 0.02 s frame, a step is 1.2 degrees.
    orbit_yaw_ = std::fabs(orbit_yaw_) <= step ? 0 : orbit_yaw_ - std::copysign(step, orbit_yaw_);
  }
  float yaw = glm::radians(heading + orbit_yaw_), p = glm::radians(pitch);
  // Unit vector from the pivot to the camera. Heading 0 faces +Z, so yaw 0 and pitch 0 give (0, 0,
  // -1); pitch 14 at distance 6 puts the camera about 5.8 behind and 1.45 above.
  glm::vec3 back(-std::sin(yaw) * std::cos(p), std::sin(p), -std::cos(yaw) * std::cos(p));
  glm::vec3 want = pivot + back * distance;
  glm::vec3 pos = want;
  // The exponential keeps the easing independent of frame rate: with smoothing 6 and a 1/60 s
  // frame, 1 - exp(-0.1) closes about 9.5% of the gap.
  if (!snap_ && dt > 0) pos = last + (want - last) * (1 - std::exp(-smoothing * dt));
  snap_ = false;

  auto* world = engine().system<PhysicsWorld>();
  if (world) {
    const GameObject* skip = root_of(t);
    auto cast = [&](glm::vec3 from, glm::vec3 dir, float len) -> std::optional<RaycastHit> {
      for (int i = 0; i < 4 && len > 0; ++i) {
        auto h = world->raycast(from, dir, len, kDefaultRaycastLayers, QueryTriggers::kIgnore);
        if (!h || !inside(h->game_object(), skip)) return h;
        from += dir * (h->distance + 0.01f);
        len -= h->distance + 0.01f;
      }
      return std::nullopt;
    };
    // Back from the pivot: nothing solid between the target and the camera.
    glm::vec3 d = pos - pivot;
    float len = glm::length(d);
    if (len > 1e-4f) {
      glm::vec3 dir = d / len;
      if (auto h = cast(pivot, dir, len + clearance))
        pos = pivot + dir * std::max(0.05f, h->distance - clearance);
    }
    // Down from above: never under the ground or a roof's underside.
    float above = std::max(pivot.y, pos.y) + 0.5f - pos.y;
    // With the pivot at height 1.7 and the camera at 1.0, the ray starts at 2.2; ground at 0.8
    // then lifts the camera to 1.15.
    glm::vec3 from(pos.x, pos.y + above, pos.z);
    if (auto h = cast(from, glm::vec3(0, -1, 0), above + clearance))
      pos.y = std::max(pos.y, h->point.y + clearance);
  }
  cam.set_position(pos);
  glm::vec3 look = pivot - pos;
  if (glm::length(look) > 1e-4f) {
    look = glm::normalize(look);
    float y = std::atan2(look.x, look.z);
    float x = -std::asin(std::clamp(look.y, -1.0f, 1.0f));
    // Pitch is applied first and yaw second, which leaves no roll; looking down gives a positive
    // x.
    cam.set_rotation(glm::angleAxis(y, glm::vec3(0, 1, 0)) * glm::angleAxis(x, glm::vec3(1, 0, 0)));
  }
}

}  // namespace prairie
