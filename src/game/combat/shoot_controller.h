#pragma once
// The shooting range's gun and targets: a ray-cast gun that keeps an aim pointer where its
// barrel points and breaks the bottles it hits, a bullet that knocks out darts, and a target
// that plays a hit effect when anything strikes it.
#include <optional>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/particles.h"
#include "platform/world/layer_mask.h"
#include "platform/world/physics.h"

namespace prairie {

class ShootController : public Behaviour {
 public:
  Handle<GameObject> firePoint;
  Template* gunfireParticle = nullptr;
  Template* impactParticle = nullptr;
  Handle<GameObject> aimPointer;
  Handle<GameObject> aim;  // the scope's picture; the code leaves it alone
  float raycastDistance = 100;
  LayerMask raycastLayerMask;
  float minX = -1, maxX = 2;
  float minZ = 6, maxZ = 6.5f;
  float targetY = 0;

  static constexpr float kEffectSeconds = 2;

  static void bind(ClassBuilder<ShootController>& b);
  void update() override;

  // What the barrel's ray meets now, within its length and mask.
  std::optional<RaycastHit> cast() const;

 private:
  void Shoot();
};

class Bullet : public Behaviour {
 public:
  static void bind(ClassBuilder<Bullet>& b);
  void on_collision_enter(const Collision& c) override;
};

class PlayEffects : public Behaviour {
 public:
  std::vector<Handle<GameObject>> Targets;
  std::vector<Handle<ParticleEffect>> particles;

  static constexpr size_t kExamined = 4;

  static void bind(ClassBuilder<PlayEffects>& b);
  void on_collision_enter(const Collision& c) override;
};

}  // namespace prairie
