/*
 * Registers four per-level boolean flags under their own names; the type adds no behaviour of its
 * own.
 */
#include "game/mission/level_events.h"

namespace prairie {

void LevelEvents::bind(ClassBuilder<LevelEvents>& b) {
  b.field("islevel1", &LevelEvents::islevel1)
      .field("islevel2", &LevelEvents::islevel2)
      .field("islevel3", &LevelEvents::islevel3)
      .field("islevel4", &LevelEvents::islevel4);
}
PRAIRIE_TYPE(LevelEvents)

}  // namespace prairie
