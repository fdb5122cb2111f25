#pragma once
// The gait machine of a mount: which speed the rider asks for from the reins (forward, back,
// sprint), and which gait a ground speed shows as. Pure, so it is tested as a table.
//
// Forward held: the mount goes at its cruise gait (walk when mounted). A short tap of sprint
// raises the cruise gait one step (walk -> trot -> canter); sprint held with forward asks for
// the gallop while it is held. A short tap of back lowers the cruise gait one step; back held
// brakes, and at a stand reins back slowly. Nothing held: the mount slows to a stand.
#include <optional>
#include <string_view>

namespace prairie {

enum class Gait { kStand, kWalk, kTrot, kCanter, kGallop };

const char* gait_name(Gait g);
std::optional<Gait> gait_from_name(std::string_view name);

// Ground speeds of each gait, metres per second; gallop is the mount's top speed.
struct GaitSpeeds {
  float walk = 1.8f;
  float trot = 4.0f;
  float canter = 8.0f;
  float gallop = 14.0f;
  float of(Gait g) const;
};

// The gait a speed shows as: stand below 0.3 m/s, then the nearest gait by the midpoints.
Gait gait_at_speed(float speed, const GaitSpeeds& s);

struct GaitControls {
  bool forward = false;
  bool back = false;
  bool sprint = false;
};

struct GaitTarget {
  float speed = 0;     // signed: below 0 the mount backs up
  bool brake = false;  // slow down at the braking rate, not by coasting
};

class GaitMachine {
 public:
  // A tap is a press shorter than this.
  static constexpr float kTapSeconds = 0.35f;

  GaitTarget step(const GaitControls& c, float dt, const GaitSpeeds& s, float speed_now);
  Gait cruise() const { return cruise_; }
  void reset() { *this = GaitMachine(); }

 private:
  Gait cruise_ = Gait::kWalk;
  float sprint_for_ = -1, back_for_ = -1;  // seconds held; < 0 when up
};

}  // namespace prairie
