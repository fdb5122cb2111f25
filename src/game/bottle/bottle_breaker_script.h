#pragma once
// Bottles that break: the challenge's bottle (touched or shot), a bottle that shatters when it
// is knocked off its place, and a bottle that explodes into a broken copy.
#include <vector>

#include <glm/vec3.hpp>

#include "game/common/shot_target.h"
#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/audio.h"
#include "platform/world/rigidbody.h"

namespace prairie {

class BottleBreakerScript : public Behaviour, public ShotTarget {
 public:
  Handle<GameObject> wholeBottle;
  Handle<GameObject> piecesParent;
  float scatterForce = 3;
  float pieceLifetime = 15;

  static void bind(ClassBuilder<BottleBreakerScript>& b);
  void on_pointer_down() override;

  void BreakBottleFromShot();
  void BreakBottle();
  void hit_by_shot() override;
  bool is_broken() const { return broken; }

 private:
  bool broken = false;
};

class BottleDamage : public Behaviour {
 public:
  AudioClip* breakSound = nullptr;
  Template* brokenBottleTemplate = nullptr;
  float breakForce = 5;
  bool isFireHit = false;
  Handle<GameObject> parents;
  Handle<GameObject> parentPieces;

  // Farther than this from where it stood, the bottle shows its pieces.
  static constexpr float kKnockDistance = 0.01f;
  static constexpr float kTestRayLength = 100;

  static void bind(ClassBuilder<BottleDamage>& b);
  void awake() override;
  void start() override;
  void update() override;

  void ApplyDamage(float damageAmt, glm::vec3 hitDirection, bool fireHit);
  void FireRaycastToCheckBottle(glm::vec3 rayOrigin, glm::vec3 rayDirection);
  bool is_destroyed() const { return isDestroyed; }

 private:
  bool isDestroyed = false;
  Handle<Rigidbody> rb;
  glm::vec3 originalPos{0};
};

class BrokenBottle : public Behaviour {
 public:
  std::vector<Handle<GameObject>> pieces;
  float velMultiplier = 2;
  float timeBeforeDestroying = 60;

  static void bind(ClassBuilder<BrokenBottle>& b);
  void start() override;
  void RandomVelocities();
};

class Bottle : public Behaviour {
 public:
  Template* brokenBottleTemplate = nullptr;

  static void bind(ClassBuilder<Bottle>& b);
  void update() override;
  void Explode();
};

}  // namespace prairie
