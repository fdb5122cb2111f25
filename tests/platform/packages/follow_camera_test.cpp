// The follow camera: behind and above its target, pulled in front of a wall that would come
// between them, lifted out of the ground under it, turned by the look axes, and held by a
// cutscene track on it until the cutscene ends.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/media/cutscene.h"
#include "platform/packages/follow_camera.h"
#include "platform/test_support.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"

namespace prairie::testing {
namespace {

class FollowCameraTest : public ::testing::Test {
 protected:
  Engine e{bare_options()};
  GameObject* target = e.create_object("Rider");
  GameObject* cam = e.create_object("Camera");
  FollowCamera* follow = cam->add_component<FollowCamera>();
  FollowCameraTest() { follow->target = Handle<GameObject>(target); }
  GameObject* box(glm::vec3 pos, glm::vec3 size) {
    GameObject* g = e.create_object("Box");
    g->set_position(pos);
    g->add_component<BoxCollider>()->size = size;
    return g;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(1.0f / 60);
  }
};

TEST_F(FollowCameraTest, SitsBehindAndAboveLookingAtTheRider) {
  frames(1);
  glm::vec3 p = cam->position();
  EXPECT_LT(p.z, -5) << "behind a target facing +z";
  EXPECT_GT(p.y, follow->pivot_height);
  glm::vec3 to_pivot = glm::normalize(glm::vec3(0, follow->pivot_height, 0) - p);
  EXPECT_GT(glm::dot(cam->forward(), to_pivot), 0.999f);
  // A quarter turn round by the look axis puts it off the target's side.
  e.input().queue_axis("Look X", 90);
  follow->Snap();
  frames(1);
  EXPECT_NEAR(cam->position().x, -follow->distance * std::cos(glm::radians(follow->pitch)), 0.05f);
  EXPECT_NEAR(cam->position().z, 0, 0.05f);
}

TEST_F(FollowCameraTest, NeverBehindAWallOrUnderTheGround) {
  box({0, 2, -3}, {10, 4, 0.5f});  // a wall between the rider and where the camera would be
  frames(1);
  EXPECT_GT(cam->position().z, -2.75f + follow->clearance * 0.5f);
  // Looking up from low: the ground under the camera lifts it.
  box({0, -0.5f, 0}, {100, 1, 100});
  target->set_position({0, 0, 20});  // clear of the wall
  follow->distance = 30;             // far enough down the slope of the view to reach the ground
  follow->min_pitch = -20;
  follow->pitch = -20;
  follow->Snap();
  frames(1);
  EXPECT_GE(cam->position().y, follow->clearance - 1e-3f);
}

TEST_F(FollowCameraTest, ACutsceneTrackHoldsTheCameraUntilItEnds) {
  GameObject* show = e.create_object("Flyby");
  auto* cut = show->add_component<CutscenePlayer>();
  cut->play_on_awake = false;
  cut->duration = 1;
  CutsceneTrack t;
  t.target = Handle<GameObject>(cam);
  t.keys = {{0, {20, 10, 20}, {0, 0, 0}}, {1, {20, 10, 20}, {0, 0, 0}}};
  cut->tracks = {t};
  frames(2);
  cut->play();
  frames(30);
  EXPECT_TRUE(follow->yielding());
  EXPECT_NEAR(glm::distance(cam->position(), glm::vec3(20, 10, 20)), 0, 1e-3f);
  frames(60);  // ended: the camera glides back behind the rider
  EXPECT_FALSE(cut->playing());
  EXPECT_FALSE(follow->yielding());
  frames(120);
  EXPECT_LT(glm::distance(cam->position(), target->position()), follow->distance + 2);
}

}  // namespace
}  // namespace prairie::testing
