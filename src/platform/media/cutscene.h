#pragma once
// Cutscenes: a timed player with a duration, play, stop, the current time and a stopped event,
// plus optional tracks that move objects (a camera among them) along keys, so the window has
// something to show.
//
// Content: {"type": "CutscenePlayer", "fields": {"duration": 4, "playOnAwake": true,
//   "unscaledTime": false, "stopped": [...scene event calls...],
//   "tracks": [{"target": "#cam", "keys": [{"time": 0, "position": [0, 2, -5],
//                                            "rotation": [10, 0, 0], "fieldOfView": 50}]}]}}
// Keys are interpolated linearly (rotations spherically); before the first key the first
// applies, after the last the last. A duration of 0 with tracks takes the last key's time.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/scene_event.h"

namespace prairie {

struct CutsceneKey {
  float time = 0;
  glm::vec3 position{0};
  glm::vec3 rotation{0};     // Euler degrees
  float field_of_view = -1;  // < 0: leaves the camera's own
  static void bind(ClassBuilder<CutsceneKey>& b);
};

struct CutsceneTrack {
  Handle<GameObject> target;
  std::vector<CutsceneKey> keys;
  static void bind(ClassBuilder<CutsceneTrack>& b);
};

class CutscenePlayer : public Behaviour {
 public:
  float duration = 0;
  bool play_on_awake = true;  // plays whenever its object is switched on
  bool unscaled_time = false;
  std::vector<CutsceneTrack> tracks;
  // Raised when the cutscene ends or is stopped. Listeners may remove themselves while it runs.
  SceneEvent stopped;

  static void bind(ClassBuilder<CutscenePlayer>& b);
  void awake() override;
  void on_enable() override;
  void on_disable() override;

  void play();
  // Stops and rewinds; raises stopped when it was playing.
  void stop();
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool playing() const { return playing_; }
  bool paused() const { return paused_; }
  double time() const { return time_; }
  void set_time(double t);  // moves the tracks to t without starting
  double length() const { return duration; }
  void Play() { play(); }
  void Stop() { stop(); }

  // The cutscene system calls this once a frame for every playing cutscene.
  void advance(float scaled_dt, float real_dt);

 private:
  void apply_tracks();
  void finish();
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0;
};

class CutsceneSystem : public EngineSystem {
 public:
  explicit CutsceneSystem(Engine& e) : e_(e) {}
  void animation_step(float dt) override;
  void add(CutscenePlayer* p);

 private:
  Engine& e_;
  std::vector<Handle<CutscenePlayer>> playing_;
};

}  // namespace prairie
