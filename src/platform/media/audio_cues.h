#pragma once
// The game's sound cues: named clips of content/audio played at a place, with variants, and
// the rhythm of hoofbeats under a moving horse.
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace prairie {

class AudioClip;

// Plays the clip "audio/NAME.json" at `where`; with `variants` > 1 one of "audio/NAME_1.json"
// .. "audio/NAME_N.json", never the same one twice running. A content without the clip plays
// nothing and says so once.
void play_cue(std::string_view name, glm::vec3 where, float volume = 1, int variants = 1);

// How loud a sound placed in the world is in each ear of a listener at `ear` whose right hand
// points along `right` (unit length): full within `near` metres, then falling as near/distance
// (half as loud at twice the distance), silent past `far`; panned by the side it comes from
// with equal power, so a sound straight ahead is 0.707 in each ear.
struct StereoGain {
  float left = 1, right = 1;
};
StereoGain spatial_gain(glm::vec3 ear, glm::vec3 right, glm::vec3 at, float near = 3,
                        float far = 400);

// Hoofbeats of a gait: where in the stride each hoof lands, and strides a second.
struct HoofPattern {
  float beats[4] = {0, 0, 0, 0};
  int count = 0;
  float strides_per_second = 0;
  float volume = 0;
};
// gait: 0 stand, 1 walk, 2 trot, 3 canter, 4 gallop (the Gait enum's order).
const HoofPattern& hoof_pattern(int gait);

// Walks a stride; returns how many hoofs landed in this step.
class HoofbeatClock {
 public:
  int step(int gait, float dt);
  void reset() { phase_ = kRestart; }

 private:
  // A horse setting off puts its first hoof down at once.
  static constexpr float kRestart = 0.999f;
  float phase_ = kRestart;
};

}  // namespace prairie
