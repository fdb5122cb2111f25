// Renderers' own material copies and the main camera lookup.
#include <gtest/gtest.h>

#include "platform/media/renderer.h"
#include "platform/test_support.h"
#include "platform/world/camera.h"

namespace prairie::testing {
namespace {

// Checks that a renderer's material() hands out a private copy made from the shared material, so
// changes show in what that renderer draws and nowhere else. Two renderers share one loaded
// material, and only the first is changed, which leaves the second and the shared one as controls.
// The camera test then moves the main camera lookup through its choices by adding, tagging and
// switching off cameras.
TEST(RendererTest, EachRendererChangesOnlyItsOwnMaterialCopy) {
  Engine e(fixture_options());
  Material* red = e.content().load<Material>("data/material_red.json");
  EXPECT_EQ(red->texture_offset("_MainTex"), glm::vec2(0.25f, 0));
  auto* a = e.create_object("A")->add_component<MeshRenderer>();
  auto* b = e.create_object("B")->add_component<MeshRenderer>();
  a->sharedMaterials = {red};
  b->sharedMaterials = {red};

  Texture tex;
  a->material().set_texture_offset("_MainTex", {0.5f, 0.75f});
  a->material().set_texture("_MainTex", &tex);
  a->material().color.a = 0.5f;
  EXPECT_EQ(a->material().mainTextureOffset, glm::vec2(0.5f, 0.75f));
  EXPECT_EQ(a->drawn_material(0)->mainTexture, &tex);
  EXPECT_EQ(a->material().source(), red);
  EXPECT_EQ(red->mainTextureOffset, glm::vec2(0.25f, 0)) << "the shared material is untouched";
  EXPECT_EQ(red->color.a, 1);
  EXPECT_EQ(b->drawn_material(0), red);
  EXPECT_EQ(b->material().texture_offset("_MainTex"), glm::vec2(0.25f, 0))
      << "b's copy starts from the shared one";

  // Named properties other than the main texture keep their own values; unknown ones read neutral.
  a->material().set_texture_scale("_DetailTex", {2, 2});
  EXPECT_EQ(a->material().texture_scale("_DetailTex"), glm::vec2(2, 2));
  EXPECT_EQ(a->material().texture_scale("_Other"), glm::vec2(1, 1));

  // Setting a material drops the old copy.
  a->set_material(red);
  // This has to be asked before the next material() call, which makes a new copy.
  EXPECT_FALSE(a->has_material_instance());
  EXPECT_EQ(a->material().mainTextureOffset, glm::vec2(0.25f, 0));
}

TEST(CameraTest, MainIsTheTaggedLiveCameraElseTheFirstLiveOne) {
  Engine e(bare_options());
  EXPECT_EQ(Camera::main(), nullptr);
  auto* plain = e.create_object("Plain")->add_component<Camera>();
  EXPECT_EQ(Camera::main(), plain);
  GameObject* m = e.create_object("Main");
  // The tagged camera is created second, so it can win only by its tag and not by its place in the
  // order.
  m->set_tag("MainCamera");
  auto* main = m->add_component<Camera>();
  EXPECT_EQ(Camera::main(), main);
  m->set_active(false);
  EXPECT_EQ(Camera::main(), plain);
  // Here the component is disabled while its object stays active; above, the object was switched
  // off. Either way the camera no longer counts as live.
  plain->set_enabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace prairie::testing
