#pragma once
// The bear and the wildlife: BasicAI walks the bear (wander, chase, attack by distance),
// BearDamaged gives it health, hit and death reactions and its attack hit volumes, and its
// death completes the story level it belongs to. DamagedFromPlayer hurts the bear on contact;
// WanderNPC walks animals to a new spot every few seconds, and AnimalGait lets their clips
// follow the walk.
#include <optional>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.h"
#include "platform/media/animation.h"
#include "platform/media/ui.h"
#include "platform/packages/riding.h"
#include "platform/world/navigation.h"

namespace prairie {

class BasicAI : public Behaviour {
 public:
  Handle<GameObject> target;
  Handle<NavAgent> agent;
  Handle<Animator> anim;
  float health = 100;  // not read
  float damage = 0;    // not read
  bool wander = false;
  float dis = 0;
  float nearRange = 5;
  float chaseRange = 55;
  float radius = 20;
  glm::vec3 randomPoint{0};
  static void bind(ClassBuilder<BasicAI>& b);
  void start() override;
  void update() override;
  // A navigable point near a random one within radius of origin; origin when the mesh has none.
  static glm::vec3 GetRandomNavPoint(glm::vec3 origin, float radius);
  // The same, but nothing when the mesh has no point there.
  static std::optional<glm::vec3> sample_random_point(glm::vec3 origin, float radius);
};

class BearDamaged : public Damageable {
 public:
  float Health = 100;
  Handle<Animator> anim;
  Handle<GameObject> headtrigger, rightpaw, Leftpaw;
  Handle<Image> filler;
  static constexpr int kProjectileDamage = 50;
  static constexpr float kLoadingAfter = 3, kLoadingFor = 2.5f, kGoneAfter = 10;
  static void bind(ClassBuilder<BearDamaged>& b);
  void start() override;
  // The projectile's bear-hit flag is read in the update (a strike by physics, earlier in the
  // frame) and again after the updates (a shot that strikes in its own straight flight), since
  // a shot that has struck is gone at the frame's end.
  void update() override { take_projectile_hit(); }
  void late_update() override { take_projectile_hit(); }

  // Damage after death is ignored, so the death steps run once.
  void takedamage(int damage);
  bool is_dead() const { return dead_; }
  bool is_alive() const override { return !dead_; }

  void headtriggeron() { set_volume(headtrigger, true); }
  void headtriggerfinish() { set_volume(headtrigger, false); }
  void rightPawstart() { set_volume(rightpaw, true); }
  void rightpawfinish() { set_volume(rightpaw, false); }
  void leftPawstart() { set_volume(Leftpaw, true); }
  void leftpawfinish() { set_volume(Leftpaw, false); }
  void Finishhit();
  // The death timeline, each step a delayed call by name.
  void delay();
  void loadingoff();
  void deathdelay();

 private:
  void take_projectile_hit();
  void die();
  void hit();
  static void set_volume(const Handle<GameObject>& volume, bool on);
  bool dead_ = false;
};

// A trigger volume on the player's side: a bear walking into it takes 20.
class DamagedFromPlayer : public Behaviour {
 public:
  static constexpr int kContactDamage = 20;
  static void bind(ClassBuilder<DamagedFromPlayer>& b);
  void on_trigger_enter(Collider& other) override;
};

// Walks to a new random point every wanderTimer seconds, reached or not. A sample that finds
// no mesh leaves the current destination as it is; the next try comes a timer later.
class WanderNPC : public Behaviour {
 public:
  float wanderRadius = 10;
  float wanderTimer = 5;
  Handle<NavAgent> agent;
  float timer = 0;
  static void bind(ClassBuilder<WanderNPC>& b);
  void start() override;
  void update() override;
};

// Sets the animator's "Speed" to the agent's speed over the ground, so an animal's controller
// walks while the agent moves it and grazes when it stands.
class AnimalGait : public Behaviour {
 public:
  Handle<NavAgent> agent;
  Handle<Animator> anim;
  static void bind(ClassBuilder<AnimalGait>& b);
  void start() override;
  void late_update() override;
};

}  // namespace prairie
