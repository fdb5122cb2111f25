/*
 * Gathers an ordered list of world points and moves an object along them at a set speed. Starting
 * a trip copies the points, so later changes to the path count only from the next start. Each
 * frame turns game time into a distance, which advance() spends leg by leg while the trip is
 * active and not paused.
 */
#include "platform/packages/waypoint.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/media/animation.h"
#include "platform/world/terrain.h"

namespace prairie {

void WaypointPath::bind(ClassBuilder<WaypointPath>& b) {
  b.field("waypoints", &WaypointPath::waypoints).field("positions", &WaypointPath::positions);
}
PRAIRIE_TYPE(WaypointPath)

std::vector<glm::vec3> WaypointPath::points() const {
  std::vector<glm::vec3> out;
  if (!waypoints.empty()) {
    // Handles without an object are skipped. A list of nothing but such handles gives an empty
    // path; it does not fall back to the children.
    for (auto& h : waypoints)
      if (GameObject* g = h.get()) out.push_back(g->position());
    return out;
  }
  if (owner() && game_object().child_count() > 0) {
    for (auto& c : game_object().children()) out.push_back(c->position());
    return out;
  }
  // Inline positions are local to the owning object, so the path moves with it; without an owner
  // they are taken as world positions.
  for (auto& p : positions) out.push_back(owner() ? game_object().transform_point(p) : p);
  return out;
}

void PathFollower::bind(ClassBuilder<PathFollower>& b) {
  b.field("path", &PathFollower::path)
      .field("speed", &PathFollower::speed)
      .field("loop", &PathFollower::loop)
      .field("moveOnEnable", &PathFollower::move_on_enable)
      .field("orientToPath", &PathFollower::orient_to_path)
      .field("followGround", &PathFollower::follow_ground)
      .field("speedParameter", &PathFollower::speed_parameter)
      .field("onComplete", &PathFollower::onComplete)
      .op("StartMove", &PathFollower::StartMove)
      .op("Pause", &PathFollower::Pause)
      .op("Resume", &PathFollower::Resume)
      .op("Stop", &PathFollower::Stop);
}
PRAIRIE_TYPE(PathFollower)

WaypointPath* PathFollower::resolved_path() const {
  if (WaypointPath* p = path.get()) return p;
  return game_object().get_component<WaypointPath>();
}

void PathFollower::on_enable() {
  if (move_on_enable) start_move();
}

void PathFollower::on_disable() {
  // A disabled follower stands still; enabling it again starts its trip anew.
  move_.playing = false;
  show_speed(0);
}

void PathFollower::place(glm::vec3 at) {
  if (follow_ground)
    if (const Terrain* t = Terrain::under(at.x, at.z)) at.y = t->height(at.x, at.z);
  game_object().set_position(at);
}

void PathFollower::show_speed(float v) {
  if (speed_parameter.empty() || !owner()) return;
  if (Animator* a = game_object().get_component<Animator>(); a && a->has_parameter(speed_parameter))
    a->set_float(speed_parameter, v);
}

void PathFollower::start_move() {
  WaypointPath* p = resolved_path();
  points_ = p ? p->points() : std::vector<glm::vec3>();
  started_ = true;
  move_ = PathMovement{};
  if (points_.empty()) return;
  place(points_[0]);
  // A single point places the object but starts no trip, so onComplete is not invoked for it.
  move_.active = points_.size() > 1;
  move_.playing = move_.active;
  move_.next_point = 1;
}

void PathFollower::pause() {
  move_.playing = false;
}

void PathFollower::resume() {
  if (move_.active) move_.playing = true;
}

void PathFollower::stop() {
  move_.active = false;
  move_.playing = false;
}

void PathFollower::update() {
  bool moving = is_moving() && engine().delta_time() > 0;
  if (moving) advance(speed * engine().delta_time());
  // Uses the answer from before advance(), so the frame that finishes the trip still shows the
  // speed and the next one shows 0.
  show_speed(moving ? speed : 0);
}

void PathFollower::advance(float distance) {
  GameObject& me = game_object();
  // Distance left over at a point goes into the next leg: with 0.5 to go and the point 0.2 away,
  // 0.3 is spent beyond it.
  while (distance > 0 && move_.active && move_.playing) {
    glm::vec3 at = me.position();
    glm::vec3 target = points_[move_.next_point];
    if (follow_ground) target.y = at.y;  // distances in plan; place() finds the height
    glm::vec3 to = target - at;
    float left = glm::length(to);
    if (orient_to_path && left > 1e-5f) me.look_at(target);
    if (left > distance) {
      place(at + to / left * distance);
      return;
    }
    place(target);
    distance -= left;
    if (move_.next_point + 1 < points_.size()) {
      ++move_.next_point;
    } else if (loop) {
      // The object travels back to the first point; it does not jump there.
      move_.next_point = 0;
    } else {
      // The state is cleared before the event, so a handler can call start_move(). The return then
      // leaves the new trip to the next update.
      move_.active = false;
      move_.playing = false;
      onComplete.invoke();
      return;
    }
  }
}

}  // namespace prairie
