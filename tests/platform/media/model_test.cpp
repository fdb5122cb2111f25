// Models: the shapes' geometry (closed, facing out, the size asked for), the part tree and its
// poses, materials taken from renderers, transform tracks on the animator's step, and broken
// models named with their place.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/base/log.h"
#include "platform/media/animation.h"
#include "platform/media/model.h"
#include "platform/media/renderer.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

EngineOptions model_fixture_options() {
  EngineOptions o;
  o.content_dir = fixture_content();
  return o;
}

ModelPart part_of(const char* shape, glm::vec3 size) {
  ModelPart p;
  p.name = "P";
  p.shape = shape;
  p.size = size;
  return p;
}

glm::vec3 lo_of(const PartMeshData& m) {
  glm::vec3 lo(1e9f);
  for (auto& p : m.positions) lo = glm::min(lo, p);
  return lo;
}
glm::vec3 hi_of(const PartMeshData& m) {
  glm::vec3 hi(-1e9f);
  for (auto& p : m.positions) hi = glm::max(hi, p);
  return hi;
}

// Twice the enclosed volume by the divergence theorem: positive only when every face points
// out, and the right size only when the surface is closed.
float volume(const PartMeshData& m) {
  float v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
              c = m.positions[m.indices[t + 2]];
    v += glm::dot(a, glm::cross(b, c)) / 6;
  }
  return v;
}

TEST(ModelShapes, AreClosedFacingOutAndTheSizeAsked) {
  const float pi = 3.14159265f;
  const glm::vec3 s(0.6f, 1.2f, 0.4f);
  struct Case {
    const char* shape;
    float volume;     // of the exact solid
    float tolerance;  // a low-poly shape holds less than the round one
  };
  const Case cases[] = {
      {"box", s.x * s.y * s.z, 1e-4f},
      {"sphere", pi / 6 * s.x * s.y * s.z, 0.25f},
      {"cylinder", pi / 4 * s.x * s.z * s.y, 0.15f},
      {"cone", pi / 12 * s.x * s.z * s.y, 0.15f},
      {"capsule", pi / 4 * s.x * s.z * (s.y - s.x) + pi / 6 * s.x * s.z * s.x, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    PartShape shape;
    ASSERT_TRUE(parse_part_shape(c.shape, &shape));
    PartMeshData m = make_part_mesh(shape, part_of(c.shape, s));
    ASSERT_FALSE(m.indices.empty());
    EXPECT_EQ(m.positions.size(), m.normals.size());
    EXPECT_EQ(m.positions.size(), m.uvs.size());
    // Flat shaded: each corner carries its own face's normal.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                cc = m.positions[m.indices[t + 2]];
      glm::vec3 n = glm::normalize(glm::cross(b - a, cc - a));
      ASSERT_GT(glm::dot(n, m.normals[m.indices[t]]), 0.999f);
    }
    float v = volume(m);
    EXPECT_GT(v, c.volume * (1 - c.tolerance));
    EXPECT_LT(v, c.volume * (1 + 1e-3f));
    glm::vec3 lo = lo_of(m), hi = hi_of(m);
    EXPECT_NEAR(hi.y - lo.y, s.y, 1e-4f);
    EXPECT_NEAR(lo.y, -s.y / 2, 1e-4f) << "centred on the pivot";
    EXPECT_LE(hi.x - lo.x, s.x + 1e-4f);
    EXPECT_GT(hi.x - lo.x, s.x * 0.85f);
  }
}

TEST(ModelShapes, ExtrusionFillsAConcaveOutlineEitherWayRoundAndLatheTurnsAProfile) {
  // An L of area 3 (a 2x2 square less a 1x1 corner), given clockwise.
  ModelPart l = part_of("extrusion", {1, 1, 0.5f});
  l.outline = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  PartMeshData m = make_part_mesh(PartShape::kExtrusion, l);
  EXPECT_NEAR(volume(m), 3 * 0.5f, 1e-4f);
  EXPECT_NEAR(lo_of(m).z, -0.25f, 1e-6f);

  // A bottle: a wide body, a narrow neck, open at neither end.
  ModelPart b = part_of("lathe", {1, 1, 1});
  b.profile = {{0.1f, 0}, {0.1f, 0.2f}, {0.03f, 0.28f}, {0.03f, 0.35f}};
  b.segments = 8;
  PartMeshData bottle = make_part_mesh(PartShape::kLathe, b);
  EXPECT_GT(volume(bottle), 0);
  EXPECT_NEAR(hi_of(bottle).y, 0.35f, 1e-6f);
  EXPECT_NEAR(hi_of(bottle).x, 0.1f, 1e-6f);
  // Turned on its side, a log lies along z; the centre is applied after the turn.
  ModelPart log = part_of("cylinder", {0.2f, 2, 0.2f});
  log.shapeRotation = quat_from_euler_deg({90, 0, 0});
  log.center = {0, 0.1f, 0};
  PartMeshData lying = make_part_mesh(PartShape::kCylinder, log);
  EXPECT_NEAR(hi_of(lying).z - lo_of(lying).z, 2, 1e-4f);
  EXPECT_NEAR(lo_of(lying).y, 0, 1e-4f);
  b.center = {0, 1, 0};
  EXPECT_NEAR(hi_of(make_part_mesh(PartShape::kLathe, b)).y, 1.35f, 1e-6f) << "centre moves it";
}

TEST(Model, PartsTurnAtTheirPivotsAndPosesFollowTheTree) {
  Engine e(model_fixture_options());
  Model* m = e.content().load<Model>("data/model_rider.json");
  ASSERT_EQ(m->parts.size(), 4u);
  EXPECT_EQ(m->parent_of(m->part_index("Hand")), m->part_index("Arm"));
  EXPECT_EQ(m->parts[m->part_index("Hat")].material,
            e.content().load<Material>("data/material_red.json"));
  EXPECT_NEAR(m->bounds_max().y, 1.5f, 1e-4f);  // the hat's tip
  EXPECT_NEAR(m->bounds_min().y, 0.7f, 1e-4f);  // the body's bottom

  auto* r = e.create_object("Rider")->add_component<ModelRenderer>();
  r->model = m;
  std::vector<glm::mat4> xf;
  r->part_transforms(xf);
  const size_t hand = static_cast<size_t>(m->part_index("Hand"));
  EXPECT_NEAR(glm::length(glm::vec3(xf[hand][3]) - glm::vec3(0.25f, 0.8f, 0)), 0, 1e-5f);

  // The arm raised forward turns about the shoulder and takes the hand with it.
  r->pose("Arm")->turn = quat_from_euler_deg({-90, 0, 0});
  r->pose("Body")->offset = {0, 1, 0};
  r->part_transforms(xf);
  EXPECT_NEAR(glm::length(glm::vec3(xf[hand][3]) - glm::vec3(0.25f, 2.3f, 0.5f)), 0, 1e-5f);
  EXPECT_EQ(r->pose("Tail"), nullptr);
  // A model given parts after it was made is posed as nothing until prepared again.
  Model grown;
  grown.parts = m->parts;
  grown.prepare();
  grown.parts.push_back(grown.parts.back());
  grown.parts.back().name = "Feather";
  r->model = &grown;
  r->part_transforms(xf);
  EXPECT_TRUE(xf.empty());
  grown.prepare();
  r->part_transforms(xf);
  EXPECT_EQ(xf.size(), 5u);
  r->model = m;
  r->reset_pose();
  r->part_transforms(xf);
  EXPECT_NEAR(xf[hand][3].y, 0.8f, 1e-5f);
}

TEST(Model, PartsDrawWithTheMaterialOfTheRendererNamedLikeThem) {
  Engine e(model_fixture_options());
  GameObject* rider = e.create_object("Rider");
  auto* r = rider->add_component<ModelRenderer>();
  r->model = e.content().load<Model>("data/model_rider.json");
  GameObject* hat = e.create_object("Hat");
  hat->set_parent(rider);
  auto* hat_renderer = hat->add_component<MeshRenderer>();
  Material straw;
  hat_renderer->sharedMaterials = {&straw};
  r->partRenderers = {Handle<MeshRenderer>(hat_renderer)};

  const size_t hat_part = static_cast<size_t>(r->model->part_index("Hat"));
  EXPECT_EQ(r->part_material(hat_part), &straw);
  // What an outfit shop does: the renderer's own copy, changed, is what the part shows.
  Texture black;
  hat_renderer->material().mainTexture = &black;
  EXPECT_EQ(r->part_material(hat_part)->mainTexture, &black);
  EXPECT_EQ(r->part_material(static_cast<size_t>(r->model->part_index("Body"))), nullptr);
  // A part in the renderer's shared content material follows it too, whatever its name.
  Material* red = e.content().load<Material>("data/material_red.json");
  hat_renderer->set_shared_material(red);
  hat_renderer->material().mainTexture = &black;
  r->model->parts[r->model->part_index("Body")].material = red;
  EXPECT_EQ(r->part_material(static_cast<size_t>(r->model->part_index("Body")))->mainTexture,
            &black);
  r->model->parts[r->model->part_index("Body")].material = nullptr;
  e.destroy_immediate(hat);
  EXPECT_EQ(r->part_material(hat_part)->color, glm::vec4(1, 0, 0, 1))
      << "the part's own material once the renderer is gone";
}

TEST(Model, ThePlayersCowboyWearsWhatTheShopPutsOnItsRenderers) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e(o);
  GameObject* player = e.instantiate(*e.content().load<Template>("templates/player.json"));
  auto* look = player->get_component<ModelRenderer>();
  ASSERT_TRUE(look && look->model);
  auto part = [&](const char* name) {
    int i = look->model->part_index(name);
    EXPECT_GE(i, 0) << name;
    return static_cast<size_t>(i);
  };
  auto renderer = [&](const char* object) {
    return player->find(object)->get_component<MeshRenderer>();
  };
  Texture waistcoat, black_hat;
  renderer("Body")->material().mainTexture = &waistcoat;
  renderer("Hat")->material().mainTexture = &black_hat;
  Material* gold = e.content().load<Material>("materials/pistol_gold.json");
  renderer("Pistol")->set_shared_material(gold);
  EXPECT_EQ(look->part_material(part("Body"))->mainTexture, &waistcoat);
  EXPECT_EQ(look->part_material(part("ArmL"))->mainTexture, &waistcoat) << "sleeves match";
  EXPECT_EQ(look->part_material(part("Hat"))->mainTexture, &black_hat);
  EXPECT_EQ(look->part_material(part("Pistol")), gold);
  EXPECT_EQ(look->part_material(part("Head")), nullptr) << "the face is no waistcoat";
  EXPECT_FALSE(renderer("Hat")->enabled()) << "the old shapes do not draw over the model";
  player->find("Hat")->set_active(false);
  EXPECT_FALSE(look->part_shown(part("Hat")));
  EXPECT_TRUE(look->part_shown(part("Body")));
}

TEST(Model, TracksPoseThePartsOnTheAnimatorStep) {
  Engine e(model_fixture_options());
  GameObject* rider = e.create_object("Rider");
  auto* r = rider->add_component<ModelRenderer>();
  r->model = e.content().load<Model>("data/model_rider.json");
  auto* a = rider->add_component<Animator>();
  a->controller = e.content().load<AnimatorController>("data/anim_rider.json");
  size_t warnings_before = 0;
  for (auto& l : LogCapture::get().lines()) warnings_before += l.level == LogLevel::kWarn;

  e.step(0.25f);  // standing: at rest
  EXPECT_EQ(r->pose("Arm")->turn, glm::quat(1, 0, 0, 0));
  a->set_bool("Moving", true);
  e.step(0.25f);  // the transition: Swing starts at 0
  EXPECT_EQ(a->current_state_name(), "Swing");
  e.step(0.5f);  // half a second in: the arm is at its 90 degree key
  EXPECT_NEAR(glm::degrees(glm::angle(r->pose("Arm")->turn)), 90, 0.5f);
  EXPECT_NEAR(r->pose("Body")->offset.y, 0.5f, 1e-4f);
  e.step(0.25f);  // 0.75 s: half way back
  EXPECT_NEAR(glm::degrees(glm::angle(r->pose("Arm")->turn)), 45, 0.5f);
  e.step(0.5f);  // looped round to 0.25 s
  EXPECT_NEAR(glm::degrees(glm::angle(r->pose("Arm")->turn)), 45, 0.5f);
  EXPECT_NEAR(r->pose("Body")->offset.y, 0.25f, 1e-4f);

  size_t warnings = 0;
  for (auto& l : LogCapture::get().lines())
    if (l.level == LogLevel::kWarn) {
      ++warnings;
      if (warnings > warnings_before) {
        EXPECT_NE(l.text.find("part 'Tail'"), std::string::npos) << l.text;
      }
    }
  EXPECT_EQ(warnings, warnings_before + 1) << "a missing part is told once";

  a->set_bool("Moving", false);
  e.step(0.1f);
  EXPECT_EQ(r->pose("Arm")->turn, glm::quat(1, 0, 0, 0)) << "a clip without tracks rests";
  EXPECT_EQ(r->pose("Body")->offset, glm::vec3(0));
}

TEST(Model, BrokenModelsNameTheirPlace) {
  struct Case {
    std::vector<ModelPart> parts;
    const char* message;
  };
  ModelPart a = part_of("box", {1, 1, 1}), b = part_of("box", {1, 1, 1});
  b.name = "B";
  ModelPart child = b;
  child.parent = "Later";
  ModelPart blob = a;
  blob.shape = "blob";
  ModelPart flat = a;
  flat.size = {1, 0, 1};
  ModelPart line = a;
  line.shape = "extrusion";
  line.outline = {{0, 0}, {1, 1}, {2, 2}};
  ModelPart lathe = a;
  lathe.shape = "lathe";
  lathe.profile = {{1, 0}};
  const Case cases[] = {
      {{a, a}, "/fields/parts/1/name: two parts are named 'P'"},
      {{child, a}, "/fields/parts/0/parent: no part named 'Later' comes before this one"},
      {{blob}, "/fields/parts/0/shape: unknown shape 'blob'"},
      {{flat}, "/fields/parts/0/size: sizes must be above zero"},
      {{line}, "/fields/parts/0/outline: an extrusion needs"},
      {{lathe}, "/fields/parts/0/profile: a lathe needs"},
  };
  for (const Case& c : cases) {
    Model m;
    m.parts = c.parts;
    try {
      m.prepare();
      ADD_FAILURE() << c.message << ": loaded";
    } catch (const ContentError& ex) {
      EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
    }
  }
}

}  // namespace
}  // namespace prairie::testing
