#include "platform/world/terrain.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/base/png_codec.h"
#include "platform/base/random.h"
#include "platform/core/content.h"
#include "platform/test_support.h"
#include "platform/world/physics.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// A height map written to a temporary file: value(i, j) in metres over `scale`, row j = 0 at
// the -z edge.
std::string write_map(const std::string& name, int w, int h, float scale,
                      const std::function<float(int, int)>& value) {
  GreyImage img;
  img.width = w;
  img.height = h;
  img.samples.resize(static_cast<size_t>(w) * h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      img.samples[static_cast<size_t>(h - 1 - j) * w + i] =
          static_cast<uint16_t>(std::lround(value(i, j) / scale * 65535));
  std::string path = (fs::temp_directory_path() / name).string();
  auto bytes = encode_png(img);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

class TerrainTest : public ::testing::Test {
 protected:
  TerrainTest() : e(testing::bare_options()) {}
  Engine e;

  // A terrain built from its fields after they are set (as content loading does).
  Terrain* terrain(const std::function<void(Terrain&)>& setup, glm::vec3 at = {0, 0, 0}) {
    GameObject* g = e.create_object("Ground");
    g->set_active(false);
    g->set_position(at);
    auto* t = g->add_component<Terrain>();
    setup(*t);
    g->set_active(true);
    return t;
  }
  PhysicsWorld& physics() { return *e.system<PhysicsWorld>(); }
};

TEST_F(TerrainTest, HeightsFollowTheGridAndItsDiagonalSplit) {
  // One cell, 4 m x 2 m, its (+x, +z) corner raised 1 m: along the split diagonal the surface
  // stays at 0, where a bilinear patch would be at 0.25.
  std::string map = write_map("terrain_corner.png", 2, 2, 1,
                              [](int i, int j) { return i == 1 && j == 1 ? 1.0f : 0.0f; });
  Terrain* t = terrain(
      [&](Terrain& t) {
        t.height_map = map;
        t.height_scale = 1;
        t.size = {4, 2};
      },
      {10, 5, 20});
  ASSERT_EQ(t->columns(), 2);
  EXPECT_EQ(t->cell(), glm::vec2(4, 2));
  glm::vec3 o = t->origin();
  EXPECT_EQ(o, glm::vec3(8, 5, 19));  // centred on the object
  struct Case {
    float u, v, h;
  } cases[] = {{0, 0, 0},         {1, 1, 1},       {0.5f, 0.5f, 0}, {0.75f, 0.75f, 0.5f},
               {0.25f, 0.25f, 0}, {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}};
  for (auto& c : cases)
    EXPECT_NEAR(t->height(o.x + c.u * 4, o.z + c.v * 2), 5 + c.h, 1e-5f) << c.u << "," << c.v;
  // Beyond the edge the border continues flat.
  EXPECT_NEAR(t->height(o.x + 50, o.z + 50), 6, 1e-5f);
  EXPECT_FALSE(t->contains(o.x - 0.1f, o.z));
  EXPECT_TRUE(t->contains(o.x + 4, o.z + 2));
  // The lower triangle is flat; the upper one rises 1 m over 4 m in x and over 2 m in z.
  EXPECT_NEAR(glm::dot(t->normal(o.x + 1, o.z + 0.5f), glm::vec3(0, 1, 0)), 1, 1e-6f);
  glm::vec3 n = t->normal(o.x + 3.5f, o.z + 1.8f);
  glm::vec3 want = glm::normalize(glm::vec3(-1.0f / 4, 1, -1.0f / 2));
  EXPECT_NEAR(glm::dot(n, want), 1, 1e-5f);
  std::remove(map.c_str());
}

TEST_F(TerrainTest, APlaneHeightMapGivesExactHeightsAndOneNormal) {
  std::string map = write_map("terrain_plane.png", 9, 5, 16, [](int i, int j) {
    return 0.5f * i + 2.0f * j;  // rises 0.25 m a metre in x, 1 m a metre in z
  });
  Terrain* t = terrain([&](Terrain& t) {
    t.height_map = map;
    t.height_scale = 16;
    t.size = {16, 8};
  });
  Random r(3);
  glm::vec3 want = glm::normalize(glm::vec3(-0.25f, 1, -1));
  for (int k = 0; k < 200; ++k) {
    float x = r.range(-8.0f, 8.0f), z = r.range(-4.0f, 4.0f);
    EXPECT_NEAR(t->height(x, z), 0.25f * (x + 8) + (z + 4), 2e-3f);
    EXPECT_NEAR(glm::dot(t->normal(x, z), want), 1, 1e-5f);
    EXPECT_NEAR(glm::dot(t->smooth_normal(x, z), want), 1, 1e-5f);
    EXPECT_NEAR(t->slope_degrees(x, z), glm::degrees(std::acos(want.y)), 0.01f);
  }
  std::remove(map.c_str());
}

TEST_F(TerrainTest, TheColliderAgreesWithTheSampledHeightAndNormal) {
  Terrain* t = terrain(
      [](Terrain& t) {
        t.size = {96, 64};
        t.cell_size = 1.5f;
        t.height_scale = 30;
        t.feature_size = 40;
        t.seed = 5;
      },
      {100, -3, -50});
  EXPECT_EQ(t->game_object().tag(), "Terrain");
  EXPECT_GT(t->max_height() - t->min_height(), 5);  // real hills, not a flat test
  Random r(9);
  glm::vec3 o = t->origin();
  for (int k = 0; k < 300; ++k) {
    float x = o.x + r.range(0.0f, 96.0f), z = o.z + r.range(0.0f, 63.0f);
    auto hit = physics().raycast({x, 100, z}, {0, -1, 0});
    ASSERT_TRUE(hit) << x << "," << z;
    EXPECT_EQ(hit->collider, t);
    EXPECT_NEAR(hit->point.y, t->height(x, z), 2e-3f) << x << "," << z;
    EXPECT_GT(glm::dot(hit->normal, t->normal(x, z)), 0.9999f) << x << "," << z;
  }
  // The smooth normal has no step where the triangle normal jumps from one cell to the next.
  float worst_face = 0, worst_smooth = 0;
  for (int k = 1; k < 60; ++k) {  // at each cell edge across x
    float x = o.x + 1.5f * k, a = x - 1e-3f, b = x + 1e-3f, z = o.z + 30.3f;
    worst_face = std::max(worst_face, glm::distance(t->normal(a, z), t->normal(b, z)));
    worst_smooth =
        std::max(worst_smooth, glm::distance(t->smooth_normal(a, z), t->smooth_normal(b, z)));
  }
  EXPECT_GT(worst_face, 0.02f);
  EXPECT_LT(worst_smooth, 0.01f);
  EXPECT_LT(worst_smooth * 10, worst_face);
  // A slanted ray meets the surface where height() says it is.
  auto hit = physics().raycast({o.x + 10, 60, o.z + 10}, {1, -1, 0.5f});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, t->height(hit->point.x, hit->point.z), 2e-3f);
}

TEST_F(TerrainTest, BodiesLandOnItAndTheColliderFollowsARebuild) {
  Terrain* t = terrain([](Terrain& t) {
    t.size = {40, 40};
    t.height_scale = 6;
    t.feature_size = 30;
  });
  GameObject* ball = e.create_object("Ball");
  ball->set_position({3, t->max_height() + 5, -2});
  ball->add_component<SphereCollider>()->radius = 0.5f;
  ball->add_component<Rigidbody>()->angular_drag = 50;
  for (int i = 0; i < 300; ++i) e.step(0.02f);
  glm::vec3 p = ball->position();
  // It rests on (or rolls along) the ground: its centre a radius above the surface.
  float gap = p.y - t->height(p.x, p.z);
  EXPECT_GT(gap, 0.3f);
  EXPECT_LT(gap, 0.75f);

  t->seed = 99;
  t->height_scale = 2;
  t->rebuild();
  auto hit = physics().raycast({-7, 50, 4}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, t->height(-7, 4), 2e-3f);
  EXPECT_LE(t->max_height(), 2.0f + 1e-4f);
}

TEST_F(TerrainTest, SeedsMakeTheirOwnHillsAndTheSameSeedTheSame) {
  auto make = [&](int seed) {
    return terrain([seed](Terrain& t) {
      t.size = {64, 64};
      t.seed = seed;
    });
  };
  Terrain *a = make(4), *b = make(4), *c = make(5);
  EXPECT_EQ(a->samples(), b->samples());
  EXPECT_NE(a->samples(), c->samples());
}

// Grids are kept between loads by their fields: a terrain built again from the same fields has
// the same ground, and a change to any field the ground comes from gives a new one.
TEST_F(TerrainTest, AKeptGridIsTakenOnlyForTheSameFieldsAndErrorsAreToldAgain) {
  auto base = [](Terrain& t) {
    t.size = {64, 64};
    t.cell_size = 2;
    t.height_scale = 20;
    t.seed = 7;
    t.feature_size = 40;
    t.octaves = 4;
    TerrainShape road;
    road.kind.value = TerrainShapeKind::kRoad;
    road.points = {{-30, 0}, {30, 4}};
    road.width = 6;
    road.depth = 0.3f;
    road.falloff = 6;
    TerrainShape pad;
    pad.points = {{-15, -15}};
    pad.radius = 6;
    pad.height = 1;
    t.shapes = {road, pad};
  };
  // Heights, and the surfaces on the road and the pad (painting is kept with the heights).
  auto ground = [](Terrain* t) {
    std::vector<float> out = t->samples();
    for (glm::vec2 p : {glm::vec2(0, 2), glm::vec2(-15, -15), glm::vec2(-15, -9)})
      out.push_back(static_cast<float>(t->surface(p.x, p.y)));
    return out;
  };
  const std::vector<float> first = ground(terrain(base));
  EXPECT_EQ(ground(terrain(base)), first);
  struct Change {
    const char* field;
    std::function<void(Terrain&)> change;
  } changes[] = {
      {"size", [](Terrain& t) { t.size.y = 60; }},
      {"cellSize", [](Terrain& t) { t.cell_size = 1; }},
      {"heightScale", [](Terrain& t) { t.height_scale = 21; }},
      {"seed", [](Terrain& t) { t.seed = 8; }},
      {"featureSize", [](Terrain& t) { t.feature_size = 41; }},
      {"octaves", [](Terrain& t) { t.octaves = 3; }},
      {"shapes", [](Terrain& t) { t.shapes.pop_back(); }},
      {"shapes/0/kind", [](Terrain& t) { t.shapes[0].kind.value = TerrainShapeKind::kRiver; }},
      {"shapes/0/points", [](Terrain& t) { t.shapes[0].points[1].y = 8; }},
      {"shapes/0/width", [](Terrain& t) { t.shapes[0].width = 9; }},
      {"shapes/0/depth", [](Terrain& t) { t.shapes[0].depth = 1; }},
      {"shapes/0/falloff", [](Terrain& t) { t.shapes[0].falloff = 3; }},
      {"shapes/1/radius", [](Terrain& t) { t.shapes[1].radius = 8; }},
      {"shapes/1/height", [](Terrain& t) { t.shapes[1].height = 3; }},
  };
  for (auto& c : changes) {
    Terrain* t = terrain([&](Terrain& t) {
      base(t);
      c.change(t);
    });
    EXPECT_NE(ground(t), first) << c.field;
    // Changed back and rebuilt in place, it has the first ground again.
    base(*t);
    t->rebuild();
    EXPECT_EQ(ground(t), first) << c.field;
  }

  // A shape left out is reported at every build, not only the first.
  for (int build = 0; build < 2; ++build) {
    uint64_t mark = LogCapture::get().mark();
    terrain([&](Terrain& t) {
      base(t);
      t.shapes[1].points = {{0, 0}, {1, 1}};
    });
    EXPECT_EQ(LogCapture::get().errors_since(mark).size(), 1u) << "build " << build;
  }
}

TEST_F(TerrainTest, ShapesFlattenCarveRaiseAndPaint) {
  Terrain* t = terrain([](Terrain& t) {
    t.size = {200, 200};
    t.height_scale = 16;
    t.feature_size = 60;
    t.rock_slope = 35;
    TerrainShape pad;
    pad.kind.value = TerrainShapeKind::kPad;
    pad.points = {{-50, -50}};
    pad.radius = 15;
    pad.height = 1;
    TerrainShape mesa;
    mesa.kind.value = TerrainShapeKind::kMesa;
    mesa.points = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    mesa.height = 12;
    mesa.falloff = 2;
    TerrainShape road;
    road.kind.value = TerrainShapeKind::kRoad;
    road.points = {{-90, 0}, {90, 0}};
    road.width = 6;
    road.depth = 0.5f;
    TerrainShape river;
    river.kind.value = TerrainShapeKind::kRiver;
    river.points = {{0, -90}, {0, -20}};
    river.width = 10;
    river.depth = 3;
    t.shapes = {pad, mesa, road, river};
  });
  // The pad is level across its disc.
  float level = t->height(-50, -50);
  for (glm::vec2 p : {glm::vec2(-60, -50), glm::vec2(-50, -38), glm::vec2(-41, -55)})
    EXPECT_NEAR(t->height(p.x, p.y), level, 1e-3f);
  // The mesa's top is flat and well above its foot, its sides are rock.
  EXPECT_NEAR(t->height(45, 45), t->height(55, 55), 1e-3f);
  EXPECT_GT(t->height(50, 50), t->height(50, 66) + 6);
  EXPECT_EQ(t->surface(61, 50), Surface::kRock);
  // The road runs level across its width and is dirt; beside it there is grass of some kind.
  for (float x : {-70.0f, -20.0f, 30.0f, 80.0f}) {
    EXPECT_NEAR(t->height(x, -2.5f), t->height(x, 2.5f), 0.05f) << x;
    EXPECT_EQ(t->surface(x, 1), Surface::kDirtRoad) << x;
    Surface off = t->surface(x, 20);
    EXPECT_TRUE(off == Surface::kGrass || off == Surface::kDryGrass || off == Surface::kRock)
        << surface_name(off);
  }
  // The river bed is water in the middle, sand at the banks, and lies below its banks.
  EXPECT_EQ(t->surface(0, -60), Surface::kWater);
  EXPECT_EQ(t->surface(4.5f, -60), Surface::kSand);
  EXPECT_LT(t->height(0, -60), t->height(12, -60) - 1.5f);
}

TEST_F(TerrainTest, WaterLevelAndSlopePaintTheGround) {
  std::string map = write_map("terrain_steps.png", 33, 3, 20, [](int i, int) {
    return i < 8 ? 0.0f : (i < 16 ? 2.0f : (i < 24 ? 2.0f + (i - 16) * 2.0f : 18.0f));
  });
  Terrain* t = terrain([&](Terrain& t) {
    t.height_map = map;
    t.height_scale = 20;
    t.size = {32, 2};
    t.water_level = 1;
  });
  // x = -16 at sample 0: water, then a bank, then flat grass, then a 63 degree climb.
  EXPECT_EQ(t->surface(-12, 0), Surface::kWater);
  Surface flat = t->surface(-4, 0);
  EXPECT_TRUE(flat == Surface::kGrass || flat == Surface::kDryGrass);
  EXPECT_EQ(t->surface(4, 0), Surface::kRock);
  std::remove(map.c_str());
}

TEST_F(TerrainTest, TheMeshMatchesTheSurfaceAndItsChunksCoverIt) {
  Terrain* t = terrain([](Terrain& t) {
    t.size = {30, 20};
    t.cell_size = 1;
  });
  TerrainMesh m = t->build_mesh();
  ASSERT_EQ(m.positions.size(), 31u * 21u);
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.colors.size(), m.positions.size());
  ASSERT_EQ(m.indices.size(), 30u * 20u * 6u);
  for (auto& p : m.positions) EXPECT_NEAR(p.y, t->height(p.x, p.z), 1e-4f);
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
              c = m.positions[m.indices[i + 2]];
    ASSERT_GT(glm::cross(b - a, c - a).y, 0) << "triangle " << i / 3 << " faces down";
    // Its middle lies on the surface: the mesh splits cells as the collider does.
    glm::vec3 mid = (a + b + c) / 3.0f;
    ASSERT_NEAR(mid.y, t->height(mid.x, mid.z), 1e-4f);
  }
  for (auto& n : m.normals) EXPECT_GT(n.y, 0);
  // Coarser meshes keep the edges; chunks of 8 cells cover the 30 x 20 grid in 4 x 3.
  TerrainMesh coarse = t->build_mesh(4);
  EXPECT_EQ(coarse.positions.size(), 9u * 6u);
  ASSERT_EQ(t->chunk_count_x(8), 4);
  ASSERT_EQ(t->chunk_count_z(8), 3);
  size_t cells = 0;
  for (int cz = 0; cz < 3; ++cz)
    for (int cx = 0; cx < 4; ++cx) cells += t->build_chunk(cx, cz, 8).indices.size() / 6;
  EXPECT_EQ(cells, 30u * 20u);
  EXPECT_TRUE(t->build_chunk(4, 0, 8).positions.empty());
}

TEST_F(TerrainTest, BadFieldsAndShapesAreReportedAndLeftOut) {
  Terrain* t = terrain([](Terrain& t) {
    t.size = {-5, 10};
    t.cell_size = 0;
    TerrainShape road;
    road.kind.value = TerrainShapeKind::kRoad;
    road.points = {{0, 0}};  // one point is no road
    TerrainShape pad;
    pad.points = {{0, 0}, {1, 1}};  // two points are neither a circle nor a polygon
    t.shapes = {road, pad};
  });
  EXPECT_EQ(t->size, glm::vec2(256, 256));
  EXPECT_EQ(t->columns(), 257);
  for (uint8_t s = 0; s < 6; ++s) (void)surface_name(static_cast<Surface>(s));

  Terrain* missing = terrain([](Terrain& t) {
    t.size = {20, 20};
    t.height_map = "/nonexistent/height.png";
  });
  EXPECT_EQ(missing->columns(), 21);  // fell back to noise

  // Numbers that are no numbers, or too far, are refused; queries far off or NaN find the edge.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  Terrain* odd = terrain([&](Terrain& t) {
    t.size = {1e30f, 50};
    t.height_scale = kNaN;
    TerrainShape pad;
    pad.points = {{kNaN, 0}};
    TerrainShape road;
    road.kind.value = TerrainShapeKind::kRoad;
    road.points = {{-1e30f, 0}, {1e30f, 0}};
    road.width = std::numeric_limits<float>::infinity();
    t.shapes = {pad, road};
  });
  EXPECT_EQ(odd->columns(), 257);
  EXPECT_LE(odd->max_height(), 20.0f);
  for (float x : {kNaN, 1e30f, -1e30f, 3.0f}) {
    EXPECT_TRUE(std::isfinite(odd->height(x, kNaN)));
    EXPECT_TRUE(std::isfinite(odd->normal(x, 1e30f).y));
    EXPECT_TRUE(std::isfinite(odd->smooth_normal(kNaN, x).y));
    (void)odd->surface(x, -1e30f);
  }
  std::vector<glm::vec3> v;
  std::vector<int> tris;
  odd->triangles({-1e30f, -1e30f}, {1e30f, 1e30f}, v, tris);
  EXPECT_EQ(tris.size(), 256u * 256u * 6u);
}

TEST(GreyPng, ReadsWhatItWritesAndRefusesDamage) {
  GreyImage img;
  img.width = 5;
  img.height = 3;
  for (int k = 0; k < 15; ++k) img.samples.push_back(static_cast<uint16_t>(k * 4000 + 17));
  std::vector<uint8_t> bytes = encode_png(img);
  GreyImage back;
  std::string why;
  ASSERT_TRUE(decode_png(bytes, back, &why)) << why;
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.samples, img.samples);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* says;
  } cases[] = {
      {"signature", [](auto& b) { b[1] = 'X'; }, "not a PNG"},
      {"truncated", [](auto& b) { b.resize(b.size() - 20); }, "end"},
      {"checksum", [](auto& b) { b[40] ^= 0x55; }, "damaged"},
      {"checksum of the header", [](auto& b) { b[25] = 2; }, "damaged"},
      {"colour",
       [](auto& b) {
         b[25] = 2;  // RGB, with the header's checksum made to fit
         uint32_t crc = static_cast<uint32_t>(crc32(0, &b[12], 17));
         for (int k = 0; k < 4; ++k) b[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
       },
       "not an 8- or 16-bit greyscale"},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> bad = bytes;
    c.spoil(bad);
    why.clear();
    EXPECT_FALSE(decode_png(bad, back, &why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
  EXPECT_FALSE(read_png("/nonexistent.png", back, &why));
}

// A height map in the content folder that is no regular file, too large, too big a picture or
// a path out of the folder is refused at once (never read without end or waited on), the
// error naming the file and why; the terrain falls back to noise.
TEST(TerrainHeightMap, OddFilesAndPathsOutOfTheContentAreRefused) {
  fs::path top = fs::temp_directory_path() / ("prairie-heightmaps-" + std::to_string(::getpid()));
  fs::remove_all(top);
  fs::path content = top / "content";
  fs::create_directories(content / "maps");
  std::ofstream(content / "build.json") << R"({"scenes": []})";
  GreyImage small{3, 3, std::vector<uint16_t>(9, 30000)};
  auto put = [](const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  put(content / "maps/good.png", encode_png(small));
  put(top / "outside.png", encode_png(small));
  ASSERT_EQ(::mkfifo((content / "maps/fifo.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", content / "maps/zero.png");
  fs::create_symlink(top / "outside.png", content / "maps/link_out.png");
  fs::create_directories(content / "maps/dir.png");
  std::ofstream(content / "maps/huge.png").close();
  fs::resize_file(content / "maps/huge.png", uintmax_t{2} << 30);  // sparse: 2 GiB of nothing
  // A header claiming 9000 x 9000 samples, its checksum made to fit.
  std::vector<uint8_t> wide = encode_png(small);
  for (int k : {16, 20}) {
    wide[k + 2] = 9000 >> 8;
    wide[k + 3] = 9000 & 0xff;
  }
  uint32_t crc = static_cast<uint32_t>(crc32(0, &wide[12], 17));
  for (int k = 0; k < 4; ++k) wide[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  put(content / "maps/wide.png", wide);

  EngineOptions o = testing::bare_options();
  o.content_dir = content.string();
  Engine e(o);
  const std::string leaves = "leaves the content folder " + content.string();
  struct Case {
    std::string map, says;
  } cases[] = {
      {"maps/good.png", ""},
      {"maps/fifo.png", "is not a regular file"},
      {"maps/dir.png", "is a directory"},
      {"maps/huge.png", "larger than 64 MiB"},
      {"maps/wide.png", "picture size 9000x9000 is out of range"},
      {"maps/zero.png", leaves},
      {"maps/link_out.png", leaves},
      {"../outside.png", leaves},
      {"maps/../../outside.png", leaves},
      {"/../outside.png", leaves},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    uint64_t mark = LogCapture::get().mark();
    GameObject* g = e.create_object("Ground");
    g->set_active(false);
    auto* t = g->add_component<Terrain>();
    t->size = {20, 20};
    t->height_map = c.map;
    g->set_active(true);
    std::string said;
    for (const LogLine& l : LogCapture::get().errors_since(mark)) said += l.text + "\n";
    if (c.says.empty()) {
      EXPECT_EQ(t->columns(), 3);
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(t->columns(), 21) << "noise instead";
    EXPECT_NE(said.find("height map " + c.map + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  fs::remove_all(top);
}

// Content: every field of the example loads; a wrong kind names its place.
TEST(TerrainContent, TheExampleLoadsAndABadKindIsNamed) {
  EngineOptions o = testing::bare_options();
  o.content_dir = testing::fixture_content();
  Engine e(o);
  GameObject* g = e.instantiate(*e.content().load<Template>("templates/terrain_ranch.json"));
  auto* t = g->get_component<Terrain>();
  ASSERT_TRUE(t);
  EXPECT_EQ(g->tag(), "Terrain");
  EXPECT_EQ(g->layer(), e.content().layers().index_of("Terrain"));
  EXPECT_EQ(t->size, glm::vec2(128, 96));
  EXPECT_EQ(t->columns(), 65);
  EXPECT_EQ(t->seed, 7);
  EXPECT_EQ(t->octaves, 3);
  EXPECT_FLOAT_EQ(t->water_level, 1.5f);
  EXPECT_FLOAT_EQ(t->rock_slope, 40);
  ASSERT_EQ(t->shapes.size(), 4u);
  EXPECT_EQ(t->shapes[1].kind.value, TerrainShapeKind::kMesa);
  EXPECT_EQ(t->shapes[3].kind.value, TerrainShapeKind::kRiver);
  EXPECT_EQ(t->surface(-45, -20), Surface::kDirtRoad);

  GameObject* r = e.instantiate(*e.content().load<Template>("templates/terrain_map.json"));
  auto* ridge = r->get_component<Terrain>();
  ASSERT_EQ(ridge->columns(), 17);
  EXPECT_EQ(ridge->cell(), glm::vec2(4, 4));
  // Rows 6 to 10 of the picture (z from -8 to 8) are the ridge, half the scale higher.
  EXPECT_NEAR(ridge->height(0, 0) - ridge->height(0, -20), 4, 1e-3f);

  LoadContext ctx;
  ctx.file = "scenes/x.json";
  std::vector<TerrainShape> shapes;
  json j = json::array({{{"kind", "lake"}}});
  try {
    FieldTraits<std::vector<TerrainShape>>::load(shapes, j, ctx, "/fields/shapes");
    FAIL() << "a lake is no terrain shape";
  } catch (const ContentError& err) {
    EXPECT_EQ(err.json_path(), "/fields/shapes/0/kind");
    EXPECT_NE(std::string(err.what()).find("\"road\""), std::string::npos);
  }
}

}  // namespace
}  // namespace prairie
