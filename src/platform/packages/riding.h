#pragma once
// The riding and character controller: a rider that mounts and dismounts horses, the player's
// weapons, character health over a damageable base, a trigger relay for hit volumes, and the
// projectile the weapons fire. A small layer of our own, shaped by what the game calls.
#include <string>

#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/scene_event.h"

namespace prairie {

class Collider;
struct Collision;
class Mount;
class Rider;

// Anything weapons can hurt. The base takes no damage; characters and creatures decide.
class Damageable : public Behaviour {
 public:
  static void bind(ClassBuilder<Damageable>& b);
  virtual void receive_damage(float amount, GameObject* source);
  void ReceiveDamage(float amount) { receive_damage(amount, nullptr); }
  // Still worth aiming at: a character or creature that has died says no.
  virtual bool is_alive() const { return true; }
};

// Health of a character: damage lowers it, reaching 0 raises OnDeath once (the scene binds
// enemy deaths there).
class CharacterHealth : public Damageable {
 public:
  float health = 100;
  float max_health = 100;
  bool invulnerable = false;
  SceneEvent OnDamaged;
  SceneEvent OnDeath;
  static void bind(ClassBuilder<CharacterHealth>& b);
  void receive_damage(float amount, GameObject* source) override;
  bool is_dead() const { return dead_; }
  bool is_alive() const override { return !dead_; }
  void Heal(float amount);
  void Kill() { receive_damage(health, nullptr); }
  // Back to full health and alive again.
  void Revive();

 private:
  bool dead_ = false;
};

// Passes the trigger contacts of a hit volume on to another object (by default its parent)
// and, with a damage above 0, hurts the damageable it touches (never its own character).
class TriggerRelay : public Behaviour {
 public:
  Handle<GameObject> receiver;
  float damage = 0;
  SceneEvent OnEnter;
  SceneEvent OnExit;
  static void bind(ClassBuilder<TriggerRelay>& b);
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;

 private:
  GameObject* target() const;
};

// A horse (or anything ridden). The rider sits at MountPoint (the mount itself when unset) and
// steps off at DismountOffset, in the mount's local frame.
class Mount : public Behaviour {
 public:
  Handle<GameObject> mount_point;
  glm::vec3 dismount_offset{-1, 0, 0};
  bool can_be_mounted = true;
  static void bind(ClassBuilder<Mount>& b);
  bool is_mounted() const { return rider_.is_set(); }
  Rider* rider() const;

 private:
  friend class Rider;
  Handle<Rider> rider_;
};

// A trigger volume on a mount: a rider inside it may mount.
class MountTrigger : public Behaviour {
 public:
  static void bind(ClassBuilder<MountTrigger>& b);
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
};

// The character that rides. On foot -> mounting -> riding -> dismounting -> on foot; the
// mounting and dismounting phases last MountDuration and DismountDuration seconds of game time
// (0: at once).
class Rider : public Behaviour {
 public:
  enum class Phase { kOnFoot, kMounting, kRiding, kDismounting };

  // The horse the rider calls and mounts by default; FindStoredMount looks its Mount up.
  Handle<GameObject> stored_mount;
  float mount_duration = 0;
  float dismount_duration = 0;
  SceneEvent OnStartMounting, OnEndMounting, OnStartDismounting, OnEndDismounting;

  static void bind(ClassBuilder<Rider>& b);
  void update() override;
  void on_disable() override;

  Phase phase() const { return phase_; }
  // On a horse in any phase of it (mounting, riding, getting off).
  bool is_riding() const { return phase_ != Phase::kOnFoot; }
  // Sitting on a horse, so it can get off now.
  bool can_dismount() const { return phase_ == Phase::kRiding; }
  Mount* mount() const { return mount_.get(); }
  // The mount this rider would get on: one whose trigger it stands in, else the stored one.
  Mount* candidate() const;

  // Gets on a mount (the candidate when null); false when there is none or it is taken.
  bool mount_on(Mount* m = nullptr);
  // The whole dismount: start-dismounting event, getting off, end-dismounting event.
  void dismount();
  void start_dismount();
  void end_dismount();
  void set_stored_mount(GameObject* g) { stored_mount = Handle<GameObject>(g); }
  // Looks up the Mount of the stored mount object; false when it has none.
  bool find_stored_mount();
  // Brings the stored mount next to the rider.
  void call_stored_mount();
  void set_in_range(Mount* m, bool in);

  void MountOp() { mount_on(nullptr); }
  void Dismount() { dismount(); }
  void FindStoredMount() { find_stored_mount(); }
  void CallStoredMount() { call_stored_mount(); }

 private:
  void seat();
  void finish_mounting();
  Phase phase_ = Phase::kOnFoot;
  Handle<Mount> mount_;
  Handle<Mount> found_;  // from the stored mount
  Handle<Mount> in_range_;
  double phase_end_ = 0;
};

// A shot: flies from its shooter, hurts the damageable it strikes and goes. With a rigid body
// physics moves it; without one it flies straight along its forward axis at `speed`.
class Projectile : public Behaviour {
 public:
  // A live projectile: set by a projectile when it is created, if none is set or the one set
  // has gone, and by one that strikes a bear.
  static Handle<Projectile> instance;
  // Set on itself (with the log "bear hit") when it strikes a collider tagged "Bear".
  bool ishitanimal = false;
  float damage = 25;
  float speed = 60;
  float lifetime = 5;
  bool destroy_on_hit = true;
  Handle<GameObject> shooter;

  static void bind(ClassBuilder<Projectile>& b);
  static Projectile* live_instance() { return instance.get(); }
  void awake() override;
  void start() override;
  void update() override;
  void on_collision_enter(const Collision& c) override;
  void on_trigger_enter(Collider& other) override;
  bool has_hit() const { return hit_; }
  void Expire();
  // How far behind itself a straight shot looks for what it strikes, metres.
  static constexpr float kOverlap = 0.1f;

  // What a strike does; physics and the straight flight both come here.
  void strike(Collider& other);
  // Whether striking this collider ends the shot: any solid one, and a trigger only when it
  // is a body's hit volume.
  static bool stops_shots(const Collider& c);

 private:
  // Strikes the first thing along the segment that stops the shot (only a body's collider
  // with bodies_only); true when it did.
  bool sweep(glm::vec3 from, glm::vec3 dir, float length, bool bodies_only);
  bool hit_ = false;
  bool swept_ = false;  // whether last_position_ holds where physics had the shot last frame
  glm::vec3 last_position_{0};
};

// The player's weapon: drawn or holstered, aiming or not, and firing projectiles.
class WeaponManager : public Behaviour {
 public:
  bool is_aiming = false;
  bool is_holstered = true;
  Template* projectile = nullptr;
  Handle<GameObject> fire_point;  // the weapon's own object when unset
  Template* flash = nullptr;      // optional: made at the fire point with each shot
  float damage = 25;
  // Aim help for a gun fired by keys or a touch: a shot leaves towards the living character
  // nearest the aim within this many degrees and aimRange metres (0 degrees: straight ahead).
  float aim_assist = 0;
  float aim_range = 40;
  SceneEvent OnAim, OnAimOff, OnHolster, OnDraw, OnFire;
  static void bind(ClassBuilder<WeaponManager>& b);

  void Aim();
  void AimOff();
  void Holster();
  void Draw();
  // Draws if needed and fires one projectile; null without a projectile template.
  Projectile* fire();
  void Fire() { fire(); }

 private:
  static constexpr float kAimHeight = 0.9f;
  // Where a shot from `from` goes: forward, or at the character the aim help picks.
  glm::vec3 aim_direction(const GameObject& from) const;
};

}  // namespace prairie
