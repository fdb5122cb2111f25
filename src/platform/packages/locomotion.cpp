/*
 * Moves a body on foot and a ridden horse over the ground, and passes the player's keys to
 * whichever of them carries the player. Each frame PlayerControl turns the actions into a
 * MotorControls and hands it to the FootMotor or, while riding, to the mount's MountMotor. The
 * motor takes and clears those controls, works out heading and speed, and moves through
 * sweep_body, with BodyState carrying vertical speed and ground contact from one sweep to the
 * next. A called horse is moved by its NavAgent instead, and its motor sweeps again once the trip
 * ends.
 */
#include "platform/packages/locomotion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/log.h"
#include "platform/base/transcript.h"
#include "platform/media/animation.h"
#include "platform/media/audio_cues.h"
#include "platform/media/model.h"
#include "platform/packages/game_actions.h"
#include "platform/packages/riding.h"
#include "platform/world/navigation.h"
#include "platform/world/physics.h"
#include "platform/world/terrain.h"

namespace prairie {

// ---- horse stats ----------------------------------------------------------------------------

void HorseStats::bind(ClassBuilder<HorseStats>& b) {
  b.field("name", &HorseStats::name)
      .field("topSpeed", &HorseStats::top_speed)
      .field("acceleration", &HorseStats::acceleration)
      .field("canterSpeed", &HorseStats::canter_speed)
      .field("trotSpeed", &HorseStats::trot_speed)
      .field("walkSpeed", &HorseStats::walk_speed)
      .field("brake", &HorseStats::brake)
      .field("jumpSpeed", &HorseStats::jump_speed)
      .field("model", &HorseStats::model);
}

void HorseCatalog::bind(ClassBuilder<HorseCatalog>& b) {
  b.field("horses", &HorseCatalog::horses);
}
PRAIRIE_TYPE(HorseCatalog)

void HorseCatalog::after_load(LoadContext& ctx) {
  for (size_t i = 0; i < horses.size(); ++i) {
    const HorseStats& h = horses[i];
    // The order is strict: two equal speeds fail as well, since each gait needs a speed of its
    // own.
    bool rising = h.walk_speed > 0 && h.walk_speed < h.trot_speed &&
                  h.trot_speed < h.canter_speed && h.canter_speed < h.top_speed;
    if (!rising)
      ctx.fail(fmt::format("horses[{}]", i),
               fmt::format("{}: walk, trot, canter and top speed must rise from above 0", h.name));
    // Both are rates of speed change in approach(); at 0 the horse could not gain speed or brake.
    if (h.acceleration <= 0 || h.brake <= 0)
      ctx.fail(fmt::format("horses[{}]", i),
               fmt::format("{}: acceleration and brake must be above 0", h.name));
  }
}

// Null for an index out of range. The pointer goes into the horses vector, so it holds only while
// that vector is unchanged; apply_catalog copies the stats out.
const HorseStats* HorseCatalog::at(int index) const {
  return index >= 0 && index < static_cast<int>(horses.size()) ? &horses[index] : nullptr;
}

// ---- the body sweep -------------------------------------------------------------------------

void BodyShape::bind(ClassBuilder<BodyShape>& b) {
  b.field("radius", &BodyShape::radius)
      .field("halfLength", &BodyShape::half_length)
      .field("height", &BodyShape::height)
      .field("stepHeight", &BodyShape::step_height)
      .field("maxSlope", &BodyShape::max_slope_deg);
}

namespace {

// True for root itself and anything below it in the hierarchy. A null root matches nothing, so
// callers can pass null for "ignore no one".
bool within(const GameObject* o, const GameObject* root) {
  for (; o && root; o = o->parent())
    if (o == root) return true;
  return false;
}

// The nearest solid hit along a ray that is not part of either ignored object.
std::optional<RaycastHit> solid_cast(PhysicsWorld& w, glm::vec3 from, glm::vec3 dir, float len,
                                     const GameObject* a, const GameObject* b) {
  // Distance covered by earlier casts, so that the result is measured from the first start. An
  // ignored hit at 0.5 restarts the ray at 0.51, and a wall 0.3 further on is reported at 0.81.
  // dir must be of unit length for this to add up.
  float travelled = 0;
  // Four casts at most: after four ignored hits in a row the answer is no hit.
  for (int i = 0; i < 4 && len > 0; ++i) {
    auto h = w.raycast(from, dir, len, kDefaultRaycastLayers, QueryTriggers::kIgnore);
    if (!h) return std::nullopt;
    GameObject* o = h->game_object();
    if (!within(o, a) && !within(o, b)) {
      h->distance += travelled;
      return h;
    }
    // The extra centimetre puts the next start past the surface just hit, so the same point is not
    // found again.
    float step = h->distance + 0.01f;
    from += dir * step;
    len -= step;
    travelled += step;
  }
  return std::nullopt;
}

// Heading in radians about the vertical: 0 when forward is +Z, a quarter turn when it is +X.
float yaw_of(const GameObject& g) {
  glm::vec3 f = g.forward();
  return std::atan2(f.x, f.z);
}

// Replaces the whole rotation, so any pitch or roll the object had is lost.
void set_yaw(GameObject& g, float yaw) {
  g.set_rotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
}

// Moves v towards target without overshooting: from 2 to 5 at an up rate of 4 over 0.1 s gives
// 2.4. Up and down go by sign, not by size: going from 0 to -1 uses the down rate, and coming back
// to 0 uses the up rate.
float approach(float v, float target, float up, float down, float dt) {
  if (v < target) return std::min(target, v + up * dt);
  return std::max(target, v - down * dt);
}

// Controllers name the locomotion's parameters either way; each is set where it exists.
void set_locomotion_params(Animator* a, float speed, bool grounded, bool mounted, float turning) {
  if (!a) return;
  for (const char* n : {"speed", "Speed"})
    if (a->has_parameter(n)) a->set_float(n, speed);
  for (const char* n : {"grounded", "Grounded"})
    if (a->has_parameter(n)) a->set_bool(n, grounded);
  for (const char* n : {"mounted", "Mounted"})
    if (a->has_parameter(n)) a->set_bool(n, mounted);
  for (const char* n : {"turning", "Turning"})
    if (a->has_parameter(n)) a->set_float(n, turning);
}

}  // namespace

// Moves the body in two stages: rays ahead shorten or bend the level move, then a ray down at the
// new place sets the height. `horizontal` is this frame's displacement, already multiplied by dt,
// and its y is ignored. With `slide` false, a body that runs head on into a wall stops instead of
// sliding along it.
SweepResult sweep_body(PhysicsWorld* world, GameObject& body, const BodyShape& shape, BodyState& st,
                       glm::vec3 horizontal, float dt, bool slide, const GameObject* also_ignore) {
  SweepResult r;
  glm::vec3 pos = body.position();
  glm::vec3 h(horizontal.x, 0, horizontal.z);
  // With no physics world there is nothing to hit: the full move is made at the same height and
  // the body counts as grounded.
  if (!world) {
    body.set_position(pos + h);
    r.moved = h;
    st.grounded = true;
    return r;
  }
  // Slopes are compared by the normal's y, which shrinks as the surface steepens. For a 45 degree
  // limit this is about 0.71: a normal.y of 0.9 can be walked on, one of 0.5 is a wall.
  const float cos_slope = std::cos(glm::radians(shape.max_slope_deg));
  const glm::vec3 up(0, 1, 0);
  glm::vec3 move = h;
  float dist = glm::length(h);
  // A shorter move has no usable direction to divide out; only the height is settled then.
  if (dist > 1e-5f) {
    glm::vec3 dir = h / dist;
    glm::vec3 side(dir.z, 0, -dir.x);
    float best = dist;
    // The low rays run just above step height, so anything the body can step onto passes under
    // them. The high ones catch obstacles that start above the legs.
    const float heights[] = {shape.step_height + 0.05f, shape.height * 0.75f};
    const float offsets[] = {0, shape.radius * 0.9f, -shape.radius * 0.9f};
    for (float hy : heights)
      for (float off : offsets) {
        glm::vec3 from = pos + up * hy + side * off;
        auto hit = solid_cast(*world, from, dir, shape.half_length + dist, &body, also_ignore);
        // A walkable slope is not a wall: the ray down follows it.
        if (!hit || hit->normal.y >= cos_slope) continue;
        // Rays start at the body's centre, so its half length comes off, and 2 cm more as a gap.
        // With a half length of 1 and a hit at 1.1, the body may move 0.08.
        float allowed = std::max(0.0f, hit->distance - shape.half_length - 0.02f);
        // The ray that allows the least movement decides, and its normal is the one kept; on a tie
        // the earlier ray's stays.
        if (allowed < best || !r.blocked) {
          best = std::min(best, allowed);
          r.blocked = true;
          r.block_normal = hit->normal;
        }
      }
    move = dir * best;
    glm::vec3 nh(r.block_normal.x, 0, r.block_normal.z);
    // Above 0.7 the body meets the wall within about 45 degrees of straight on. The normal is
    // flattened first, so a leaning wall is judged by its compass direction alone.
    r.head_on = r.blocked && glm::length(nh) > 1e-4f && -glm::dot(dir, glm::normalize(nh)) > 0.7f;
    if (r.blocked && (slide || !r.head_on)) {
      glm::vec3 n(r.block_normal.x, 0, r.block_normal.z);
      if (glm::length(n) > 1e-4f) {
        n = glm::normalize(n);
        // The part of the move the wall cut off, less its component into the wall. With (0.2, 0,
        // 0.2) left over and a normal of (-1, 0, 0), the slide is (0, 0, 0.2).
        glm::vec3 rest = h - move;
        rest -= n * glm::dot(rest, n);
        float rl = glm::length(rest);
        if (rl > 1e-5f) {
          glm::vec3 rd = rest / rl;
          // The slide gets one ray of its own from the stopping place. In a corner it hits the
          // second wall and the slide is dropped, so the body does not slip through.
          auto hit = solid_cast(*world, pos + move + up * (shape.step_height + 0.05f), rd,
                                shape.radius + rl, &body, also_ignore);
          if (!hit || hit->normal.y >= cos_slope) move += rest;
        }
      }
    }
  }

  glm::vec3 np = pos + move;
  float g = -world->gravity().y;
  st.vertical_speed -= g * dt;
  // Gravity was just added above; cleared here, it does not pile up while standing and burst out
  // at the next edge.
  if (st.grounded && st.vertical_speed < 0) st.vertical_speed = 0;
  float dy = st.vertical_speed * dt;
  float top = np.y + shape.step_height + std::max(dy, 0.0f);
  // On the ground the ray reaches a step height below the feet, which keeps the body down on
  // stairs and descents. In the air it reaches just this frame's fall. With a step of 0.4, a
  // grounded body finds ground from 0.4 above to 0.41 below.
  float below = st.grounded ? shape.step_height : std::max(-dy, 0.0f);
  float len = (top - np.y) + below + 0.01f;
  auto ground = solid_cast(*world, glm::vec3(np.x, top, np.z), -up, len, &body, also_ignore);
  if (st.grounded && st.vertical_speed <= 0) {
    if (ground) {
      // Compared with the height before the move; a steep surface that leads down or stays level
      // is still followed.
      bool rising = ground->point.y > pos.y + 0.01f;
      if (rising && ground->normal.y < cos_slope) {
        // Too steep to go up: stay where it was.
        np = pos;
        // Reported as a head-on block, though no ray ahead hit, so that MountMotor drops its speed
        // to 0.
        r.blocked = r.head_on = true;
        r.block_normal = ground->normal;
      } else {
        np.y = ground->point.y;
        st.ground_normal = ground->normal;
      }
    } else {
      // The vertical speed is 0 here, so the fall itself begins with the next sweep.
      st.grounded = false;  // walked off an edge
      np.y += dy;
    }
  } else {
    float ny = np.y + dy;
    // Lands when this frame's fall would reach or pass the ground: feet at 1.0 falling 0.2 land on
    // ground at 0.9. As the ray starts above the feet, a ledge up to a step height higher also
    // catches a falling body. A rising body is not caught.
    if (ground && st.vertical_speed <= 0 && ground->point.y >= ny) {
      np.y = ground->point.y;
      st.grounded = true;
      st.vertical_speed = 0;
      st.ground_normal = ground->normal;
    } else {
      np.y = ny;
      st.grounded = false;
    }
  }
  // Put under the ground (a teleport, a terrain rebuilt under it): rays started inside the
  // height field never find it, so the body is lifted back onto it. Only looked for when the
  // ray down found nothing, as finding the terrain walks the scene.
  if (const Terrain* t = ground ? nullptr : Terrain::under(np.x, np.z)) {
    float gh = t->height(np.x, np.z);
    // Within 5 cm the body is left alone, as the drawn height and the body's may differ slightly.
    if (np.y < gh - 0.05f) {
      np.y = gh;
      st.grounded = true;
      st.vertical_speed = 0;
      st.ground_normal = t->normal(np.x, np.z);
    }
  }
  body.set_position(np);
  r.moved = np - pos;
  return r;
}

// ---- on foot --------------------------------------------------------------------------------

void FootMotor::bind(ClassBuilder<FootMotor>& b) {
  b.field("walkSpeed", &FootMotor::walk_speed)
      .field("runSpeed", &FootMotor::run_speed)
      .field("sprintSpeed", &FootMotor::sprint_speed)
      .field("acceleration", &FootMotor::acceleration)
      .field("turnRate", &FootMotor::turn_rate)
      .field("jumpSpeed", &FootMotor::jump_speed)
      .field("shape", &FootMotor::shape);
}
PRAIRIE_TYPE(FootMotor)

void FootMotor::on_disable() {
  speed_ = ground_speed_ = turning_ = 0;
  controls_ = {};
}

// The controls are taken and cleared before anything can return, so a frame without new ones
// brings the body to a stand, and a jump pressed while time is stopped is not saved up.
void FootMotor::update() {
  MotorControls c = controls_;
  controls_ = {};
  float dt = engine().delta_time();
  if (dt <= 0) return;
  GameObject& me = game_object();
  // Riding: the mount carries the body.
  if (Rider* r = me.get_component<Rider>(); r && r->is_riding()) {
    speed_ = ground_speed_ = turning_ = 0;
    // Fall speed and ground contact start afresh after the ride, not from where the player
    // mounted.
    body_ = {};
    return;
  }
  turning_ = std::clamp(c.turn, -1.0f, 1.0f);
  if (turning_ != 0) set_yaw(me, yaw_of(me) + glm::radians(turn_rate) * turning_ * dt);
  float f = std::clamp(c.forward, -1.0f, 1.0f);
  // Walk wins over sprint when both are held, and backing up is at walking speed whatever is held.
  float target = 0;
  if (f > 0)
    target = f * (c.walk ? walk_speed : c.sprint ? sprint_speed : run_speed);
  else if (f < 0)
    target = f * walk_speed;
  // In the air the speed stays as it was at take-off. On the ground, slowing is half as fast again
  // as speeding up.
  if (body_.grounded) speed_ = approach(speed_, target, acceleration, acceleration * 1.5f, dt);
  if (c.jump && body_.grounded) {
    body_.vertical_speed = jump_speed;
    body_.grounded = false;
  }
  SweepResult res = sweep_body(engine().system<PhysicsWorld>(), me, shape, body_,
                               me.forward() * speed_ * dt, dt, true);
  // Measured from what the sweep really moved, so against a wall the animation shows standing, not
  // running.
  ground_speed_ = glm::length(glm::vec2(res.moved.x, res.moved.z)) / dt;
  // Pressing into a wall builds no speed to carry into a jump.
  if (res.blocked) speed_ = std::clamp(speed_, -ground_speed_, ground_speed_);
  set_locomotion_params(me.get_component<Animator>(), ground_speed_, body_.grounded, false,
                        turning_);
}

// ---- mounts ---------------------------------------------------------------------------------

void MountMotor::bind(ClassBuilder<MountMotor>& b) {
  b.field("stats", &MountMotor::stats)
      .field("catalog", &MountMotor::catalog)
      .field("horseIndex", &MountMotor::horse_index)
      .field("horseKey", &MountMotor::horse_key)
      .field("turnRateStand", &MountMotor::turn_rate_stand)
      .field("turnRateTop", &MountMotor::turn_rate_top)
      .field("turnScale", &MountMotor::turn_scale)
      .field("canJump", &MountMotor::can_jump)
      .field("callStopDistance", &MountMotor::call_stop_distance)
      .field("shape", &MountMotor::shape)
      .op("ApplyCatalog", &MountMotor::apply_catalog)
      .op("CallTo", &MountMotor::CallTo);
}
PRAIRIE_TYPE(MountMotor)

void MountMotor::awake() {
  apply_catalog();
}

// A horse_index of 0 or more wins; below 0 the store's value under horse_key is used, and the
// catalogue's first horse if the store has none. A negative result leaves the motor's own stats.
// Run it again after the stored choice changes, as the stats are a copy.
void MountMotor::apply_catalog() {
  if (!catalog) return;
  int index = horse_index;
  if (index < 0 && !horse_key.empty()) index = engine().store().get_int(horse_key, 0);
  if (index < 0) return;
  if (const HorseStats* h = catalog->at(index)) {
    stats = *h;
    if (auto* look = game_object().get_component<ModelRenderer>(); look && h->model)
      look->model = h->model;
  } else
    // A store naming a horse the catalogue lacks must not stop the ride.
    warn_log(fmt::format("{}: {} has no horse {} (it has {}); it keeps its own stats",
                         game_object().path(), catalog->path(), index, catalog->horses.size()));
}

GaitSpeeds MountMotor::gait_speeds() const {
  // The order must match GaitSpeeds' members: walk, trot, canter, gallop.
  return {stats.walk_speed, stats.trot_speed, stats.canter_speed, stats.top_speed};
}

void MountMotor::on_disable() {
  speed_ = ground_speed_ = turning_ = 0;
  controls_ = {};
  machine_.reset();
  stop_coming();
}

// Hands the body to the NavAgent for a trip to near `where`. False, with no trip begun, when there
// is no agent or navigation mesh, or no path is accepted.
bool MountMotor::come_to(glm::vec3 where) {
  auto* agent = game_object().get_component<NavAgent>();
  auto* nav = engine().system<NavigationSystem>();
  if (!agent || !nav || !nav->mesh()) return false;
  // Stop beside the rider, not on top of them.
  glm::vec3 from = game_object().position();
  glm::vec3 to = where;
  glm::vec3 d = from - where;
  d.y = 0;
  // Aims for a point on the horse's own side of the caller: called to the origin from (10, 0, 0)
  // with a stop distance of 3, it heads for (2.4, 0, 0).
  if (glm::length(d) > 1e-3f) to = where + glm::normalize(d) * (call_stop_distance * 0.8f);
  agent->set_enabled(true);
  agent->speed = stats.canter_speed;
  agent->stopping_distance = 0.2f;
  if (!agent->warp(from) || !agent->set_destination(to)) {
    // Outside a trip the agent stays off, so that it and the sweep do not both move the body.
    agent->set_enabled(false);
    return false;
  }
  coming_ = true;
  speed_ = 0;
  machine_.reset();
  return true;
}

// The object's position is read once; if it moves on, the horse still goes to the old place.
void MountMotor::CallTo(const std::string& path) {
  if (GameObject* g = engine().find(path))
    come_to(g->position());
  else
    error_log(fmt::format("{}: CallTo finds no object {}", game_object().path(), path));
}

void MountMotor::stop_coming() {
  if (!coming_) return;
  coming_ = false;
  // The owner may already be gone when this runs from on_disable; the flag is cleared regardless.
  if (Component* c = owner() ? game_object().get_component<NavAgent>() : nullptr) {
    auto* agent = static_cast<NavAgent*>(c);
    agent->reset_path();
    agent->set_enabled(false);
  }
  body_.grounded = false;  // settle onto the ground from where the path left it
}

void MountMotor::update() {
  MotorControls c = controls_;
  controls_ = {};
  float dt = engine().delta_time();
  if (dt <= 0) return;
  GameObject& me = game_object();
  auto* m = me.get_component<Mount>();
  if (coming_) {
    auto* agent = me.get_component<NavAgent>();
    // A lost agent or path ends the trip as well, so the horse cannot stay stuck in it. The
    // tolerance makes a stopping distance of 0.2 count as reached at 0.25.
    bool arrived = !agent || !agent->enabled() || !agent->has_path() ||
                   agent->remaining_distance <= agent->stopping_distance + 0.05f;
    if (m && m->is_mounted()) arrived = true;
    if (!arrived) {
      ground_speed_ = speed_ = glm::length(agent->velocity());
      hoofbeats(dt, true);
      set_locomotion_params(me.get_component<Animator>(), ground_speed_, true, false, 0);
      return;
    }
    stop_coming();
    transcript_note("riding", fmt::format("{} arrives", me.path()));
    speed_ = 0;
  }
  if (!m || !m->is_mounted()) c = {};  // nobody holds the reins
  GaitSpeeds gs = gait_speeds();
  // Forward and back held together cancel on the axis; the reins still feel both.
  bool fwd = c.forward + (c.back ? 1.0f : 0.0f) > 0.1f;
  // With both keys held forward is 0 and back is set, so 0 + 1 passes the 0.1 test and both reins
  // are felt. With back alone, -1 + 1 gives 0 and only back is.
  GaitTarget t = machine_.step({fwd, c.back || c.forward < -0.1f, c.sprint}, dt, gs, speed_);
  if (body_.grounded) {
    // Without the brake the horse coasts down at four fifths of its acceleration.
    float down = t.brake ? stats.brake : stats.acceleration * 0.8f;
    speed_ = approach(speed_, t.speed, stats.acceleration, down, dt);
  }
  // Share of top speed, which blends the turn rate: with 120 at a stand and 40 at the top, half
  // speed turns at 80 degrees a second. The floor of 0.1 avoids dividing by zero.
  float k = std::clamp(std::fabs(speed_) / std::max(stats.top_speed, 0.1f), 0.0f, 1.0f);
  float rate = (turn_rate_stand + (turn_rate_top - turn_rate_stand) * k) * turn_scale;
  turning_ = std::clamp(c.turn, -1.0f, 1.0f);
  if (turning_ != 0) set_yaw(me, yaw_of(me) + glm::radians(rate) * turning_ * dt);
  if (c.jump && can_jump && body_.grounded) {
    body_.vertical_speed = stats.jump_speed;
    body_.grounded = false;
  }
  // The rider's body is left out of the sweep, or the horse's own rays would hit it.
  Rider* rider = m ? m->rider() : nullptr;
  SweepResult res =
      sweep_body(engine().system<PhysicsWorld>(), me, shape, body_, me.forward() * speed_ * dt, dt,
                 false, rider ? rider->owner() : nullptr);
  blocked_ = res.blocked;
  // A wall or a slope too steep ahead stops the horse; one it brushes, it slides along.
  if (res.head_on) speed_ = 0;
  ground_speed_ = glm::length(glm::vec2(res.moved.x, res.moved.z)) / dt;
  set_locomotion_params(me.get_component<Animator>(), ground_speed_, body_.grounded,
                        rider != nullptr, turning_);
  // A frame off the ground over a bump still drums; in a jump's flight no hoof lands.
  air_time_ = body_.grounded ? 0 : air_time_ + dt;
  // With frames of 0.1 s, the first one off the ground is still heard and the second is silent.
  hoofbeats(dt, air_time_ < 0.15f);
}

void MountMotor::hoofbeats(float dt, bool on_ground) {
  Gait g = gait_at_speed(ground_speed_, gait_speeds());
  // The clock runs on in the air and only the sound is held back, so the beat keeps its rhythm on
  // landing. A long frame may return several beats.
  int landed = hoof_clock_.step(static_cast<int>(g), dt);
  float volume = hoof_pattern(static_cast<int>(g)).volume;
  for (int i = 0; on_ground && i < landed; ++i)
    play_cue("hoof", game_object().position(), volume, 4);
}

// ---- the player's side ----------------------------------------------------------------------

void PlayerControl::bind(ClassBuilder<PlayerControl>& b) {
  b.field("mountReach", &PlayerControl::mount_reach)
      .field("inputEnabled", &PlayerControl::input_enabled)
      .op("ToggleMount", &PlayerControl::ToggleMount)
      .op("CallHorse", &PlayerControl::CallHorse);
}
PRAIRIE_TYPE(PlayerControl)

Mount* PlayerControl::mount_in_reach() const {
  Rider* r = game_object().get_component<Rider>();
  if (!r) return nullptr;
  // The rider's own candidate goes first, even when another free mount is nearer.
  if (Mount* m = r->candidate();
      m && m->can_be_mounted && !m->is_mounted() &&
      glm::distance(m->game_object().position(), game_object().position()) <= mount_reach)
    return m;
  Mount* best = nullptr;
  // Starts at the reach, so one comparison both limits the search and finds the nearest.
  float best_d = mount_reach;
  for (Mount* m : engine().find_all<Mount>()) {
    if (!m->is_active_and_enabled() || !m->can_be_mounted || m->is_mounted()) continue;
    float d = glm::distance(m->game_object().position(), game_object().position());
    if (d <= best_d) {
      best = m;
      best_d = d;
    }
  }
  return best;
}

void PlayerControl::ToggleMount() {
  Rider* r = game_object().get_component<Rider>();
  if (!r) return;
  // A press while riding that cannot dismount is dropped; it does not go on to look for another
  // mount.
  if (r->is_riding()) {
    if (r->can_dismount()) r->dismount();
    return;
  }
  if (Mount* m = mount_in_reach()) r->mount_on(m);
}

void PlayerControl::CallHorse() {
  if (Rider* r = game_object().get_component<Rider>()) r->call_stored_mount();
}

void PlayerControl::update() {
  GameObject& me = game_object();
  Rider* rider = me.get_component<Rider>();
  // Stays all zero when input is disabled, and is still handed on below, so the body slows to a
  // stand.
  MotorControls c;
  if (input_enabled) {
    const Input& in = engine().input();
    c.back = action_held(in, "move_back");
    c.forward = (action_held(in, "move_forward") ? 1.0f : 0.0f) - (c.back ? 1.0f : 0.0f);
    c.turn = (action_held(in, "turn_right") ? 1.0f : 0.0f) -
             (action_held(in, "turn_left") ? 1.0f : 0.0f);
    c.walk = action_held(in, "walk");
    c.sprint = action_held(in, "sprint");
    c.jump = action_pressed(in, "jump");
    if (action_pressed(in, "mount")) ToggleMount();
    if (action_pressed(in, "call_horse")) CallHorse();
    if (action_pressed(in, "fire"))
      if (auto* w = me.get_component_in_children<WeaponManager>()) w->fire();
  }
  // Asked after the mount key is handled, so the controls go to the body that carries the player
  // now.
  bool riding = rider && rider->is_riding();
  MountMotor* mm = riding && rider->mount()
                       ? rider->mount()->game_object().get_component<MountMotor>()
                       : nullptr;
  auto* foot = me.get_component<FootMotor>();
  // While the rider cannot dismount the mount gets no controls, and as it clears them every frame,
  // the horse slows down.
  if (mm && rider->can_dismount()) mm->set_controls(c);
  if (foot && !riding) foot->set_controls(c);

  // Riding, the rider's clips follow the mount; on foot the foot motor sets them.
  if (mm)
    set_locomotion_params(me.get_component<Animator>(), mm->ground_speed(), mm->grounded(), true,
                          mm->turning());
}

}  // namespace prairie
