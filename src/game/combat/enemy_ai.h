#pragma once
// Armed enemies decide inside their animation controller: each state's hook measures the
// distance to the player and flips a bool parameter, and the controller's transitions move the
// enemy between idling, chasing and attacking. The ranges of the chase and attack states
// differ (10 and 15), so an enemy starts firing inside 10 units and keeps at it out to 15.
#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/animation.h"
#include "platform/packages/waypoint.h"
#include "platform/world/navigation.h"

namespace prairie {

// The object that carries the player behaviour; while the game has no such type, the object
// tagged "Player". Null when there is none.
GameObject* find_player_object();

// While no player was found the update steps do nothing: there is nobody to measure against,
// and the parameters keep what they had.
class IdleState : public StateMachineBehaviour {
 public:
  Handle<GameObject> myPlayer;
  float distance = 0;
  float ChaseRange = 15;
  Handle<NavAgent> myAgent;
  static void bind(ClassBuilder<IdleState>& b);
  void on_state_enter(Animator& a, const AnimatorStateInfo&, int) override;
  void on_state_update(Animator& a, const AnimatorStateInfo&, int) override;
};

class ChaseState : public StateMachineBehaviour {
 public:
  float distance = 0;
  float ShootRange = 10;
  Handle<GameObject> myPlayer;
  Handle<NavAgent> myAgent;
  // What leaving the chase gives the agent: every chase after the first runs at this speed.
  static constexpr float kSpeedAfterChase = 3;
  static void bind(ClassBuilder<ChaseState>& b);
  void on_state_enter(Animator& a, const AnimatorStateInfo&, int) override;
  void on_state_update(Animator& a, const AnimatorStateInfo&, int) override;
  void on_state_exit(Animator& a, const AnimatorStateInfo&, int) override;
};

class AttackState : public StateMachineBehaviour {
 public:
  float distance = 0;
  float ShootRange = 15;
  Handle<GameObject> myPlayer;
  static void bind(ClassBuilder<AttackState>& b);
  void on_state_enter(Animator& a, const AnimatorStateInfo&, int) override;
  void on_state_update(Animator& a, const AnimatorStateInfo&, int) override;
};

// Hooks for attack states that do nothing in any of their callbacks.
class attack : public StateMachineBehaviour {
 public:
  static void bind(ClassBuilder<attack>& b);
};
class attack2 : public StateMachineBehaviour {
 public:
  static void bind(ClassBuilder<attack2>& b);
};

// Fires the enemy's projectile in an arc. Shoot is reached by name only (an event on the
// attack clip).
class EnemyShooting : public Behaviour {
 public:
  Template* bullet = nullptr;
  Handle<GameObject> shootPoint;
  // Optional: made at the shoot point with each shot, so the shot is seen.
  Template* flash = nullptr;
  static constexpr float kForwardImpulse = 60;
  static constexpr float kUpImpulse = 7;
  static void bind(ClassBuilder<EnemyShooting>& b);

 private:
  void Shoot();
};

// Drives the walking animation of a figure carried by a waypoint follower on its parent: the
// follower moves the object, so the animation's own motion is taken over and dropped.
class ainationswitch : public Behaviour {
 public:
  Handle<Animator> anim;
  Handle<PathFollower> sm;
  static void bind(ClassBuilder<ainationswitch>& b);
  void start() override;
  void on_animator_move() override;
};

}  // namespace prairie
