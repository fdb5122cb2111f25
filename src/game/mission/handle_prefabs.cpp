/*
 * Remembers what is spawned through SpawnPrefab, so that RestartLevel can remove it and switch the
 * level's initial objects back on.
 */
#include "game/mission/handle_prefabs.h"

#include "platform/core/engine.h"

namespace prairie {

void HandlePrefabs::bind(ClassBuilder<HandlePrefabs>& b) {
  b.field("spawnedPrefabs", &HandlePrefabs::spawnedPrefabs)
      .field("initialPrefabs", &HandlePrefabs::initialPrefabs)
      .op("RestartLevel", &HandlePrefabs::RestartLevel);
}
PRAIRIE_TYPE(HandlePrefabs)

GameObject* HandlePrefabs::SpawnPrefab(const Template& prefab, glm::vec3 position,
                                       glm::quat rotation) {
  GameObject* go = engine().instantiate(prefab, position, rotation);
  spawnedPrefabs.emplace_back(go);
  return go;
}

void HandlePrefabs::RestartLevel() {
  // Objects destroyed in the meantime resolve to null and are skipped.
  for (auto& h : spawnedPrefabs)
    if (GameObject* go = h.get()) engine().destroy(go);
  // Emptied so that the next restart deals only with objects spawned after this one.
  spawnedPrefabs.clear();
  for (auto& h : initialPrefabs) set_active(h, true);
}

}  // namespace prairie
