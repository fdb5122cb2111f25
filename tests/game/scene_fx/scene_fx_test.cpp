// The small scene behaviours on a bare engine: the texture offset is absolute time (so an
// authored offset is gone at speed 0), the sway's two ends, and the height clamp that waits for
// its event.
#include "game/scene_fx/scene_fx.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace prairie {
namespace {

constexpr float kStep = 0.02f;

class SceneFx : public ::testing::Test {
 protected:
  void run_for(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kStep) e.step(kStep);
  }
  Engine e{testing::bare_options()};
};

TEST_F(SceneFx, OffsetAtSpeedZeroReplacesTheAuthoredOffset) {
  Material authored;
  authored.set_texture_offset(Material::kMainTex, {0.3f, 0.7f});
  GameObject* g = e.create_object("Sign");
  auto* r = g->add_component<MeshRenderer>();
  r->sharedMaterials.push_back(&authored);
  auto* o = g->add_component<OffsetMove>();
  o->scrollSpeedX = 0;
  o->scrollSpeedY = 0;
  e.step(kStep);
  EXPECT_EQ(r->material().texture_offset(Material::kMainTex), glm::vec2(0, 0));
  EXPECT_EQ(authored.texture_offset(Material::kMainTex), glm::vec2(0.3f, 0.7f))
      << "the shared material is left alone; the renderer's own copy scrolls";

  o->scrollSpeedX = 0.5f;
  o->scrollSpeedY = -1;
  run_for(1);
  auto t = static_cast<float>(e.time());
  glm::vec2 got = r->material().texture_offset(Material::kMainTex);
  EXPECT_NEAR(got.x, 0.5f * t, 1e-5);
  EXPECT_NEAR(got.y, -t, 1e-5) << "absolute, not accumulated";
}

TEST_F(SceneFx, SwayStartsAtOneEndAndReachesTheOtherAfterHalfASecond) {
  GameObject* g = e.create_object("Sign");
  g->set_position({1, 2, 10});
  g->set_euler_angles({20, 90, 5});
  g->add_component<RotateTowardsTarget>();
  e.step(0);  // t = 0: start and the first update
  EXPECT_NEAR(g->position().z, 10 - 3, 1e-4);
  EXPECT_NEAR(g->euler_angles().y, 90 - 45, 1e-3);
  EXPECT_NEAR(g->euler_angles().x, 0, 1e-3) << "pitch and roll forced to 0";
  EXPECT_NEAR(g->euler_angles().z, 0, 1e-3);
  run_for(0.5f);
  EXPECT_NEAR(e.time(), 0.5, 1e-5);
  EXPECT_NEAR(g->position().z, 10 + 3, 1e-3);
  EXPECT_NEAR(g->euler_angles().y, 90 + 45, 1e-2);
  EXPECT_NEAR(g->position().x, 1, 1e-5);
  EXPECT_NEAR(g->position().y, 2, 1e-5);
  run_for(0.3f);  // t = 0.8: u = 1.6, a fifth of the way back past the middle
  EXPECT_NEAR(g->position().z, 10 - 0.6f, 1e-3);

  for (auto [u, w] : {std::pair{0.f, -1.f},
                      {0.5f, 0.f},
                      {1.f, 1.f},
                      {1.5f, 0.f},
                      {2.f, -1.f},
                      {3.f, 1.f},
                      {-1.f, 1.f}})
    EXPECT_NEAR(RotateTowardsTarget::triangle_wave(u), w, 1e-6) << u;
}

TEST_F(SceneFx, HeightClampRunsOnlyOnItsEvent) {
  GameObject* g = e.create_object("Crate");
  g->set_position({4, 7, -2});
  g->add_component<LimitYAxis>();
  run_for(0.2f);
  EXPECT_EQ(g->position(), glm::vec3(4, 7, -2)) << "no frame hook clamps it";
  call_op(*g->get_component<LimitYAxis>(), "yaxischanged");
  EXPECT_EQ(g->position(), glm::vec3(4, 5, -2));
  g->set_position({4, -1, -2});
  call_op(*g->get_component<LimitYAxis>(), "yaxischanged");
  EXPECT_EQ(g->position(), glm::vec3(4, 0, -2));
}

TEST_F(SceneFx, SpinnersTurnBySpeedTimesFrameTime) {
  GameObject* g = e.create_object("Wheel");
  g->set_euler_angles({0, 30, 0});
  g->add_component<Rotation>();
  GameObject* ui = e.create_object("Spinner");
  auto* rect = ui->add_component<RectTransform>();
  ui->add_component<RotateUIImage>();
  run_for(0.5f);
  // One rotation about the object's own z axis: yaw stays, roll grows.
  glm::quat want = quat_from_euler_deg({0, 30, 0}) * quat_from_euler_deg({0, 0, 25});
  EXPECT_NEAR(glm::abs(glm::dot(g->rotation(), want)), 1, 1e-4);
  EXPECT_NEAR(rect->rotation_z, 50, 1e-3);
}

}  // namespace
}  // namespace prairie
