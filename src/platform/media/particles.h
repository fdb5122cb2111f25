#pragma once
// A particle-effect player: an effect object's clock. Playing it starts the effect from the
// beginning; it plays for `duration` seconds of game time (unless it loops). The look is the
// object's own shapes and models below it, which the window draws while the object is active.
#include "platform/core/behaviour.h"

namespace prairie {

class ParticleEffect : public Behaviour {
 public:
  float duration = 1;  // seconds
  bool loop = false;
  bool play_on_awake = true;  // plays whenever the object is switched on
  // A one-off effect made for one moment (a muzzle flash) goes with its object once played.
  bool destroy_when_done = false;

  static void bind(ClassBuilder<ParticleEffect>& b);
  void on_enable() override;
  void update() override;

  void play();
  void stop();
  bool is_playing() const { return playing_; }
  int plays() const { return plays_; }  // starts since it was made
  void Play() { play(); }
  void Stop() { stop(); }

 private:
  bool playing_ = false;
  float elapsed_ = 0;
  int plays_ = 0;
};

}  // namespace prairie
