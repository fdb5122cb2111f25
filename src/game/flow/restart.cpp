/*
 * Returns to the Boot scene through one bound handler; it changes no stored progress itself.
 */
#include "game/flow/restart.h"

#include "game/common/scene_map.h"
#include "platform/core/engine.h"

namespace prairie {

void Restart::bind(ClassBuilder<Restart>& b) {
  b.op("RestartFunc", &Restart::RestartFunc);
}
PRAIRIE_TYPE(Restart)

void Restart::RestartFunc() {
  engine().load_scene(scenes::Boot);
}

}  // namespace prairie
