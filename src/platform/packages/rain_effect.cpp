#include "platform/packages/rain_effect.h"

#include "platform/base/transcript.h"

namespace prairie {

void RainEffect::bind(ClassBuilder<RainEffect>& b) {
  b.field("intensity", &RainEffect::intensity)
      .field("tint", &RainEffect::tint)
      .op("Enable", &RainEffect::Enable)
      .op("Disable", &RainEffect::Disable);
}
PRAIRIE_TYPE(RainEffect)

void RainEffect::on_enable() {
  transcript_note("effect", "rain on " + game_object().path());
}
void RainEffect::on_disable() {
  // Only a switch of the effect itself; an object going away at a scene change is not news.
  if (!enabled()) transcript_note("effect", "rain off " + game_object().path());
}

}  // namespace prairie
