#pragma once
// What one mission level holds: its enemies and where they stand, hostages, bombs, the
// countdown, the route zones, barrels and where the player starts. The level handler keeps one
// per mission level; they are written inside the mission scene, since most of what they name
// (spawn points, hostages, the bomb) are objects of that scene.
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/reflection.h"

namespace prairie {

struct LevelScriptableObject {
  std::string levelName;
  int levelID = 0;
  std::vector<Template*> enemyPrefabs;
  std::vector<Handle<GameObject>> enemySpawnPoints;
  bool hasHostages = false;
  std::vector<Handle<GameObject>> hostages;
  bool hasBombs = false;
  std::vector<Handle<GameObject>> bombObjects;
  bool hasTimer = false;
  float timeLimitInSeconds = 0;
  Handle<GameObject> levelCompleteTrigger;
  std::vector<Template*> zoneWaypointPrefabs;
  std::vector<Template*> barrelPrefabs;
  std::vector<Handle<GameObject>> barrelSpawnPoints;
  Handle<GameObject> playerSpawnPoint;

  static void bind(ClassBuilder<LevelScriptableObject>& b);
};

}  // namespace prairie
