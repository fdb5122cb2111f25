#include "platform/packages/riding.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "platform/base/log.h"
#include "platform/base/transcript.h"
#include "platform/media/audio_cues.h"
#include "platform/packages/locomotion.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"
#include "platform/world/rigidbody.h"

namespace prairie {

namespace {

// The damageable a collider belongs to: on its object or the nearest ancestor with one.
Damageable* damageable_of(Collider& c) {
  return c.owner() ? c.owner()->get_component_in_parent<Damageable>() : nullptr;
}

// Whether an object is the character itself or one of its parts.
bool part_of(const GameObject* o, const GameObject* character) {
  for (; o && character; o = o->parent())
    if (o == character) return true;
  return false;
}

// The mount a character sits on: the nearest object up the tree that carries a Mount.
const GameObject* ridden_by(const GameObject* character) {
  for (const GameObject* o = character ? character->parent() : nullptr; o; o = o->parent())
    if (o->get_component<Mount>()) return o;
  return nullptr;
}

// What a shot passes through: its shooter, itself, and what the shooter sits on (a rider's
// horse is an ancestor of the rider, and a gun fired from the saddle starts inside its box),
// all of the mount included: its mount zone surrounds the saddle too.
bool passes_through(const GameObject* o, const GameObject* shooter, const GameObject* shot) {
  return part_of(o, shooter) || part_of(o, shot) || (o && part_of(shooter, o)) ||
         part_of(o, ridden_by(shooter));
}

// The character an object belongs to: the nearest object up the tree that can take damage.
GameObject* character_of(GameObject& g) {
  Damageable* d = g.get_component_in_parent<Damageable>();
  return d ? d->owner() : &g;
}

}  // namespace

// ---- health ---------------------------------------------------------------------------------

void Damageable::bind(ClassBuilder<Damageable>& b) {
  b.op("ReceiveDamage", &Damageable::ReceiveDamage);
}
PRAIRIE_TYPE(Damageable)

void Damageable::receive_damage(float, GameObject*) {}

void CharacterHealth::bind(ClassBuilder<CharacterHealth>& b) {
  b.base<Damageable>()
      .field("health", &CharacterHealth::health)
      .field("maxHealth", &CharacterHealth::max_health)
      .field("invulnerable", &CharacterHealth::invulnerable)
      .field("OnDamaged", &CharacterHealth::OnDamaged)
      .field("OnDeath", &CharacterHealth::OnDeath)
      .op("Heal", &CharacterHealth::Heal)
      .op("Kill", &CharacterHealth::Kill)
      .op("Revive", &CharacterHealth::Revive);
}
PRAIRIE_TYPE(CharacterHealth)

void CharacterHealth::receive_damage(float amount, GameObject*) {
  // The dead stay dead: a second death would pay a kill twice.
  if (dead_ || invulnerable || amount <= 0) return;
  health -= amount;
  if (health < 0) health = 0;
  OnDamaged.invoke();
  if (health <= 0 && !dead_) {
    dead_ = true;
    OnDeath.invoke();
  }
}

void CharacterHealth::Heal(float amount) {
  if (dead_ || amount <= 0) return;
  health = std::min(max_health, health + amount);
}

void CharacterHealth::Revive() {
  dead_ = false;
  health = max_health;
}

// ---- trigger relay --------------------------------------------------------------------------

void TriggerRelay::bind(ClassBuilder<TriggerRelay>& b) {
  b.field("receiver", &TriggerRelay::receiver)
      .field("damage", &TriggerRelay::damage)
      .field("OnEnter", &TriggerRelay::OnEnter)
      .field("OnExit", &TriggerRelay::OnExit);
}
PRAIRIE_TYPE(TriggerRelay)

GameObject* TriggerRelay::target() const {
  if (GameObject* r = receiver.get()) return r;
  return game_object().parent();
}

void TriggerRelay::on_trigger_enter(Collider& other) {
  if (!is_active_and_enabled()) return;  // a relay switched off passes nothing on
  Handle<Collider> keep(&other);
  if (damage > 0)
    if (Damageable* d = damageable_of(other); d && d->owner() != character_of(game_object()))
      d->receive_damage(damage, character_of(game_object()));
  if (!keep.get()) return;
  OnEnter.invoke();
  if (GameObject* t = target(); t && keep.get()) {
    Handle<GameObject> ht(t);
    for (size_t i = 0; ht.get() && i < t->components().size(); ++i)
      if (Collider* c = keep.get(); c && t->components()[i]->is_active_and_enabled())
        t->components()[i]->on_trigger_enter(*c);
  }
}

void TriggerRelay::on_trigger_exit(Collider& other) {
  if (!is_active_and_enabled()) return;
  Handle<Collider> keep(&other);
  OnExit.invoke();
  if (GameObject* t = target(); t && keep.get()) {
    Handle<GameObject> ht(t);
    for (size_t i = 0; ht.get() && i < t->components().size(); ++i)
      if (Collider* c = keep.get(); c && t->components()[i]->is_active_and_enabled())
        t->components()[i]->on_trigger_exit(*c);
  }
}

// ---- mounts ---------------------------------------------------------------------------------

void Mount::bind(ClassBuilder<Mount>& b) {
  b.field("MountPoint", &Mount::mount_point)
      .field("DismountOffset", &Mount::dismount_offset)
      .field("CanBeMounted", &Mount::can_be_mounted);
}
PRAIRIE_TYPE(Mount)

Rider* Mount::rider() const {
  return rider_.get();
}

void MountTrigger::bind(ClassBuilder<MountTrigger>&) {}
PRAIRIE_TYPE(MountTrigger)

void MountTrigger::on_trigger_enter(Collider& other) {
  Rider* r = other.owner() ? other.owner()->get_component_in_parent<Rider>() : nullptr;
  Mount* m = game_object().get_component_in_parent<Mount>();
  if (r && m) r->set_in_range(m, true);
}

void MountTrigger::on_trigger_exit(Collider& other) {
  Rider* r = other.owner() ? other.owner()->get_component_in_parent<Rider>() : nullptr;
  Mount* m = game_object().get_component_in_parent<Mount>();
  if (r && m) r->set_in_range(m, false);
}

// ---- rider ----------------------------------------------------------------------------------

void Rider::bind(ClassBuilder<Rider>& b) {
  b.field("StoredMount", &Rider::stored_mount)
      .field("MountDuration", &Rider::mount_duration)
      .field("DismountDuration", &Rider::dismount_duration)
      .field("OnStartMounting", &Rider::OnStartMounting)
      .field("OnEndMounting", &Rider::OnEndMounting)
      .field("OnStartDismounting", &Rider::OnStartDismounting)
      .field("OnEndDismounting", &Rider::OnEndDismounting)
      .op("Mount", &Rider::MountOp)
      .op("Dismount", &Rider::Dismount)
      .op("StartDismount", &Rider::start_dismount)
      .op("EndDismount", &Rider::end_dismount)
      .op("FindStoredMount", &Rider::FindStoredMount)
      .op("CallStoredMount", &Rider::CallStoredMount);
}
PRAIRIE_TYPE(Rider)

Mount* Rider::candidate() const {
  if (Mount* m = in_range_.get(); m && m->is_active_and_enabled()) return m;
  if (Mount* m = found_.get(); m && m->is_active_and_enabled()) return m;
  return nullptr;
}

void Rider::set_in_range(Mount* m, bool in) {
  if (in)
    in_range_ = Handle<Mount>(m);
  else if (in_range_.get() == m)
    in_range_.reset();
}

bool Rider::find_stored_mount() {
  GameObject* g = stored_mount.get();
  Mount* m = g ? g->get_component_in_children<Mount>(true) : nullptr;
  found_ = Handle<Mount>(m);
  return m != nullptr;
}

void Rider::call_stored_mount() {
  if (!found_.get()) find_stored_mount();
  Mount* m = found_.get();
  if (!m || is_riding()) return;
  GameObject& me = game_object();
  // A mount that walks comes along the navigation mesh; without a way there it is brought.
  if (auto* motor = m->game_object().get_component<MountMotor>()) {
    if (motor->come_to(me.position())) {
      transcript_note("riding", fmt::format("{} calls {}", me.path(), m->game_object().path()));
      play_cue("whinny", m->game_object().position(), 1, 2);
      return;
    }
  }
  m->game_object().set_position(me.position() + me.right() * 1.5f);
  transcript_note("riding", fmt::format("{} brings {} (no way on the navigation mesh)", me.path(),
                                        m->game_object().path()));
  play_cue("whinny", m->game_object().position(), 1, 2);
}

void Rider::seat() {
  Mount* m = mount_.get();
  if (!m) return;
  GameObject* seat = m->mount_point.get() ? m->mount_point.get() : &m->game_object();
  game_object().set_parent(seat, false);
  game_object().set_local_position(glm::vec3(0));
  game_object().set_local_rotation(glm::quat(1, 0, 0, 0));
}

bool Rider::mount_on(Mount* m) {
  if (!m) m = candidate();
  if (!m || phase_ != Phase::kOnFoot || !m->can_be_mounted || m->is_mounted() ||
      !is_active_and_enabled())
    return false;
  mount_ = Handle<Mount>(m);
  m->rider_ = Handle<Rider>(this);
  phase_ = Phase::kMounting;
  transcript_note("riding",
                  fmt::format("{} mounts {}", game_object().path(), m->game_object().path()));
  OnStartMounting.invoke();
  play_cue("snort", m->game_object().position(), 0.8f, 2);
  seat();
  if (mount_duration <= 0)
    finish_mounting();
  else
    phase_end_ = engine().time() + mount_duration;
  return true;
}

void Rider::finish_mounting() {
  if (phase_ != Phase::kMounting) return;
  phase_ = Phase::kRiding;
  OnEndMounting.invoke();
}

void Rider::start_dismount() {
  if (phase_ != Phase::kRiding && phase_ != Phase::kMounting) return;
  phase_ = Phase::kDismounting;
  OnStartDismounting.invoke();
}

void Rider::end_dismount() {
  if (phase_ == Phase::kOnFoot) return;
  Mount* m = mount_.get();
  GameObject& me = game_object();
  me.set_parent(nullptr, true);
  if (m) {
    GameObject& horse = m->game_object();
    me.set_position(horse.transform_point(m->dismount_offset));
    glm::vec3 e = horse.euler_angles();
    me.set_euler_angles(glm::vec3(0, e.y, 0));
    m->rider_.reset();
  }
  mount_.reset();
  phase_ = Phase::kOnFoot;
  transcript_note("riding", fmt::format("{} is on foot", me.path()));
  OnEndDismounting.invoke();
}

void Rider::dismount() {
  if (phase_ == Phase::kOnFoot || phase_ == Phase::kDismounting) return;
  start_dismount();
  if (dismount_duration <= 0)
    end_dismount();
  else
    phase_end_ = engine().time() + dismount_duration;
}

void Rider::update() {
  if ((phase_ == Phase::kMounting || phase_ == Phase::kDismounting) &&
      engine().time() + 1e-9 >= phase_end_) {
    if (phase_ == Phase::kMounting)
      finish_mounting();
    else
      end_dismount();
  }
  // A horse that went away takes the rider's seat with it.
  if (phase_ != Phase::kOnFoot && !mount_.get()) {
    phase_ = Phase::kOnFoot;
    if (owner()->parent() == nullptr) return;
    game_object().set_parent(nullptr, true);
  }
}

void Rider::on_disable() {
  // Switched off mid-way: finish the phase so it is never stuck between.
  if (phase_ == Phase::kMounting)
    finish_mounting();
  else if (phase_ == Phase::kDismounting)
    end_dismount();
}

// ---- projectile -----------------------------------------------------------------------------

Handle<Projectile> Projectile::instance;

void Projectile::bind(ClassBuilder<Projectile>& b) {
  b.static_field("instance", &Projectile::instance)
      .field("ishitanimal", &Projectile::ishitanimal)
      .field("damage", &Projectile::damage)
      .field("speed", &Projectile::speed)
      .field("lifetime", &Projectile::lifetime)
      .field("destroyOnHit", &Projectile::destroy_on_hit)
      .field("shooter", &Projectile::shooter)
      .op("Expire", &Projectile::Expire);
}
PRAIRIE_TYPE(Projectile)

void Projectile::awake() {
  if (!instance.get()) instance = Handle<Projectile>(this);
}

void Projectile::start() {
  if (lifetime > 0) call_later(&Projectile::Expire, lifetime);
}

void Projectile::Expire() {
  engine().destroy(owner());
}

void Projectile::update() {
  if (hit_) return;
  GameObject& me = game_object();
  if (me.get_component<Rigidbody>()) {
    // Physics moves the shot in steps longer than a body is thin: a character or a bear it
    // passed through since the last frame is looked for along the way it went. Other things
    // (targets, scenery) keep to physics' own contacts, which their hooks react to.
    glm::vec3 now = me.position(), gone = now - last_position_;
    float length = glm::length(gone);
    if (swept_ && length > 1e-6f) sweep(last_position_, gone / length, length, true);
    swept_ = true;
    last_position_ = me.position();
    return;
  }
  float step = speed * engine().delta_time();
  if (step <= 0) return;
  glm::vec3 from = me.position(), dir = me.forward();
  if (!sweep(from, dir, step, false)) me.set_position(from + dir * step);
}

bool Projectile::sweep(glm::vec3 from, glm::vec3 dir, float length, bool bodies_only) {
  auto* world = engine().system<PhysicsWorld>();
  if (!world) return false;
  GameObject& me = game_object();
  // Each ray starts a little behind the shot: a step that ends just short of a body would
  // otherwise start the next one inside its collision margin and pass through it.
  glm::vec3 start = from - dir * kOverlap;
  float left = length + kOverlap;
  // What the shot passes through (its shooter, the shooter's horse, a zone) does not stop it.
  for (int pass = 0; pass < 4 && left > 0; ++pass) {
    auto hit = world->raycast(start, dir, left);
    if (!hit || !hit->collider) break;
    GameObject* o = hit->game_object();
    bool body = o->compare_tag("Bear") || o->get_component_in_parent<Damageable>();
    if (!passes_through(o, shooter.get(), &me) && stops_shots(*hit->collider)) {
      if (bodies_only && !body) return false;  // a wall in the way still shields what is behind
      me.set_position(hit->point);
      strike(*hit->collider);
      return true;
    }
    start = hit->point + dir * kOverlap;
    left -= hit->distance + kOverlap;
  }
  return false;
}

void Projectile::on_collision_enter(const Collision& c) {
  if (c.collider) strike(*c.collider);
}

void Projectile::on_trigger_enter(Collider& other) {
  if (stops_shots(other)) strike(other);
}

bool Projectile::stops_shots(const Collider& c) {
  // A trigger stops a shot only when it is part of a body (a bear's hit volume, a character's);
  // zone and mount volumes let it fly on.
  if (!c.is_trigger) return true;
  GameObject* o = c.owner();
  return o && (o->compare_tag("Bear") || o->get_component_in_parent<Damageable>());
}

void Projectile::strike(Collider& other) {
  if (hit_ || !is_active_and_enabled()) return;
  GameObject* o = other.owner();
  if (!o || passes_through(o, shooter.get(), owner())) return;
  hit_ = true;
  if (o->compare_tag("Bear")) {
    ishitanimal = true;
    debug_log("bear hit");
    // The bear reads the live projectile's flag: a shot that strikes it takes that place,
    // so a hit counts while an earlier miss is still flying.
    instance = Handle<Projectile>(this);
  }
  if (Damageable* d = damageable_of(other)) d->receive_damage(damage, shooter.get());
  // Gone at the end of the frame, so the struck side still sees this frame's flag.
  if (destroy_on_hit && owner()) engine().destroy(owner());
}

// ---- weapons --------------------------------------------------------------------------------

void WeaponManager::bind(ClassBuilder<WeaponManager>& b) {
  b.field("IsAiming", &WeaponManager::is_aiming)
      .field("IsHolstered", &WeaponManager::is_holstered)
      .field("projectile", &WeaponManager::projectile)
      .field("firePoint", &WeaponManager::fire_point)
      .field("flash", &WeaponManager::flash)
      .field("damage", &WeaponManager::damage)
      .field("aimAssist", &WeaponManager::aim_assist)
      .field("aimRange", &WeaponManager::aim_range)
      .field("OnAim", &WeaponManager::OnAim)
      .field("OnAimOff", &WeaponManager::OnAimOff)
      .field("OnHolster", &WeaponManager::OnHolster)
      .field("OnDraw", &WeaponManager::OnDraw)
      .field("OnFire", &WeaponManager::OnFire)
      .op("Aim", &WeaponManager::Aim)
      .op("AimOff", &WeaponManager::AimOff)
      .op("Holster", &WeaponManager::Holster)
      .op("Draw", &WeaponManager::Draw)
      .op("Fire", &WeaponManager::Fire);
}
PRAIRIE_TYPE(WeaponManager)

void WeaponManager::Draw() {
  if (!is_holstered) return;
  is_holstered = false;
  OnDraw.invoke();
}

void WeaponManager::Aim() {
  Draw();
  if (is_aiming) return;
  is_aiming = true;
  OnAim.invoke();
}

void WeaponManager::AimOff() {
  if (!is_aiming) return;
  is_aiming = false;
  OnAimOff.invoke();
}

void WeaponManager::Holster() {
  AimOff();
  if (is_holstered) return;
  is_holstered = true;
  OnHolster.invoke();
}

Projectile* WeaponManager::fire() {
  if (!projectile || !is_active_and_enabled()) return nullptr;
  Draw();
  GameObject* from = fire_point.get() ? fire_point.get() : &game_object();
  glm::vec3 dir = aim_direction(*from);
  glm::quat rot = from->rotation();
  if (dir != from->forward() && glm::length(glm::cross(dir, glm::vec3(0, 1, 0))) > 1e-3f)
    rot = glm::quatLookAtLH(dir, glm::vec3(0, 1, 0));
  else
    dir = from->forward();
  GameObject* shot = engine().instantiate(*projectile, from->position(), rot);
  Projectile* p = shot ? shot->get_component<Projectile>() : nullptr;
  if (!p) {
    error_log(fmt::format("{}: the weapon's projectile template has no Projectile",
                          game_object().path()));
    return nullptr;
  }
  p->shooter = Handle<GameObject>(character_of(game_object()));
  p->damage = damage;
  if (auto* rb = shot->get_component<Rigidbody>()) rb->set_velocity(dir * p->speed);
  if (flash) engine().instantiate(*flash, from->position(), rot);
  play_cue("pistol_shot", from->position(), 1, 2);
  OnFire.invoke();
  return p;
}

glm::vec3 WeaponManager::aim_direction(const GameObject& from) const {
  glm::vec3 ahead = from.forward();
  if (aim_assist <= 0) return ahead;
  // Whatever can be hurt: the cast's characters and the creatures (the bear).
  const TypeInfo* health = TypeRegistry::get().find(typeid(Damageable));
  if (!health) return ahead;
  GameObject* me = character_of(const_cast<GameObject&>(game_object()));
  const float min_cos = std::cos(glm::radians(aim_assist));
  glm::vec3 best = ahead;
  float best_cos = min_cos;
  for (Component* c : engine().find_all_of(*health)) {
    auto* h = static_cast<Damageable*>(c);
    GameObject* o = h->owner();
    if (!o || !h->is_alive() || !h->is_active_and_enabled() || part_of(o, me) || part_of(me, o))
      continue;
    // At the middle of a standing figure, as the body colliders of the cast are.
    glm::vec3 to = o->position() + glm::vec3(0, kAimHeight, 0) - from.position();
    float d = glm::length(to);
    if (d < 1e-3f || d > aim_range) continue;
    float cosine = glm::dot(to / d, ahead);
    if (cosine >= best_cos) {
      best_cos = cosine;
      best = to / d;
    }
  }
  return best;
}

}  // namespace prairie
