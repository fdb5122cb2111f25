/*
 * Bottles break here in three unconnected ways. A touch or a shot reaches BottleBreakerScript,
 * which swaps the whole model for its pieces, scatters them and reports to BottleGameManager; its
 * broken flag keeps later touches and shots from counting again. BottleDamage swaps its two models
 * once it has moved from the position saved in start, while ApplyDamage hides it for good and may
 * spawn a broken copy. Bottle replaces itself with a copy whose BrokenBottle sets the pieces
 * moving and times its own removal.
 */
#include "game/bottle/bottle_breaker_script.h"

#include <cmath>

#include "game/bottle/bottle_game_manager.h"
#include "platform/base/log.h"
#include "platform/core/destroy_after.h"
#include "platform/core/engine.h"
#include "platform/world/camera.h"
#include "platform/world/physics.h"

namespace prairie {
namespace {

// Uniform in the unit ball (rejection), from the game's one random source.
glm::vec3 inside_unit_sphere() {
  // About 52% of the cube's points lie inside the ball, so a call takes about two passes on
  // average. The amount drawn from the shared generator therefore varies from call to call.
  Random& r = engine().random();
  for (;;) {
    glm::vec3 p(r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1) return p;
  }
}

glm::vec3 random_direction() {
  for (;;) {
    glm::vec3 p = inside_unit_sphere();
    float len = glm::length(p);
    if (len > 1e-3f) return p / len;
  }
}

}  // namespace

// ---- the challenge's bottle -----------------------------------------------------------------

void BottleBreakerScript::bind(ClassBuilder<BottleBreakerScript>& b) {
  b.field("wholeBottle", &BottleBreakerScript::wholeBottle)
      .field("piecesParent", &BottleBreakerScript::piecesParent)
      .field("scatterForce", &BottleBreakerScript::scatterForce)
      .field("pieceLifetime", &BottleBreakerScript::pieceLifetime)
      .at_least(0)
      .op("BreakBottleFromShot", &BottleBreakerScript::BreakBottleFromShot)
      .op("BreakBottle", &BottleBreakerScript::BreakBottle);
}
PRAIRIE_TYPE(BottleBreakerScript)

void BottleBreakerScript::on_pointer_down() {
  // The flag is tested here and in BreakBottleFromShot because BreakBottle does not test it.
  if (!broken) BreakBottle();
}

void BottleBreakerScript::BreakBottleFromShot() {
  if (!broken) BreakBottle();
}

void BottleBreakerScript::hit_by_shot() {
  // This comes first: on an intact bottle it has already switched the whole model off, so the
  // check below finds nothing to undo.
  BreakBottleFromShot();
  // A broken bottle whose whole model was switched on again goes back to pieces, uncounted.
  if (GameObject* whole = wholeBottle.get(); whole && whole->active_in_hierarchy()) {
    whole->set_active(false);
    set_active(piecesParent, true);
  }
}

// Expects a bottle that is not broken yet. Each call scatters the pieces again and adds one to the
// manager's count, so a new caller must test broken first.
void BottleBreakerScript::BreakBottle() {
  broken = true;
  set_active(wholeBottle, false);
  if (GameObject* pieces = piecesParent.get()) {
    pieces->set_active(true);
    std::vector<Rigidbody*> bodies;
    pieces->get_components_in_children<Rigidbody>(bodies);
    for (Rigidbody* body : bodies) {
      // The direction has length 1, so each piece gets an impulse of exactly scatterForce, 3 by
      // default, and lighter pieces fly off faster. The spin comes from inside the ball and so
      // varies in strength from 0 to 3.
      body->add_impulse(random_direction() * scatterForce);
      body->add_angular_impulse(inside_unit_sphere() * scatterForce);
      // The timer goes on the object holding the body. A child without a Rigidbody gets no timer
      // of its own.
      DestroyAfter::add(body->owner(), pieceLifetime);
    }
  }
  engine().device().vibrate();
  // In a scene with no manager the bottle still breaks; it is just not counted.
  if (BottleGameManager* game = BottleGameManager::Instance.get()) game->BottleBroken();
}

// ---- the bottle that shatters when knocked --------------------------------------------------

void BottleDamage::bind(ClassBuilder<BottleDamage>& b) {
  b.field("breakSound", &BottleDamage::breakSound)
      .field("brokenBottleTemplate", &BottleDamage::brokenBottleTemplate)
      .field("breakForce", &BottleDamage::breakForce)
      .field("isFireHit", &BottleDamage::isFireHit)
      .field("parents", &BottleDamage::parents)
      .field("Parentpieces", &BottleDamage::parentPieces)
      .field("isDestroyed", &BottleDamage::isDestroyed);
}
PRAIRIE_TYPE(BottleDamage)

void BottleDamage::awake() {
  rb = Handle<Rigidbody>(owner()->get_component<Rigidbody>());
}

void BottleDamage::start() {
  // The knock test in update measures from here. Left at its zero default, it would make a bottle
  // standing away from the origin count as knocked at once.
  originalPos = owner()->position();
}

void BottleDamage::update() {
  // A shift of 0.02 passes the limit and one of 0.005 does not. This neither sets isDestroyed nor
  // swaps the models back if the bottle returns to its place.
  if (!isDestroyed && glm::distance(owner()->position(), originalPos) > kKnockDistance) {
    set_active(parents, false);
    set_active(parentPieces, true);
  }
  if (engine().input().get_key_down("x"))
    if (Camera* cam = Camera::main())
      FireRaycastToCheckBottle(cam->game_object().position(), cam->game_object().forward());
}

void BottleDamage::FireRaycastToCheckBottle(glm::vec3 rayOrigin, glm::vec3 rayDirection) {
  auto* world = engine().system<PhysicsWorld>();
  const LayerTable& layers = engine().content().layers();
  // A negative index means the layer does not exist. It has to be ruled out before the shift
  // below, which is undefined for negative counts.
  int bottle_layer = layers.index_of("BottleLayer");
  if (!world || bottle_layer < 0) return;
  // The mask has a single bit set, so index 8 would give 256 and the ray would consider that layer
  // alone.
  auto hit = world->raycast(rayOrigin, rayDirection, kTestRayLength, 1u << bottle_layer);
  if (!hit) {
    debug_log("No bottle hit");
    return;
  }
  GameObject* target = hit->game_object();
  // Every bottle casts the same ray; only the one it meets acts.
  if (!target || !target->compare_tag("Bottle") || target != owner()) return;
  debug_log("Bottle hit by raycast!");
  BottleDamage* damage = target->get_component<BottleDamage>();
  if (!damage) return;
  damage->ApplyDamage(1, glm::normalize(rayDirection), false);
  bool fire = target->layer() == layers.index_of("FireLayer");
  if (fire) debug_log("Bottle hit by fire!");
  set_active(parents, !fire);
  set_active(parentPieces, fire);
}

// The amount and the last flag are ignored: the first call breaks the bottle, however small the
// damage. hitDirection should have length 1, since its length scales the push given to the broken
// copy.
void BottleDamage::ApplyDamage(float, glm::vec3 hitDirection, bool) {
  if (isDestroyed) return;
  // Also ends the knock test in update, which looks at this flag.
  isDestroyed = true;
  GameObject& self = *owner();
  if (breakSound) AudioSource::play_clip_at_point(breakSound, self.position());
  if (brokenBottleTemplate) {
    GameObject* copy =
        engine().instantiate(*brokenBottleTemplate, self.position(), self.rotation());
    if (Rigidbody* body = copy ? copy->get_component<Rigidbody>() : nullptr)
      body->add_impulse(hitDirection * breakForce);
  }
  // Switched off rather than destroyed, so the component remains and is_destroyed can still be
  // asked.
  self.set_active(false);
}

// ---- the bottle that explodes into a broken copy --------------------------------------------

void BrokenBottle::bind(ClassBuilder<BrokenBottle>& b) {
  b.field("pieces", &BrokenBottle::pieces)
      .field("velMultiplier", &BrokenBottle::velMultiplier)
      .field("timeBeforeDestroying", &BrokenBottle::timeBeforeDestroying)
      .at_least(0)
      .op("RandomVelocities", &BrokenBottle::RandomVelocities);
}
PRAIRIE_TYPE(BrokenBottle)

void BrokenBottle::start() {
  // The timer is set on the copy itself, so whoever spawns it has no removal to arrange.
  DestroyAfter::add(owner(), timeBeforeDestroying);
}

void BrokenBottle::RandomVelocities() {
  Random& r = engine().random();
  for (const Handle<GameObject>& h : pieces) {
    // Drawn for every entry, in order, so an unset piece does not shift the others' numbers.
    float r1 = r.value(), r2 = r.value(), r3 = r.value();
    GameObject* piece = h.get();
    // The velocity is assigned, not added, so whatever motion the piece had is replaced. Only a
    // Rigidbody on the listed object itself is found, not one on its children.
    if (Rigidbody* body = piece ? piece->get_component<Rigidbody>() : nullptr)
      body->set_velocity(glm::vec3(r1, r2, r3) * velMultiplier);
  }
}

void Bottle::bind(ClassBuilder<Bottle>& b) {
  b.field("brokenBottleTemplate", &Bottle::brokenBottleTemplate).op("Explode", &Bottle::Explode);
}
PRAIRIE_TYPE(Bottle)

void Bottle::update() {
  // Each Bottle reads the key for itself, so one press explodes all those being updated.
  if (engine().input().get_key_down("k")) Explode();
}

void Bottle::Explode() {
  if (brokenBottleTemplate) {
    // The copy takes the bottle's position but no rotation, even if the bottle has tilted;
    // BottleDamage passes its rotation on.
    GameObject* copy =
        engine().instantiate(*brokenBottleTemplate, owner()->position(), glm::quat(1, 0, 0, 0));
    if (BrokenBottle* broken = copy ? copy->get_component<BrokenBottle>() : nullptr)
      broken->RandomVelocities();
  }
  // Comes last because the spawn above reads the owner's position. It runs without a template too,
  // and the bottle then just disappears.
  engine().destroy(owner());
}

}  // namespace prairie
