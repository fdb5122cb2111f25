#pragma once
// Waypoint paths and the followers that move objects along them at a speed.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/scene_event.h"

namespace prairie {

// A path: the listed objects' positions, else the children's, else the inline positions.
class WaypointPath : public Component {
 public:
  std::vector<Handle<GameObject>> waypoints;
  std::vector<glm::vec3> positions;
  static void bind(ClassBuilder<WaypointPath>& b);
  std::vector<glm::vec3> points() const;  // world positions, in order
};

// The state of a follower's trip along its path.
struct PathMovement {
  bool active = false;   // started and not finished
  bool playing = false;  // active and not paused
  size_t next_point = 0;
};

class PathFollower : public Behaviour {
 public:
  Handle<WaypointPath> path;  // the path on its own object when unset
  float speed = 5;            // units per second of game time
  bool loop = false;
  bool move_on_enable = true;  // starts the trip whenever the follower is enabled
  bool orient_to_path = true;
  // Keeps the object on the terrain under it: the path is followed in plan, its heights
  // ignored, so a rival's hooves stay on the ground over rises and dips.
  bool follow_ground = false;
  // When named, the float parameter of the object's Animator that gets the speed it moves at
  // (0 while it stands), so a horse's gaits show as it runs.
  std::string speed_parameter;
  SceneEvent onComplete;
  static void bind(ClassBuilder<PathFollower>& b);
  void on_enable() override;
  void on_disable() override;
  void update() override;

  // Starts from the first point (placing the object there).
  void start_move();
  void pause();
  void resume();
  void stop();
  // The trip; null before the first start.
  const PathMovement* movement() const { return started_ ? &move_ : nullptr; }
  bool is_moving() const { return started_ && move_.active && move_.playing; }
  void StartMove() { start_move(); }
  void Pause() { pause(); }
  void Resume() { resume(); }
  void Stop() { stop(); }

  // Moves by a distance along the path; the frame update calls it with speed × frame time.
  void advance(float distance);

 private:
  WaypointPath* resolved_path() const;
  void place(glm::vec3 at);
  void show_speed(float v);
  bool started_ = false;
  PathMovement move_;
  std::vector<glm::vec3> points_;
};

}  // namespace prairie
