#include "game/mission/hide_me.h"

namespace prairie {

void HideMe::bind(ClassBuilder<HideMe>& b) {
  b.field("hideDelay", &HideMe::hideDelay).op("HideObject", &HideMe::HideObject);
}
PRAIRIE_TYPE(HideMe)

void HideMe::update() {
  // One pending hide at a time: a call queued every frame would pile up and, once the object
  // is shown again, hide it early with a call left over from the last showing.
  if (!is_call_pending(&HideMe::HideObject)) call_later(&HideMe::HideObject, hideDelay);
}

void HideMe::HideObject() {
  game_object().set_active(false);
}

}  // namespace prairie
