// Script command for the shooting range: `shoot REF` turns the gun's fire point at the object's
// centre, checks that the shot would meet that object first, and fires with the Space key.
#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "combat/shoot_controller.h"
#include "platform/automation/automation.h"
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

void shoot(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 2) r.bad_usage();
  GameObject* g = r.resolve_ref(a[1].text);
  if (!g->active_in_hierarchy()) r.fail(a[1].text + " is not active");
  auto guns = r.engine().find_all<ShootController>();
  if (guns.size() != 1)
    r.fail(fmt::format("the scene has {} live guns (ShootController), not one", guns.size()));
  ShootController& gun = *guns.front();
  GameObject* fp = gun.firePoint.get();
  if (!fp) r.fail("the gun has no fire point");
  const Collider* col = collider_of(*g);
  if (!col) r.fail(a[1].text + " has no collider in the world");
  glm::vec3 centre = col->owner()->transform_point(col->center);
  auto screen = main_camera_screen_point(centre);
  if (!screen || screen->x < 0 || screen->y < 0 || screen->x > 1280 || screen->y > 720)
    r.fail(a[1].text + " is not on the screen of the main camera");
  glm::vec3 dir = centre - fp->position();
  if (glm::length(dir) < 1e-4f) r.fail(a[1].text + " is at the fire point itself");
  dir = glm::normalize(dir);
  glm::vec3 up = std::abs(dir.y) > 0.9999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  r.engine().run_as_input([&] { fp->set_rotation(glm::quatLookAtLH(dir, up)); });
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
        "aim the gun at the object's centre on the screen and fire (one frame); "
        "fails when the shot would meet something else first"}});
  return true;
}();

}  // namespace
}  // namespace prairie
