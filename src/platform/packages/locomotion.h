#pragma once
// Walking and riding: the locomotion half of the riding and character controller.
//
// Bodies move by our own sweep over the physics world's ray queries rather than a physics
// character: the moves happen in the frame's update on the same clock as the rest of the game
// code (deterministic under the scripts' fixed step), the kinematic body that already carries
// the player's trigger hooks stays as it is, and a few rays a body keep a frame of a hundred
// characters cheap. A body probes ahead at knee and chest height; walls and slopes steeper
// than its limit block it (a character slides along them, a mount stops), a ledge no higher
// than its step is stepped onto, and a ray down keeps it on the ground or lets it fall.
//
// FootMotor walks, runs, sprints and jumps a character. MountMotor drives anything ridden
// (horse, buggy) through the gait machine, with a turn rate that falls as speed rises.
// PlayerControl reads the game's actions and drives whichever of the two the rider is on.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/audio_cues.h"
#include "platform/packages/gait.h"

namespace prairie {

class Model;
class Mount;
class NavAgent;
class PhysicsWorld;
class Rider;

// ---- horse stats (content/data/horses.json, by the index the store's CurrentHorse holds)

struct HorseStats {
  std::string name;
  float top_speed = 14;    // the gallop, m/s
  float acceleration = 4;  // m/s per second
  float canter_speed = 8;
  float trot_speed = 4;
  float walk_speed = 1.8f;
  float brake = 9;          // m/s per second with back held
  float jump_speed = 5.2f;  // upward, m/s
  Model* model = nullptr;   // its look; the horse's ModelRenderer shows it
  static void bind(ClassBuilder<HorseStats>& b);
};

class HorseCatalog : public Asset {
 public:
  std::vector<HorseStats> horses;
  static void bind(ClassBuilder<HorseCatalog>& b);
  void after_load(LoadContext& ctx) override;
  // The horse at index, or null when there is none.
  const HorseStats* at(int index) const;
};

// ---- the body sweep

struct BodyShape {
  float radius = 0.35f;       // sideways half width
  float half_length = 0.35f;  // from the centre to the front
  float height = 1.8f;
  float step_height = 0.35f;
  float max_slope_deg = 45;
  static void bind(ClassBuilder<BodyShape>& b);
};

struct BodyState {
  float vertical_speed = 0;
  bool grounded = false;
  glm::vec3 ground_normal{0, 1, 0};
};

struct SweepResult {
  glm::vec3 moved{0};  // what the body really moved, world
  bool blocked = false;
  bool head_on = false;  // into the wall or slope, not glancing along it
  glm::vec3 block_normal{0};
};

// Moves `body` by `horizontal` (y ignored) and by gravity over dt, keeping it on the ground.
// `slide`: along a wall met head-on instead of stopping at it (a glancing wall always slides
// the body along it). Parts of `body` and of `also_ignore` are
// never in the way.
SweepResult sweep_body(PhysicsWorld* world, GameObject& body, const BodyShape& shape, BodyState& st,
                       glm::vec3 horizontal, float dt, bool slide,
                       const GameObject* also_ignore = nullptr);

// ---- controls

struct MotorControls {
  float forward = 0;  // -1 .. 1
  bool back = false;  // back held, even with forward: a mount reads it as the reins
  float turn = 0;     // -1 (left) .. 1 (right)
  bool walk = false;
  bool sprint = false;
  bool jump = false;  // pressed this frame
};

class FootMotor : public Behaviour {
 public:
  float walk_speed = 1.6f;
  float run_speed = 4.0f;
  float sprint_speed = 6.5f;
  float acceleration = 14;
  float turn_rate = 200;  // degrees per second
  float jump_speed = 4.6f;
  BodyShape shape;
  static void bind(ClassBuilder<FootMotor>& b);

  void update() override;
  void on_disable() override;
  void set_controls(const MotorControls& c) { controls_ = c; }
  float ground_speed() const { return ground_speed_; }
  bool grounded() const { return body_.grounded; }
  float speed() const { return speed_; }
  float turning() const { return turning_; }

 private:
  MotorControls controls_;
  BodyState body_;
  float speed_ = 0, ground_speed_ = 0, turning_ = 0;
};

class MountMotor : public Behaviour {
 public:
  // The gaits' speeds and rates; replaced by the catalogue's horse when one is named.
  HorseStats stats;
  HorseCatalog* catalog = nullptr;
  int horse_index = -1;         // >= 0: that horse of the catalogue
  std::string horse_key;        // else the store key holding the index ("CurrentHorse")
  float turn_rate_stand = 140;  // degrees per second at a stand
  float turn_rate_top = 45;     // at top speed
  float turn_scale = 1;         // a buggy turns wider
  bool can_jump = true;
  float call_stop_distance = 2.5f;  // a called mount stops this far from the rider
  BodyShape shape{0.45f, 1.1f, 1.6f, 0.45f, 38};
  static void bind(ClassBuilder<MountMotor>& b);

  void awake() override;
  void update() override;
  void on_disable() override;
  void set_controls(const MotorControls& c) { controls_ = c; }

  GaitSpeeds gait_speeds() const;
  Gait gait() const { return gait_at_speed(speed_, gait_speeds()); }
  Gait cruise() const { return machine_.cruise(); }
  float speed() const { return speed_; }
  float ground_speed() const { return ground_speed_; }
  bool grounded() const { return body_.grounded; }
  float turning() const { return turning_; }
  bool blocked() const { return blocked_; }
  // Reads the catalogue's horse (by index, else by the store key) into stats, and shows its
  // model on the mount's ModelRenderer.
  void apply_catalog();

  // Comes to `where` along the navigation mesh; false when there is no way there (no mesh,
  // no agent, no path).
  bool come_to(glm::vec3 where);
  bool coming() const { return coming_; }
  void CallTo(const std::string& path);

 private:
  void stop_coming();
  void hoofbeats(float dt, bool on_ground);
  MotorControls controls_;
  BodyState body_;
  GaitMachine machine_;
  HoofbeatClock hoof_clock_;
  float air_time_ = 0;
  float speed_ = 0, ground_speed_ = 0, turning_ = 0;
  bool blocked_ = false, coming_ = false;
};

// The player's side: reads the game's actions from the input layer and drives the foot motor,
// or the mount's motor while riding; mounts, dismounts, calls the horse and fires. Sets the
// animator parameters speed, grounded, mounted and turning (or Speed, Grounded, Mounted,
// Turning) where the controllers of the rider and the mount have them.
class PlayerControl : public Behaviour {
 public:
  float mount_reach = 3.0f;  // metres to a mount that can be got on without its trigger
  bool input_enabled = true;
  static void bind(ClassBuilder<PlayerControl>& b);
  void update() override;

  // The mount the rider would get on now: in its trigger, or the nearest free one in reach.
  Mount* mount_in_reach() const;
  void ToggleMount();
  void CallHorse();
};

}  // namespace prairie
