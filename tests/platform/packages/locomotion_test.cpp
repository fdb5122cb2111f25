// Walking and riding: the gait machine as a table, the body sweep over the physics world
// (ground, ledges, walls, slopes), a mount's turn rate against its speed, and the horse
// catalogue's checks.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/base/log.h"
#include "platform/media/model.h"
#include "platform/packages/gait.h"
#include "platform/packages/locomotion.h"
#include "platform/packages/riding.h"
#include "platform/test_support.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"

namespace prairie::testing {
namespace {

// ---- the gait machine

struct Hold {
  // Letters combine, so \"FS\" is forward and sprint held together.
  const char* keys;  // any of "F" forward, "B" back, "S" sprint; "" nothing
  // Counted at 60 frames a second: 1 is a tap and 60 a full second's hold.
  int frames;
};

// One row of the table: the holds are played in order on a new machine, and the wants are compared
// with its state after the last frame.
struct GaitCase {
  const char* what;
  std::vector<Hold> holds;
  // Fed unchanged to every frame, as no body is moving here; it decides, for example, whether
  // holding back brakes (5) or backs up (0).
  float speed_now;
  float want_speed;  // in gaits: 0 stand, 1 walk ... 4 gallop; -1 backing up
  Gait want_cruise;
  bool want_brake;
};

TEST(GaitMachineTest, ControlsToTargetAndCruiseGait) {
  const GaitSpeeds s;
  // The cruise starts at the walk. A tap needs a release to count, which is why the one-frame
  // \"S\" holds are followed by an empty one: two taps give walk, trot, canter, and a third
  // changes nothing.
  const std::vector<GaitCase> cases = {
      {"forward alone walks", {{"F", 10}}, 0, 1, Gait::kWalk, false},
      {"a sprint tap steps the cruise up", {{"S", 1}, {"", 1}, {"F", 5}}, 0, 2, Gait::kTrot, false},
      {"taps stop at the canter",
       {{"S", 1}, {"", 1}, {"S", 1}, {"", 1}, {"S", 1}, {"", 1}, {"F", 1}},
       0,
       3,
       Gait::kCanter,
       false},
      {"sprint held with forward gallops", {{"FS", 60}}, 5, 4, Gait::kWalk, false},
      {"a long sprint is no tap", {{"FS", 60}, {"F", 2}}, 5, 1, Gait::kWalk, false},
      {"a back tap steps the cruise down",
       {{"S", 1}, {"", 1}, {"S", 1}, {"", 1}, {"B", 1}, {"F", 3}},
       4,
       2,
       Gait::kTrot,
       false},
      {"back with forward brakes", {{"FB", 5}}, 6, 0, Gait::kWalk, true},
      {"back held while moving brakes", {{"B", 60}}, 5, 0, Gait::kWalk, true},
      {"back held at a stand backs up", {{"B", 60}}, 0, -1, Gait::kWalk, false},
      {"a back tap at a stand does not back up", {{"B", 1}}, 0, 0, Gait::kWalk, true},
      {"nothing held coasts to a stand", {{"F", 30}, {"", 1}}, 2, 0, Gait::kWalk, false},
  };
  for (const GaitCase& c : cases) {
    GaitMachine m;
    GaitTarget t;
    for (const Hold& h : c.holds) {
      std::string k = h.keys;
      GaitControls ctl{k.find('F') != std::string::npos, k.find('B') != std::string::npos,
                       k.find('S') != std::string::npos};
      // Each step overwrites t, so only the last frame's target is checked.
      for (int i = 0; i < h.frames; ++i) t = m.step(ctl, 1.0f / 60, s, c.speed_now);
    }
    // Backing up is 0.6 of the walk, -1.08 at the default 1.8; other values are cast to a gait and
    // looked up, so 2 means the trot's speed, 4.
    float want = c.want_speed < 0 ? -0.6f * s.walk : s.of(static_cast<Gait>(c.want_speed));
    EXPECT_FLOAT_EQ(t.speed, want) << c.what;
    EXPECT_EQ(m.cruise(), c.want_cruise) << c.what;
    EXPECT_EQ(t.brake, c.want_brake) << c.what;
  }
}

TEST(GaitMachineTest, SpeedShowsAsTheNearestGaitAndNamesRoundTrip) {
  const GaitSpeeds s;  // 1.8, 4, 8, 14
  // The rows sit just either side of each change. Above the walk that is midway between two gaits:
  // (1.8 + 4) / 2 = 2.9, then 6 and 11. Stand gives way much earlier, near 0.3, and backing at -1
  // shows as a walk.
  const std::vector<std::pair<float, Gait>> cases = {
      {0, Gait::kStand},      {0.29f, Gait::kStand}, {0.31f, Gait::kWalk},  {2.8f, Gait::kWalk},
      {2.95f, Gait::kTrot},   {5.9f, Gait::kTrot},   {6.1f, Gait::kCanter}, {10.9f, Gait::kCanter},
      {11.1f, Gait::kGallop}, {20, Gait::kGallop},   {-1.0f, Gait::kWalk}};
  for (auto [v, g] : cases) EXPECT_EQ(gait_at_speed(v, s), g) << v;
  for (const char* n : {"stand", "walk", "trot", "canter", "gallop"})
    EXPECT_STREQ(gait_name(*gait_from_name(n)), n);
  EXPECT_FALSE(gait_from_name("amble"));
}

// ---- the body sweep

class SweepTest : public ::testing::Test {
 protected:
  Engine e{bare_options()};
  PhysicsWorld& world() { return *e.system<PhysicsWorld>(); }
  GameObject* box(glm::vec3 pos, glm::vec3 size, glm::vec3 euler = glm::vec3(0)) {
    GameObject* g = e.create_object("Box");
    g->set_position(pos);
    g->set_euler_angles(euler);
    g->add_component<BoxCollider>()->size = size;
    world().sync();  // the sweeps below run outside frames
    return g;
  }
  // The ground's top face is at y = 0 (centre -0.5, height 1), so the heights expected below can
  // be read directly.
  void SetUp() override { box({0, -0.5f, 0}, {200, 1, 200}); }
  // Runs the body forward (+z) at `speed` for `seconds` at 50 frames a second.
  SweepResult run(GameObject& body, BodyState& st, float speed, float seconds, bool slide = true,
                  glm::vec3 dir = {0, 0, 1}) {
    SweepResult last;
    const float dt = 0.02f;
    // Rounded and not cut off, because a float quotient can land just under a whole number and
    // lose a frame; 1.3 seconds gives 65 frames.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) {
      last = sweep_body(&world(), body, shape, st, dir * speed * dt, dt, slide);
      // Gathers over the whole run, while the returned result covers the last frame only. It is
      // not cleared here, so a test that needs a new answer must reset it.
      if (last.blocked) blocked = true;
    }
    return last;
  }
  BodyShape shape;  // radius 0.35, step 0.35, slope 45
  bool blocked = false;
};

TEST_F(SweepTest, FallsToTheGroundStepsOntoLowLedgesAndStopsAtHighOnes) {
  GameObject* body = e.create_object("Body");
  body->set_position({0, 2, 0});
  BodyState st;
  // With no speed the body only falls, which settles it on the ground before the walk starts.
  run(*body, st, 0, 1);
  EXPECT_TRUE(st.grounded);
  EXPECT_NEAR(body->position().y, 0, 0.02f);

  box({0, 0.15f, 5}, {4, 0.3f, 2});  // 0.3 high: a step
  run(*body, st, 4, 1.3f);           // z ~5.2: on top of it
  EXPECT_FALSE(blocked);
  EXPECT_NEAR(body->position().y, 0.3f, 0.02f);
  EXPECT_TRUE(st.grounded);
  run(*body, st, 4, 1);  // off the far side and down again
  EXPECT_NEAR(body->position().y, 0, 0.02f);

  box({0, 0.3f, 14}, {4, 0.6f, 1});  // 0.6 high: too high to step
  run(*body, st, 4, 2);
  EXPECT_TRUE(blocked);
  // The wish was to go on past z = 17, but the body stops with its front at the box's near face,
  // 14 - 0.5 = 13.5.
  EXPECT_NEAR(body->position().z, 14 - 0.5f - shape.half_length, 0.05f);
  EXPECT_NEAR(body->position().y, 0, 0.02f);
}

TEST_F(SweepTest, WalksUpGentleSlopesNotSteepOnes) {
  for (auto [deg, climbs] : {std::pair{25.0f, true}, {60.0f, false}}) {
    blocked = false;
    // The two ramps stand 40 apart, so neither body can meet the other's.
    float x = climbs ? -20.0f : 20.0f;
    // A ramp rising towards +z from z = 3.
    float len = 10;
    float rad = glm::radians(deg);
    // Turning by -deg about x lifts the +z end. The centre is half a length up the slope from z =
    // 3 and lowered by half the thickness, which keeps the foot's top edge about level with the
    // ground, so the slope is tested and not a ledge.
    box({x, std::sin(rad) * len / 2 - 0.05f, 3 + std::cos(rad) * len / 2}, {4, 0.1f, len},
        {-deg, 0, 0});
    GameObject* body = e.create_object("Body");
    body->set_position({x, 0, 0});
    BodyState st;
    run(*body, st, 0, 0.2f);
    run(*body, st, 3, 3);
    if (climbs) {
      EXPECT_FALSE(blocked) << deg;
      // 3 seconds at 3 covers about 9, some 6 of it past the foot; 6 x tan 25 is near 2.8, so 1.5
      // leaves ample room.
      EXPECT_GT(body->position().y, 1.5f) << deg;
    } else {
      EXPECT_TRUE(blocked) << deg;
      EXPECT_LT(body->position().y, 0.4f) << deg;
      EXPECT_LT(body->position().z, 3.2f) << deg;
    }
    EXPECT_TRUE(st.grounded) << deg;
  }
}

TEST_F(SweepTest, SlidesAlongAWallOrStopsAtIt) {
  box({0, 1, 5}, {20, 2, 1});  // a wall across +z
  glm::vec3 slant = glm::normalize(glm::vec3(1, 0, 1));
  GameObject* slider = e.create_object("Slider");
  BodyState a;
  run(*slider, a, 0, 0.1f);
  // 12 of travel at 45 degrees is about 8.5 along x. A body stuck where it met the wall's face at
  // z = 4.5 would not get past x = 4.5, so 6 can be reached only by sliding.
  run(*slider, a, 4, 3, true, slant);
  EXPECT_TRUE(blocked);
  EXPECT_GT(slider->position().x, 6) << "slid along the wall";
  EXPECT_LT(slider->position().z, 4.5f - shape.half_length + 0.05f);

  // Without sliding, a wall met head-on stops the body; one met glancing still slides it.
  GameObject* stopper = e.create_object("Stopper");
  stopper->set_position({-4, 0, 0});
  BodyState b;
  run(*stopper, b, 0, 0.1f);
  // This heading is about 22 degrees off the wall's normal, which counts as head-on; the glancing
  // one below is about 63 degrees off it.
  SweepResult last = run(*stopper, b, 4, 3, false, glm::normalize(glm::vec3(0.4f, 0, 1)));
  EXPECT_TRUE(last.head_on);
  EXPECT_LT(stopper->position().x, -4 + 0.4f * 4.5f) << "stopped where the wall met it";
  GameObject* glancer = e.create_object("Glancer");
  glancer->set_position({-10, 0, 3.5f});
  BodyState c;
  run(*glancer, c, 0, 0.1f);
  // The wall's face is 1 ahead in z, so stopping there would leave x near -8; sliding for the full
  // 8 of travel brings it to about -3.
  last = run(*glancer, c, 4, 2, false, glm::normalize(glm::vec3(1, 0, 0.5f)));
  EXPECT_FALSE(last.head_on);
  EXPECT_GT(glancer->position().x, -4) << "brushed along the wall";
}

// ---- mounts

TEST_F(SweepTest, AMountTurnsSlowerTheFasterItGoesAndOnlyWithARider) {
  GameObject* horse = e.create_object("Horse");
  auto* motor = horse->add_component<MountMotor>();
  auto* mount = horse->add_component<Mount>();
  auto* rider = e.create_object("Rider")->add_component<Rider>();
  // Zero faces +z and positive turns towards +x. The angle wraps at 180 degrees, so differences
  // taken after long turns go through std::remainder, which brings them back into -180 to 180.
  auto yaw = [&] { return glm::degrees(std::atan2(horse->forward().x, horse->forward().z)); };
  auto drive = [&](MotorControls c, int frames) {
    for (int i = 0; i < frames; ++i) {
      motor->set_controls(c);
      e.step(0.02f);
    }
  };
  drive({0, false, 1}, 25);  // nobody on it: the reins are slack
  EXPECT_NEAR(yaw(), 0, 1e-3f);
  ASSERT_TRUE(rider->mount_on(mount));
  // A few idle frames after mounting come before the first heading is taken as the baseline.
  drive({}, 5);
  float before = yaw();
  drive({0, false, 1}, 25);  // half a second at a stand
  float at_stand = yaw() - before;
  // 25 frames of 0.02 are half a second, hence the rate times 0.5.
  EXPECT_NEAR(at_stand, motor->turn_rate_stand * 0.5f, 3);
  drive({1, false, 0, false, true}, 250);  // up to the gallop
  EXPECT_EQ(motor->gait(), Gait::kGallop);
  EXPECT_NEAR(motor->speed(), motor->stats.top_speed, 0.01f);
  before = yaw();
  // Forward and sprint stay held through the turn, so it is measured at top speed and not while
  // slowing down.
  drive({1, false, 1, false, true}, 25);
  float at_top = std::remainder(yaw() - before, 360.0f);
  EXPECT_NEAR(at_top, motor->turn_rate_top * 0.5f, 3);
  motor->turn_scale = 0.5f;
  before = yaw();
  drive({1, false, 1, false, true}, 25);
  EXPECT_NEAR(std::remainder(yaw() - before, 360.0f), at_top * 0.5f, 2) << "a buggy turns wider";
}

TEST(HorseCatalogTest, SpeedsMustRiseThroughTheGaits) {
  HorseCatalog c;
  c.horses.resize(2);
  c.horses[1].name = "Lame";
  c.horses[1].canter_speed = 20;  // above the top speed
  LoadContext ctx;
  ctx.file = "data/horses.json";
  try {
    // The error has to name the file, the entry's index and the horse, so that whoever edits the
    // catalogue can find the bad row.
    c.after_load(ctx);
    FAIL() << "a canter faster than the gallop loaded";
  } catch (const ContentError& err) {
    std::string m = err.what();
    EXPECT_NE(m.find("data/horses.json"), std::string::npos) << m;
    EXPECT_NE(m.find("horses[1]"), std::string::npos) << m;
    EXPECT_NE(m.find("Lame"), std::string::npos) << m;
  }
  // 8 fits between the other default speeds again, so the same catalogue and context now load.
  c.horses[1].canter_speed = 8;
  EXPECT_NO_THROW(c.after_load(ctx));
  EXPECT_EQ(c.at(1)->name, "Lame");
  // Two horses make 0 and 1 the valid indices; one past the end and a negative index both give
  // null.
  EXPECT_EQ(c.at(2), nullptr);
  EXPECT_EQ(c.at(-1), nullptr);
}

TEST(HorseCatalogTest, AMountTakesItsHorsesStatsAndLook) {
  Engine e{bare_options()};
  HorseCatalog c;
  Model fast_look;
  c.horses.resize(2);
  c.horses[1].top_speed = 17;
  c.horses[1].model = &fast_look;
  GameObject* horse = e.create_object("Horse");
  auto* look = horse->add_component<ModelRenderer>();
  auto* motor = horse->add_component<MountMotor>();
  motor->catalog = &c;
  motor->horse_index = 1;
  // Called directly because no frame is stepped here; the motor and the ModelRenderer on the same
  // object are both updated by it.
  motor->apply_catalog();
  EXPECT_EQ(motor->stats.top_speed, 17);
  EXPECT_EQ(motor->gait_speeds().gallop, 17);
  EXPECT_EQ(look->model, &fast_look);
  // A horse the catalogue lacks (a store from a later version): the mount keeps what it has.
  motor->horse_index = 7;
  motor->apply_catalog();
  // The 17 taken from horse 1 survives the failed lookup, and the log names both the index asked
  // for and the catalogue's size.
  EXPECT_EQ(motor->stats.top_speed, 17);
  EXPECT_TRUE(LogCapture::get().contains("has no horse 7 (it has 2)"));
}

}  // namespace
}  // namespace prairie::testing
