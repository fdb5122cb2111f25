#pragma once
// Remembers the objects it spawned, so a scene section can go back to its initial set.
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"

namespace prairie {

class HandlePrefabs : public Behaviour {
 public:
  std::vector<Handle<GameObject>> spawnedPrefabs;
  std::vector<Handle<GameObject>> initialPrefabs;

  static void bind(ClassBuilder<HandlePrefabs>& b);

  GameObject* SpawnPrefab(const Template& prefab, glm::vec3 position, glm::quat rotation);
  // Destroys what was spawned and shows the initial objects again.
  void RestartLevel();
};

}  // namespace prairie
