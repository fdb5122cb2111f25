/*
 * Runs the bear and the roaming animals. Each frame BasicAI chooses attack, chase or wander from
 * the distance to its target and steers the NavAgent to match. BearDamaged takes damage from the
 * projectile's flag and from DamagedFromPlayer; when health runs out it disables the movement
 * parts on its object and starts a chain of delayed calls that ends the level through the KillRule
 * in force. WanderNPC and AnimalGait share only the agent: one gives it destinations, the other
 * turns its velocity into an animation speed.
 */
#include "game/combat/bear.h"

#include <algorithm>
#include <exception>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/common/kill_rules.h"
#include "game/services/interstitial.h"
#include "platform/core/engine.h"
#include "platform/world/collider.h"

namespace prairie {

namespace {

// Points outside the ball are drawn again. Keeping them would favour the directions of the cube's
// corners.
glm::vec3 random_in_unit_sphere(Random& r) {
  for (;;) {
    glm::vec3 p(r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1) return p;
  }
}

// Asks the agent for a point only when it is not already heading there, so a destination
// held every frame is planned once.
void head_for(NavAgent* a, glm::vec3 where) {
  // The comparison is exact, so a target that moves at all is planned for again, while one
  // standing still is not. An agent that has no path is asked again even for the same point.
  if (a && (!a->has_path() || a->destination != where)) a->set_destination(where);
}

}  // namespace

// ---- BasicAI --------------------------------------------------------------------------------

void BasicAI::bind(ClassBuilder<BasicAI>& b) {
  b.field("target", &BasicAI::target)
      .field("agent", &BasicAI::agent)
      .field("anim", &BasicAI::anim)
      .field("health", &BasicAI::health)
      .field("damage", &BasicAI::damage)
      .field("wander", &BasicAI::wander)
      .field("dis", &BasicAI::dis)
      .field("nearRange", &BasicAI::nearRange)
      .field("chaseRange", &BasicAI::chaseRange)
      .field("radius", &BasicAI::radius)
      .field("randomPoint", &BasicAI::randomPoint);
}
PRAIRIE_TYPE(BasicAI)

std::optional<glm::vec3> BasicAI::sample_random_point(glm::vec3 origin, float radius) {
  glm::vec3 candidate = origin + random_in_unit_sphere(engine().random()) * radius;
  return NavMesh::sample_position(candidate, radius);
}

glm::vec3 BasicAI::GetRandomNavPoint(glm::vec3 origin, float radius) {
  // When no point is found the origin comes back, so the bear is sent to where it already stands.
  // It counts as arrived there and soon tries another sample.
  return sample_random_point(origin, radius).value_or(origin);
}

void BasicAI::start() {
  agent = Handle<NavAgent>(game_object().get_component<NavAgent>());
  anim = Handle<Animator>(game_object().get_component<Animator>());
  // Matters only if wander is already set when play starts; otherwise update draws a fresh point
  // before its first walk.
  randomPoint = GetRandomNavPoint(game_object().position(), radius);
}

void BasicAI::update() {
  Animator* a = anim.get();
  NavAgent* ag = agent.get();
  auto set = [a](const char* name, bool v) {
    if (a) a->set_bool(name, v);
  };
  // Without a target the whole distance choice is skipped. The bear then finishes a walk it has
  // begun, but nothing here starts another.
  if (GameObject* t = target.get()) {
    glm::vec3 to = t->position();
    dis = glm::distance(game_object().position(), to);
    // The upper limit belongs to the chase and the lower one to the attack. With the defaults, a
    // distance of 55 or 30 chases, 5 attacks and 60 wanders.
    if (dis > nearRange && dis <= chaseRange) {
      wander = false;
      set("Run", true);
      set("Walk", false);
      set("Attack", false);
      head_for(ag, to);
    } else if (dis <= nearRange) {
      wander = false;
      set("Run", false);
      set("Walk", false);
      set("Attack", true);
      // At practically zero distance there is no direction to face, so the turn is skipped.
      if (dis > 1e-5f) game_object().look_at(to);
      head_for(ag, to);
    } else if (!wander) {
      // Reached only while wander is off, so one point is kept until arrival. Arrival clears the
      // flag below, and the next update out of range comes back here for a new point.
      randomPoint = GetRandomNavPoint(game_object().position(), radius);
      wander = true;
    }
  }
  // A separate test rather than an else branch, so a point drawn just above is headed for in the
  // same frame.
  if (wander) {
    // Reached means reached this point: a path still aimed at an earlier one does not count.
    // The agent halts up to a millimetre short of its stopping distance, so an exact test would
    // never see the arrival.
    constexpr float kArrivalSlack = 0.01f;
    if (ag && ag->destination == randomPoint &&
        ag->remaining_distance <= ag->stopping_distance + kArrivalSlack)
      wander = false;
    set("Run", false);
    set("Walk", true);
    head_for(ag, randomPoint);
  }
}

// ---- BearDamaged ----------------------------------------------------------------------------

void BearDamaged::bind(ClassBuilder<BearDamaged>& b) {
  // Several bound names are spelled differently from their members, such as "headtrigre" for
  // headtrigger, so renaming the member leaves the bound name as it was.
  b.base<Damageable>()
      .field("Health", &BearDamaged::Health)
      .field("anim", &BearDamaged::anim)
      .field("headtrigre", &BearDamaged::headtrigger)
      .field("rightpaw", &BearDamaged::rightpaw)
      .field("Leftpaw", &BearDamaged::Leftpaw)
      .field("filler", &BearDamaged::filler)
      .op("takedamge", &BearDamaged::takedamage)
      .op("headtrigreon", &BearDamaged::headtriggeron)
      .op("headtrigredfinish", &BearDamaged::headtriggerfinish)
      .op("rightPawstart", &BearDamaged::rightPawstart)
      .op("rightpawfinish", &BearDamaged::rightpawfinish)
      .op("leftPawstart", &BearDamaged::leftPawstart)
      .op("leftpawfinish", &BearDamaged::leftpawfinish)
      .op("Finishhit", &BearDamaged::Finishhit)
      .op("delay", &BearDamaged::delay)
      .op("loadingoff", &BearDamaged::loadingoff)
      .op("deathdelay", &BearDamaged::deathdelay);
}
PRAIRIE_TYPE(BearDamaged)

void BearDamaged::set_volume(const Handle<GameObject>& volume, bool on) {
  GameObject* v = volume.get();
  if (!v) return;
  // The collider and the relay are switched together, and a volume may lack either one.
  if (auto* c = v->get_component<Collider>()) c->set_enabled(on);
  if (auto* r = v->get_component<TriggerRelay>()) r->set_enabled(on);
}

void BearDamaged::start() {
  if (!anim.get()) anim = Handle<Animator>(game_object().get_component<Animator>());
  // The attack volumes start switched off; the paired start and finish methods open and close them
  // one at a time.
  set_volume(headtrigger, false);
  set_volume(rightpaw, false);
  set_volume(Leftpaw, false);
}

void BearDamaged::take_projectile_hit() {
  try {
    Projectile* p = Projectile::live_instance();
    if (p && p->ishitanimal) {
      takedamage(kProjectileDamage);
      // Cleared once applied, because late_update looks at the same flag later in the frame and
      // would take another 50. A dead bear clears it too, though takedamage ignores the hit.
      p->ishitanimal = false;
    }
  } catch (const std::exception&) {
    // A hit that cannot be applied this frame is dropped; the bear plays on.
  }
}

void BearDamaged::takedamage(int damage) {
  if (dead_) return;
  Health -= static_cast<float>(damage);
  // The bar treats 100 as full whatever Health starts at, so a bear given 150 shows a full bar
  // until it drops below 100. The clamp covers overshoot: 20 left minus 50 gives -30 and an empty
  // bar.
  if (Image* f = filler.get()) f->fill_amount = std::clamp(Health / 100.0f, 0.0f, 1.0f);
  if (Health <= 0)
    die();
  else
    hit();
}

void BearDamaged::hit() {
  if (Animator* a = anim.get()) {
    // The movement flags are cleared so that the hit reaction does not compete with them. BasicAI
    // sets them again on its next update.
    a->set_bool("Attack", false);
    a->set_bool("Run", false);
    a->set_bool("Walk", false);
    a->set_trigger("Hit");
  }
}

void BearDamaged::Finishhit() {
  if (Animator* a = anim.get()) {
    // Drops a Hit that is still pending, so the reaction is not started over as the bear goes back
    // to running.
    a->reset_trigger("Hit");
    a->set_bool("Run", true);
  }
}

void BearDamaged::die() {
  // Set first, so that damage arriving from here on is ignored and this sequence cannot start
  // twice.
  dead_ = true;
  if (Animator* a = anim.get()) a->set_trigger("Die");
  // The loading screen comes up 3 s after death and goes 2.5 s later, at 5.5 s, when the level is
  // paid. The bear is switched off at 10 s, after that chain has finished.
  call_later(&BearDamaged::delay, kLoadingAfter);
  if (auto* box = game_object().get_component<BoxCollider>()) box->set_enabled(false);
  if (auto* ag = game_object().get_component<NavAgent>()) ag->set_enabled(false);
  // With BasicAI left running, its update would go on setting the walk, run and attack flags over
  // the death animation and sending the agent new destinations.
  if (auto* ai = game_object().get_component<BasicAI>()) ai->set_enabled(false);
  call_later(&BearDamaged::deathdelay, kGoneAfter);
}

void BearDamaged::delay() {
  // The rule is looked up again at each step and may be absent. The next step is scheduled either
  // way.
  if (KillRule* rule = kill_rules::in_force()) rule->show_loading_screen(true);
  call_later(&BearDamaged::loadingoff, kLoadingFor);
  interstitial_if_available();
}

void BearDamaged::loadingoff() {
  KillRule* rule = kill_rules::in_force();
  if (!rule) return;
  rule->show_loading_screen(false);
  // This is where the level is paid, so a death with no rule in force pays nothing.
  rule->pay_level();
}

void BearDamaged::deathdelay() {
  // Switched off, not destroyed, so the object and its is_dead answer remain.
  game_object().set_active(false);
}

// ---- DamagedFromPlayer ----------------------------------------------------------------------

void DamagedFromPlayer::bind(ClassBuilder<DamagedFromPlayer>&) {}
PRAIRIE_TYPE_NAMED(DamagedFromPlayer, "Damagedformplayer")

void DamagedFromPlayer::on_trigger_enter(Collider& other) {
  // Only the object that owns the collider is searched, not its parents. Damage comes once per
  // entry, so five entries of 20 finish a bear with 100 health.
  if (GameObject* o = other.owner())
    if (auto* bear = o->get_component<BearDamaged>()) bear->takedamage(kContactDamage);
}

// ---- WanderNPC ------------------------------------------------------------------------------

void WanderNPC::bind(ClassBuilder<WanderNPC>& b) {
  b.field("wanderRadius", &WanderNPC::wanderRadius)
      .field("wanderTimer", &WanderNPC::wanderTimer)
      .field("agent", &WanderNPC::agent)
      .field("timer", &WanderNPC::timer);
}
PRAIRIE_TYPE(WanderNPC)

void WanderNPC::start() {
  agent = Handle<NavAgent>(game_object().get_component<NavAgent>());
  // The timer starts full, so the animal sets off on its first update instead of standing for one
  // whole interval.
  timer = wanderTimer;
}

void WanderNPC::update() {
  timer += engine().delta_time();
  if (timer < wanderTimer) return;
  // Uses the sampler that can return nothing. GetRandomNavPoint would fall back to the animal's
  // own position and cut its current walk short.
  if (auto p = BasicAI::sample_random_point(game_object().position(), wanderRadius))
    if (NavAgent* a = agent.get()) a->set_destination(*p);
  // Starts over from zero and drops the excess, so the real interval is wanderTimer rounded up to
  // the next frame.
  timer = 0;
}

}  // namespace prairie

namespace prairie {

// ---- AnimalGait -----------------------------------------------------------------------------

void AnimalGait::bind(ClassBuilder<AnimalGait>& b) {
  b.field("agent", &AnimalGait::agent).field("anim", &AnimalGait::anim);
}
PRAIRIE_TYPE(AnimalGait)

void AnimalGait::start() {
  // References set beforehand are kept; only empty ones are filled from this object.
  if (!agent.get()) agent = Handle<NavAgent>(game_object().get_component<NavAgent>());
  if (!anim.get()) anim = Handle<Animator>(game_object().get_component<Animator>());
}

void AnimalGait::late_update() {
  Animator* a = anim.get();
  if (!a) return;
  NavAgent* ag = agent.get();
  // A missing or disabled agent counts as standing still. Speed then drops to 0, as for a bear
  // whose agent die has disabled, and does not keep its last value.
  glm::vec3 v = ag && ag->is_active_and_enabled() ? ag->velocity() : glm::vec3(0);
  // Height is left out, so slopes do not affect the gait: a velocity of (3, 1, 4) gives a speed of
  // 5.
  a->set_float("Speed", glm::length(glm::vec2(v.x, v.z)));
}

}  // namespace prairie
