/*
 * Steers an armed enemy through three animator states that hand nothing to one another but the
 * bools IsChasing and IsAttacking. Entering a state looks up the player; its update first checks
 * for death, then measures the distance and may change one bool, and the controller acts on it.
 * The chase also drives the NavAgent and stops it on leaving. EnemyShooting works apart from the
 * states and launches a projectile when its Shoot op is called, while the last component feeds a
 * waypoint follower's speed to an animator.
 */
#include "game/combat/enemy_ai.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/packages/riding.h"
#include "platform/world/rigidbody.h"

namespace prairie {

GameObject* find_player_object() {
  Engine& e = engine();
  const TypeInfo* t = TypeRegistry::get().find("Player");
  if (t && t->kind == TypeInfo::kComponent) {
    // Once the type is registered as a component its answer is final: with no instance found the
    // result is null, and the tag is not tried.
    auto all = e.find_all_of(*t);
    return all.empty() ? nullptr : all.front()->owner();
  }
  auto tagged = e.find_with_tag("Player");
  return tagged.empty() ? nullptr : tagged.front();
}

namespace {

// The entry lookups: the player, and the agent when asked for. Without a player neither field
// changes, as a lookup that failed half-way would leave them.
void enter_lookup(Animator& a, Handle<GameObject>& player, Handle<NavAgent>* agent) {
  GameObject* p = find_player_object();
  if (!p) return;
  player = Handle<GameObject>(p);
  if (agent) *agent = Handle<NavAgent>(a.game_object().get_component<NavAgent>());
}

// The distance from the animator's object to the player; false when there is no player.
bool measure(const Animator& a, const Handle<GameObject>& player, float& distance) {
  GameObject* p = player.get();
  if (!p) return false;
  distance = glm::distance(a.game_object().position(), p->position());
  return true;
}

// A fallen enemy decides nothing more: it stops where it fell and its controller goes back to
// idling, so it neither chases nor fires while its body lies there.
bool fallen(Animator& a, NavAgent* agent) {
  auto* h = a.game_object().get_component<CharacterHealth>();
  // An object without CharacterHealth never counts as fallen, so its states go on deciding.
  if (!h || !h->is_dead()) return false;
  // Stopping means making the agent's own position its destination; an agent without a path is
  // left as it is.
  if (agent && agent->has_path()) agent->set_destination(agent->game_object().position());
  a.set_bool("IsChasing", false);
  a.set_bool("IsAttacking", false);
  return true;
}

// A null agent is accepted: an enemy without a NavAgent still decides by distance but is not
// steered.
void aim_agent(NavAgent* agent, glm::vec3 where) {
  if (!agent) return;
  // Re-planned only when the point moved: the same destination asked again changes nothing.
  if (!agent->has_path() || agent->destination != where) agent->set_destination(where);
}

}  // namespace

// ---- idle -----------------------------------------------------------------------------------

void IdleState::bind(ClassBuilder<IdleState>& b) {
  b.field("myPlayer", &IdleState::myPlayer)
      .field("distance", &IdleState::distance)
      .field("ChaseRange", &IdleState::ChaseRange)
      .field("myAgent", &IdleState::myAgent);
}
PRAIRIE_TYPE(IdleState)

void IdleState::on_state_enter(Animator& a, const AnimatorStateInfo&, int) {
  enter_lookup(a, myPlayer, &myAgent);
}

void IdleState::on_state_update(Animator& a, const AnimatorStateInfo&, int) {
  if (fallen(a, myAgent.get())) return;
  if (!measure(a, myPlayer, distance)) return;
  // The comparison is strict: with the default 15, a player at 14.9 starts the chase and one at
  // exactly 15 does not.
  if (distance < ChaseRange) a.set_bool("IsChasing", true);
}

// ---- chase ----------------------------------------------------------------------------------

void ChaseState::bind(ClassBuilder<ChaseState>& b) {
  b.field("distance", &ChaseState::distance)
      .field("ShootRange", &ChaseState::ShootRange)
      .field("myPlayer", &ChaseState::myPlayer)
      .field("myAgent", &ChaseState::myAgent);
}
PRAIRIE_TYPE(ChaseState)

void ChaseState::on_state_enter(Animator& a, const AnimatorStateInfo&, int) {
  enter_lookup(a, myPlayer, &myAgent);
}

// Distance never ends a chase here: none of the three states lowers IsChasing for a player who
// runs away, only the death check does.
void ChaseState::on_state_update(Animator& a, const AnimatorStateInfo&, int) {
  if (fallen(a, myAgent.get())) return;
  GameObject* p = myPlayer.get();
  if (!p) return;
  aim_agent(myAgent.get(), p->position());
  // The result can be ignored because the player was found just above, so distance is fresh for
  // the comparison.
  measure(a, myPlayer, distance);
  if (distance < ShootRange) a.set_bool("IsAttacking", true);
}

// The agent's last destination is where the player stood, so without this stop it would keep
// walking there during the attack, whose state holds no agent to halt it.
void ChaseState::on_state_exit(Animator&, const AnimatorStateInfo&, int) {
  if (NavAgent* agent = myAgent.get()) {
    agent->set_destination(agent->game_object().position());
    agent->speed = kSpeedAfterChase;
  }
}

// ---- attack ---------------------------------------------------------------------------------

void AttackState::bind(ClassBuilder<AttackState>& b) {
  b.field("distance", &AttackState::distance)
      .field("ShootRange", &AttackState::ShootRange)
      .field("myPlayer", &AttackState::myPlayer);
}
PRAIRIE_TYPE(AttackState)

void AttackState::on_state_enter(Animator& a, const AnimatorStateInfo&, int) {
  enter_lookup(a, myPlayer, nullptr);
}

void AttackState::on_state_update(Animator& a, const AnimatorStateInfo&, int) {
  // No agent to pass: for a dead enemy this only clears the two bools.
  if (fallen(a, nullptr)) return;
  GameObject* p = myPlayer.get();
  if (!p) return;
  GameObject& self = a.game_object();
  // Two coinciding positions give no direction to face, so the turn is skipped then. EnemyShooting
  // pushes its shot along its own object's forward axis, so on this same object the turn also aims
  // the fire.
  if (glm::distance(self.position(), p->position()) > 1e-5f) self.look_at(p->position());
  measure(a, myPlayer, distance);
  // At 12 units, with the default ranges, the chase does not yet raise the flag and this state
  // does not lower it, so the enemy keeps doing what it did instead of flickering between the two.
  if (distance > ShootRange) a.set_bool("IsAttacking", false);
}

void attack::bind(ClassBuilder<attack>&) {}
PRAIRIE_TYPE(attack)
void attack2::bind(ClassBuilder<attack2>&) {}
PRAIRIE_TYPE(attack2)

// ---- firing ---------------------------------------------------------------------------------

void EnemyShooting::bind(ClassBuilder<EnemyShooting>& b) {
  b.field("bullet", &EnemyShooting::bullet)
      .field("shootPoint", &EnemyShooting::shootPoint)
      .field("flash", &EnemyShooting::flash)
      .op("Shoot", &EnemyShooting::Shoot);
}
PRAIRIE_TYPE(EnemyShooting)

void EnemyShooting::Shoot() {
  GameObject* point = shootPoint.get();
  if (!bullet || !point) return;
  // The shot is asked for by name, apart from the state updates, so death is checked here again.
  // An object without CharacterHealth may fire.
  if (auto* h = game_object().get_component<CharacterHealth>(); h && h->is_dead()) return;
  // The shot starts with the identity rotation; its direction comes from the impulses below, not
  // from how it is turned.
  GameObject* shot = engine().instantiate(*bullet, point->position(), glm::quat(1, 0, 0, 0));
  if (!shot) return;
  if (flash) engine().instantiate(*flash, point->position(), game_object().rotation());
  // A shot never strikes the one who fired it.
  if (auto* p = shot->get_component<Projectile>()) p->shooter = Handle<GameObject>(&game_object());
  if (auto* rb = shot->get_component<Rigidbody>()) {
    // The two impulses add up: 60 forward and 7 up make about 60.4, some 6.7 degrees above the
    // forward axis. A shot without a Rigidbody gets no push.
    rb->add_impulse(game_object().forward() * kForwardImpulse);
    rb->add_impulse(game_object().up() * kUpImpulse);
  }
}

// ---- walking animation ----------------------------------------------------------------------

void ainationswitch::bind(ClassBuilder<ainationswitch>& b) {
  b.field("anim", &ainationswitch::anim).field("sm", &ainationswitch::sm);
}
PRAIRIE_TYPE(ainationswitch)

void ainationswitch::start() {
  // Both handles are looked up once, so a parent given later is not noticed. Without a parent or
  // its follower, sm stays empty and the figure is animated as standing.
  anim = Handle<Animator>(game_object().get_component<Animator>());
  GameObject* parent = game_object().parent();
  sm = Handle<PathFollower>(parent ? parent->get_component<PathFollower>() : nullptr);
}

void ainationswitch::on_animator_move() {
  Animator* a = anim.get();
  if (!a) return;
  PathFollower* f = sm.get();
  const PathMovement* m = f ? f->movement() : nullptr;
  // A paused or inactive movement counts as standing: a follower with speed 4 that is not playing
  // writes 0. A non-null m implies a non-null f, so f is valid where its speed is read.
  a->set_float("Speed", m && m->active && m->playing ? f->speed : 0.0f);
}

}  // namespace prairie
