// Script command for shooting: `shoot REF` turns the gun's fire point at the object's centre,
// checks that the shot would meet that object first, and fires: the shooting range's gun with
// the Space key, or, in a scene without one, the player's weapon with the fire action.
#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "game/combat/shoot_controller.h"
#include "platform/automation/automation.h"
#include "platform/packages/game_actions.h"
#include "platform/packages/riding.h"
#include "platform/world/physics.h"

namespace prairie {
namespace {

bool is_within(const GameObject* g, const GameObject* root) {
  for (; g; g = g->parent())
    if (g == root) return true;
  return false;
}

// The centre of the object's first collider in the world (its own, else one below it).
const Collider* collider_of(const GameObject& g) {
  std::vector<Collider*> all;
  g.get_components_in_children<Collider>(all);
  for (Collider* c : all)
    if (c->in_world()) return c;
  return nullptr;
}

glm::vec3 centre_of(ScriptRunner& r, const std::string& ref, GameObject& g) {
  const Collider* col = collider_of(g);
  if (!col) r.fail(ref + " has no collider in the world");
  return col->owner()->transform_point(col->center);
}

// Turns the fire point at the centre; fails when it is the fire point itself.
void aim_at(ScriptRunner& r, const std::string& ref, GameObject& fp, glm::vec3 centre) {
  glm::vec3 dir = centre - fp.position();
  if (glm::length(dir) < 1e-4f) r.fail(ref + " is at the fire point itself");
  dir = glm::normalize(dir);
  glm::vec3 up = std::abs(dir.y) > 0.9999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  r.engine().run_as_input([&] { fp.set_rotation(glm::quatLookAtLH(dir, up)); });
}

// The player's weapon: its shot flies along the fire point and stops at the first collider it
// meets (trigger volumes included) that is neither the shooter's own nor the mount it rides.
void shoot_with_weapon(ScriptRunner& r, const std::string& ref, GameObject& g) {
  auto weapons = r.engine().find_all<WeaponManager>();
  if (weapons.size() != 1)
    r.fail(
        fmt::format("the scene has no range gun (ShootController) and {} live weapons "
                    "(WeaponManager), not one",
                    weapons.size()));
  WeaponManager& w = *weapons.front();
  GameObject* fp = w.fire_point.get() ? w.fire_point.get() : &w.game_object();
  glm::vec3 centre = centre_of(r, ref, g);
  aim_at(r, ref, *fp, centre);
  auto* world = r.engine().system<PhysicsWorld>();
  if (!world) r.fail("the scene has no physics world");
  // The shooter: the rider that carries the weapon, else the weapon's own object.
  GameObject* shooter = &w.game_object();
  for (GameObject* o = shooter; o; o = o->parent())
    if (o->get_component<Rider>()) {
      shooter = o;
      break;
    }
  GameObject* mount = shooter->parent();
  while (mount && !mount->get_component<Mount>()) mount = mount->parent();
  glm::vec3 from = fp->position();
  std::optional<RaycastHit> hit;
  // Past the shooter's own colliders and its mount's, as the shot itself passes them.
  for (int k = 0; k < 8; ++k) {
    hit = world->raycast(from, fp->forward());
    if (!hit || !(is_within(hit->game_object(), shooter) ||
                  (mount && is_within(hit->game_object(), mount))))
      break;
    from = hit->point + fp->forward() * 0.01f;
  }
  if (!hit || !is_within(hit->game_object(), &g))
    r.fail(fmt::format("the shot at {} meets {} first", ref,
                       hit ? hit->game_object()->path() : std::string("nothing")));
  r.engine().input().queue_key_tap(find_game_action("fire")->default_key);
  r.note("shoot", fmt::format("{} with {}", g.path(), w.game_object().path()));
  r.frames(1);
}

void shoot(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2) r.bad_usage();
  GameObject* g = r.resolve_ref(a[1].text);
  if (!g->active_in_hierarchy()) r.fail(a[1].text + " is not active");
  auto guns = r.engine().find_all<ShootController>();
  if (guns.empty()) return shoot_with_weapon(r, a[1].text, *g);
  if (guns.size() != 1)
    r.fail(fmt::format("the scene has {} live guns (ShootController), not one", guns.size()));
  ShootController& gun = *guns.front();
  GameObject* fp = gun.firePoint.get();
  if (!fp) r.fail("the gun has no fire point");
  glm::vec3 centre = centre_of(r, a[1].text, *g);
  auto screen = main_camera_screen_point(centre);
  if (!screen || screen->x < 0 || screen->y < 0 || screen->x > 1280 || screen->y > 720)
    r.fail(a[1].text + " is not on the screen of the main camera");
  aim_at(r, a[1].text, *fp, centre);
  auto hit = gun.cast();
  if (!hit || !is_within(hit->game_object(), g))
    r.fail(fmt::format("the shot at {} meets {} first", a[1].text,
                       hit ? hit->game_object()->path() : std::string("nothing")));
  r.engine().input().queue_key_tap("space");
  r.note("shoot", fmt::format("{} at ({:.0f}, {:.0f})", g->path(), screen->x, screen->y));
  r.frames(1);
}

const bool kRegistered = [] {
  ScriptRunner::add_command(
      "shoot", shoot,
      {{"shoot REF",
        "aim the range gun at the object's centre on the screen and fire, or, without "
        "one, the player's weapon with the fire action (one frame); fails when the shot "
        "would meet something else first"}});
  return true;
}();

}  // namespace
}  // namespace prairie
