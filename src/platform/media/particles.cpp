/*
 * Runs a clock that starts when the component is enabled with play_on_awake set or when play() is
 * called; update() adds game time until duration is reached, then clears the playing flag and may
 * destroy the owner.
 */
#include "platform/media/particles.h"

#include "platform/core/engine.h"

namespace prairie {

void ParticleEffect::bind(ClassBuilder<ParticleEffect>& b) {
  b.field("duration", &ParticleEffect::duration)
      .at_least(0)
      .field("loop", &ParticleEffect::loop)
      .field("playOnAwake", &ParticleEffect::play_on_awake)
      .field("destroyWhenDone", &ParticleEffect::destroy_when_done)
      .op("Play", &ParticleEffect::Play)
      .op("Stop", &ParticleEffect::Stop);
}
PRAIRIE_TYPE(ParticleEffect)

void ParticleEffect::on_enable() {
  if (play_on_awake) play();
}

void ParticleEffect::update() {
  // While loop is set the clock does not advance, so only stop() ends the effect.
  if (!playing_ || loop) return;
  elapsed_ += engine().delta_time();
  if (elapsed_ < duration) return;
  playing_ = false;
  if (destroy_when_done) engine().destroy(owner());
}

void ParticleEffect::play() {
  playing_ = true;
  elapsed_ = 0;
  ++plays_;
}

void ParticleEffect::stop() {
  playing_ = false;
}

}  // namespace prairie
