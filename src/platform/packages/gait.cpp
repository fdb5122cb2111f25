/*
 * Turns held keys into a target speed, and maps speeds and names to gaits. GaitMachine::step()
 * keeps two hold timers and a cruise gait between calls, so it needs each frame's dt; a short tap
 * shifts the cruise gait, while a hold gallops or backs up.
 */
#include "platform/packages/gait.h"

#include <cmath>

namespace prairie {

namespace {
// Indexed by the numeric value of Gait, so the order must match the enum.
constexpr const char* kNames[] = {"stand", "walk", "trot", "canter", "gallop"};
}

const char* gait_name(Gait g) {
  return kNames[static_cast<int>(g)];
}

std::optional<Gait> gait_from_name(std::string_view name) {
  for (int i = 0; i < 5; ++i)
    if (name == kNames[i]) return static_cast<Gait>(i);
  return std::nullopt;
}

float GaitSpeeds::of(Gait g) const {
  switch (g) {
    case Gait::kStand:
      return 0;
    case Gait::kWalk:
      return walk;
    case Gait::kTrot:
      return trot;
    case Gait::kCanter:
      return canter;
    case Gait::kGallop:
      return gallop;
  }
  return 0;
}

Gait gait_at_speed(float speed, const GaitSpeeds& s) {
  // Backing up is matched by its absolute speed. Boundaries are midpoints, so walk 2 and trot 4
  // change over at 3; this relies on the speeds ascending.
  float v = std::fabs(speed);
  if (v < 0.3f) return Gait::kStand;
  if (v < (s.walk + s.trot) / 2) return Gait::kWalk;
  if (v < (s.trot + s.canter) / 2) return Gait::kTrot;
  if (v < (s.canter + s.gallop) / 2) return Gait::kCanter;
  return Gait::kGallop;
}

GaitTarget GaitMachine::step(const GaitControls& c, float dt, const GaitSpeeds& s,
                             float speed_now) {
  // Taps count when the key comes back up, so a held key never also steps the cruise gait.
  if (c.sprint)
    sprint_for_ = sprint_for_ < 0 ? 0 : sprint_for_ + dt;
  else if (sprint_for_ >= 0) {
    // Taps raise the cruise gait no further than canter.
    if (sprint_for_ < kTapSeconds && cruise_ < Gait::kCanter)
      cruise_ = static_cast<Gait>(static_cast<int>(cruise_) + 1);
    sprint_for_ = -1;
  }
  if (c.back)
    back_for_ = back_for_ < 0 ? 0 : back_for_ + dt;
  else if (back_for_ >= 0) {
    if (back_for_ < kTapSeconds && cruise_ > Gait::kWalk)
      cruise_ = static_cast<Gait>(static_cast<int>(cruise_) - 1);
    back_for_ = -1;
  }

  if (c.forward && !c.back) return {s.of(c.sprint ? Gait::kGallop : cruise_), false};
  if (c.back) {
    // Braking first; backing up only from a stand and once the key is held, not tapped.
    if (speed_now > 0.05f || back_for_ < kTapSeconds) return {0, true};
    // Reversing keeps speed_now below the braking threshold, so a held key does not fall back to
    // braking.
    return {-0.6f * s.walk, false};
  }
  return {0, false};
}

}  // namespace prairie
