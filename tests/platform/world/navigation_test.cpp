/*
 * Bakes navigation meshes from small scenes and checks what agents, paths and position queries
 * make of them, then how the cache of baked meshes behaves. Scenes are built from box colliders or
 * a terrain, marked walkable or not by NavSurface, and rebuild() must run after the geometry is
 * placed and before anything asks about the mesh. Two fixtures own an engine each; the terrain one
 * also owns a cache directory, and loaded_from_cache() tells whether the last rebuild read a file
 * or baked. The tests of bad cache files rebuild twice: the first must bake, and the second must
 * hit, which proves that the bad file was replaced.
 */
#include "platform/world/navigation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <DetourNavMesh.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/test_support.h"
#include "platform/world/collider.h"
#include "platform/world/nav_cache_file.h"
#include "platform/world/terrain.h"

namespace prairie {
namespace {

// Each test gets a new engine without content, so the mesh holds just what the test places.
class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() : e(testing::bare_options()) {}
  Engine e;
  NavigationSystem& nav() { return *e.system<NavigationSystem>(); }

  GameObject* surface(const std::string& name, glm::vec3 pos, glm::vec3 size, bool walkable) {
    GameObject* g = e.create_object(name);
    g->set_position(pos);
    g->add_component<BoxCollider>()->size = size;
    g->add_component<NavSurface>()->walkable = walkable;
    return g;
  }
  // 40 m of flat ground with a wall across the middle (x in [-1, 1], z in [-6, 6]).
  void ground_with_wall() {
    // The box is 1 m thick and centred at -0.5, which puts its top, the floor agents walk on, at y
    // = 0.
    surface("Ground", {0, -0.5f, 0}, {40, 1, 40}, true);
    // Centred at half its height, the wall stands on the ground from y = 0 to 3. Not being
    // walkable, it takes floor away and adds none on its top.
    surface("Wall", {0, 1.5f, 0}, {2, 3, 12}, false);
    // A fatal assertion returns from this helper alone, so the calling test carries on after a
    // failed bake and fails at its own checks.
    ASSERT_TRUE(nav().rebuild());
  }
};

TEST_F(NavigationTest, AgentWalksAroundAnObstacleAndStopsWithinItsStoppingDistance) {
  ground_with_wall();
  GameObject* g = e.create_object("Walker");
  g->set_position({-8, 0, 0});
  auto* a = g->add_component<NavAgent>();
  a->speed = 4;
  a->stopping_distance = 0.5f;
  ASSERT_TRUE(a->is_on_navmesh());
  ASSERT_TRUE(a->set_destination({8, 0, 0}));
  EXPECT_TRUE(a->path_complete());
  // Start and goal are 16 m apart in a straight line through the wall, so a path that goes round
  // it has to be longer.
  EXPECT_GT(a->remaining_distance, 16.0f);
  float widest = 0;
  // 720 frames are 12 s, in which a speed of 4 covers up to 48 m. The way round the wall is a
  // little over 21 m, so there is time to arrive and settle.
  for (int i = 0; i < 60 * 12; ++i) {
    e.step(1.0f / 60);
    glm::vec3 p = g->position();
    // Records the farthest sideways excursion. Passing the wall's end at |z| = 6 is the proof that
    // the agent went round it.
    widest = std::max(widest, std::abs(p.z));
    // The wall's half extents are 1 and 6, so these bounds ask the agent's centre to keep 0.4 m
    // clear of it. Checking each frame catches a cut corner that the end position would hide.
    ASSERT_FALSE(std::abs(p.x) < 1.4f && std::abs(p.z) < 6.4f)
        << "walked into the wall at " << p.x << "," << p.z;
  }
  EXPECT_GT(widest, 6.0f);
  glm::vec3 end = g->position();
  // Measured on the ground plane, because the mesh may lie slightly above or below the floor.
  float left = glm::distance(glm::vec2(end.x, end.z), glm::vec2(8, 0));
  EXPECT_LE(left, 0.5f + 0.05f);
  EXPECT_GT(left, 0.3f);  // it stopped rather than walking onto the point
  EXPECT_LE(a->remaining_distance, 0.5f + 0.05f);
  glm::vec3 still = g->position();
  for (int i = 0; i < 30; ++i) e.step(1.0f / 60);
  // Exact equality is meant: an agent that has arrived must not creep or jitter, even by a
  // rounding error.
  EXPECT_EQ(g->position(), still);
  // It faces the way it walked: from the wall's corner to the goal.
  EXPECT_GT(glm::dot(g->forward(), glm::normalize(glm::vec3(8 - 1.5f, 0, -6.5f))), 0.95f);
}

TEST_F(NavigationTest, DestinationWrittenAsAFieldReplansAndPauseHoldsAgents) {
  ground_with_wall();
  GameObject* g = e.create_object("Walker");
  g->set_position({-8, 0, 10});
  auto* a = g->add_component<NavAgent>();
  // Writes the field instead of calling set_destination(). The agent has to notice the change
  // during a step, which is why has_path() is read after one.
  a->destination = {-8, 0, 14};
  e.step(0.1f);
  EXPECT_TRUE(a->has_path());
  glm::vec3 p = g->position();
  // With time stopped the agent keeps its path but must not move at all. The walk goes on when the
  // scale returns to 1.
  e.set_time_scale(0);
  for (int i = 0; i < 10; ++i) e.step(0.1f);
  EXPECT_EQ(g->position(), p);
  e.set_time_scale(1);
  // 40 steps of 0.1 s give 4 s for the 4 m from z = 10 to z = 14.
  for (int i = 0; i < 40; ++i) e.step(0.1f);
  glm::vec3 end = g->position();
  EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(-8, 14)), 0.05f);
  EXPECT_NEAR(end.y, 0.0f, 0.25f);  // on the mesh, which lies within a cell height of the ground
}

TEST_F(NavigationTest, SamplingInsideOutsideAndOnObstacles) {
  ground_with_wall();
  struct Case {
    glm::vec3 p;
    float radius;
    bool found;
  };
  // The radius is a distance in space, height included: from y = 3 the floor is out of reach for a
  // radius of 1 and within reach for 4. The ground ends at x = 20, so a point at x = 60 is 40 m
  // from it. For the last rows, 1e20 squared is 1e40, past the largest float of about 3.4e38.
  std::vector<Case> cases = {
      {{5, 0.3f, 5}, 1, true},  // on the ground
      {{5, 3, 5}, 1, false},    // too high above it for the radius
      {{5, 3, 5}, 4, true},
      {{60, 0, 0}, 5, false},    // off the edge
      {{0, 3, 0}, 1.2f, false},  // the wall's top is no floor
      // Unbounded searches, and points so far off that a squared distance overflows.
      {{5, 0.3f, 5}, std::numeric_limits<float>::infinity(), true},
      {{1e20f, 0, 0}, std::numeric_limits<float>::infinity(), false},
      {{0, -1e30f, 0}, 3e38f, false},
  };
  for (auto& c : cases) {
    auto q = NavMesh::sample_position(c.p, c.radius);
    EXPECT_EQ(q.has_value(), c.found) << c.p.x << "," << c.p.y << "," << c.p.z << " r " << c.radius;
    if (q) {
      // A found point must also lie within the radius asked for, not just within some larger
      // search box around the point.
      EXPECT_LE(glm::distance(*q, c.p), c.radius);
    }
  }
  auto q = NavMesh::sample_position({5, 0.3f, 5}, 1);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->y, 0.0f, 0.25f);
}

TEST_F(NavigationTest, SceneWithoutWalkableGeometryHasNoMeshAndAgentsFailQuietly) {
  surface("Wall", {0, 1.5f, 0}, {2, 3, 12}, false);
  // A bake with nothing walkable reports failure and leaves a null mesh, so callers must check
  // before they use mesh().
  EXPECT_FALSE(nav().rebuild());
  EXPECT_EQ(nav().mesh(), nullptr);
  EXPECT_FALSE(NavMesh::sample_position({0, 0, 0}, 100));
  GameObject* g = e.create_object("Walker");
  auto* a = g->add_component<NavAgent>();
  EXPECT_FALSE(a->is_on_navmesh());
  EXPECT_FALSE(a->set_destination({5, 0, 5}));
  EXPECT_FALSE(a->has_path());
  EXPECT_FALSE(a->warp({1, 0, 1}));
  for (int i = 0; i < 5; ++i) e.step(0.1f);
  // The refused requests must leave no trace: neither the warp nor the destination may have moved
  // the object from the origin.
  EXPECT_EQ(g->position(), glm::vec3(0));
}

// A ramp from the ground up to a 4 m platform: walkable below the slope limit only.
TEST_F(NavigationTest, SlopesSteeperThanTheLimitAreNotWalked) {
  for (float deg : {20.0f, 60.0f}) {
    // The ramp rises 4 m in both cases and its length sets the slope: about 11 m of run at 20
    // degrees and about 2.3 m at 60.
    float run = 4.0f / std::tan(glm::radians(deg));
    std::vector<glm::vec3> v = {{-10, 0, -3},      {0, 0, -3},
                                {0, 0, 3},         {-10, 0, 3},        // ground
                                {run, 4, -3},      {run, 4, 3},        // ramp top
                                {run + 10, 4, -3}, {run + 10, 4, 3}};  // platform
    // Two triangles each for ground, ramp and platform. They share the corner indices along the
    // seams and are wound so that their normals point up.
    std::vector<int> t = {0, 3, 2, 0, 2, 1, 1, 2, 5, 1, 5, 4, 4, 5, 7, 4, 7, 6};
    NavMesh m;
    // The flags go by triangle, not by index: 18 indices make 6 triangles.
    ASSERT_TRUE(m.build(v, t, std::vector<bool>(6, true)));
    auto path = m.find_path({-8, 0, 0}, {run + 8, 4, 0});
    // Both slopes give a path. Where the ramp is too steep it is a partial one that ends short of
    // the goal, so callers must look at complete and not only at whether a path came back.
    ASSERT_TRUE(path) << deg;
    EXPECT_EQ(path->complete, deg < 45) << deg;
    // The 45 only tells the two test angles apart. The limit itself comes from the default build
    // settings.
    if (deg < 45) {
      EXPECT_NEAR(path->corners.back().y, 4.0f, 0.3f);
    }
  }
}

// ---- terrain, tiles and the cache -----------------------------------------------------------

namespace fs = std::filesystem;

// Gives each test its own cache directory, named after the process and the test, so that neither
// parallel runs nor earlier ones can supply a hit. It is removed before and after the test, and a
// test that plants files before the first bake has to create it.
class TerrainNavigationTest : public ::testing::Test {
 protected:
  TerrainNavigationTest()
      : e(testing::bare_options()),
        dir(fs::temp_directory_path() /
            ("prairie-nav-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir);
    nav().set_cache_dir(dir.string());
  }
  ~TerrainNavigationTest() override { fs::remove_all(dir); }
  Engine e;
  fs::path dir;
  NavigationSystem& nav() { return *e.system<NavigationSystem>(); }

  // 240 m of gentle hills: many tiles of the default settings.
  Terrain* hills(int seed = 3, bool surface = true) {
    GameObject* g = e.create_object("Ground");
    // The object stays inactive while the fields are set, so the terrain becomes active with its
    // final size and seed instead of the defaults.
    g->set_active(false);
    auto* t = g->add_component<Terrain>();
    t->size = {240, 240};
    t->cell_size = 2;
    t->height_scale = 8;
    t->feature_size = 120;
    t->seed = seed;
    // Without the marker the terrain counts as ground by default, which one test relies on.
    if (surface) g->add_component<NavSurface>();
    g->set_active(true);
    return t;
  }
  // An obstacle by default. Tests that need a small, quick floor make one of these and set
  // walkable to true before they rebuild.
  GameObject* rock(glm::vec3 at, glm::vec3 size) {
    GameObject* g = e.create_object("Rock");
    g->set_position(at);
    g->add_component<BoxCollider>()->size = size;
    g->add_component<NavSurface>()->walkable = false;
    return g;
  }
  // Only names ending in .bin count. A leftover such as x.bin.tmp-1-0 has another extension and is
  // passed over. The directory must exist, or the iterator throws.
  size_t cached_files() const {
    size_t n = 0;
    for (auto& f : fs::directory_iterator(dir)) n += f.path().extension() == ".bin";
    return n;
  }
};

TEST_F(TerrainNavigationTest, AgentsWalkAcrossTilesOnTheGroundAndAroundRocks) {
  Terrain* t = hills();
  // A long rock across the straight line, standing on the ground.
  rock({0, t->height(0, 0) + 1, 0}, {4, 6, 60});
  ASSERT_TRUE(nav().rebuild());
  // The tests below are about crossing tiles, so this makes sure that the terrain really was split
  // into many.
  EXPECT_GT(nav().mesh()->tile_count(), 16);

  glm::vec3 from(-100, t->height(-100, 3), 3), to(100, t->height(100, -3), -3);
  auto path = nav().mesh()->find_path(from, to);
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->complete);
  // The straight line is about 200.1 m. Going round either end of the rock, at |z| = 30, takes at
  // least about 208.9 m, so 205 separates the two.
  EXPECT_GT(path->length(), 205.0f);  // it bends around the rock
  // The mesh follows the ground within its detail error and a cell or two of height.
  for (auto& c : path->corners) EXPECT_NEAR(c.y, t->height(c.x, c.z), 0.6f);
  auto q = NavMesh::sample_position({50, t->height(50, 50) + 0.5f, 50}, 1.5f);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->y, t->height(50, 50), 0.6f);

  GameObject* g = e.create_object("Walker");
  g->set_position(from);
  auto* a = g->add_component<NavAgent>();
  a->speed = 12;
  ASSERT_TRUE(a->set_destination(to));
  float worst = 0;
  // Allows 30 s, or 360 m at speed 12, and ends early once the agent has arrived.
  for (int i = 0; i < 60 * 30 && a->remaining_distance > 0.05f; ++i) {
    e.step(1.0f / 60);
    glm::vec3 p = g->position();
    // Takes the largest gap between agent and ground over the whole walk, so a jump in height at
    // one tile border is not averaged away.
    worst = std::max(worst, std::abs(p.y - t->height(p.x, p.z)));
    // The rock's half extents of 2 and 30, with 0.2 m of clearance added.
    ASSERT_FALSE(std::abs(p.x) < 2.2f && std::abs(p.z) < 30.2f) << "in the rock at " << p.z;
  }
  EXPECT_LT(glm::distance(g->position(), to), 0.5f);
  EXPECT_LT(worst, 0.6f);  // it kept to the ground across every tile
}

TEST_F(TerrainNavigationTest, TheCacheServesTheSameInputsAndRebakesChangedOnes) {
  Terrain* t = hills();
  GameObject* r = rock({20, t->height(20, 20) + 1, 20}, {6, 4, 6});
  // The listener hears progress only from a bake, so an empty list after a rebuild is a second
  // sign that the mesh was read from the cache.
  std::vector<float> heard;
  nav().set_progress_listener([&](float p) { heard.push_back(p); });

  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(nav().loaded_from_cache());
  ASSERT_GE(heard.size(), 3u);  // the bake moved from 0 to 1 in steps
  EXPECT_EQ(heard.front(), 0.0f);
  EXPECT_EQ(heard.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_EQ(nav().progress(), 1.0f);
  int polygons = nav().mesh()->polygon_count();
  int tiles = nav().mesh()->tile_count();
  glm::vec3 a(-80, t->height(-80, 10), 10), b(70, t->height(70, 60), 60);
  auto baked = nav().mesh()->find_path(a, b);
  ASSERT_TRUE(baked);
  EXPECT_EQ(cached_files(), 1u);

  // The same scene again: read, not baked, and the same mesh.
  heard.clear();
  ASSERT_TRUE(nav().rebuild());
  EXPECT_TRUE(nav().loaded_from_cache());
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(nav().mesh()->polygon_count(), polygons);
  EXPECT_EQ(nav().mesh()->tile_count(), tiles);
  auto loaded = nav().mesh()->find_path(a, b);
  ASSERT_TRUE(loaded);
  // The corners are compared exactly: the file must bring the mesh back without any loss, not
  // merely a similar one.
  EXPECT_EQ(loaded->corners, baked->corners);

  // A moved rock, and new heights: each is baked afresh.
  r->set_position(r->position() + glm::vec3(3, 0, 0));
  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(nav().loaded_from_cache());
  t->seed = 4;
  // A new seed has no effect on the heights until the terrain is rebuilt, and that must happen
  // before the navigation gathers them.
  t->rebuild();
  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(nav().loaded_from_cache());
  // One file each for the first scene, the moved rock, and the moved rock on new ground. A changed
  // input adds a file and leaves the older ones in place.
  EXPECT_EQ(cached_files(), 3u);
  // Other agent settings are another bake too.
  NavBuildSettings wide;
  wide.agent_radius = 0.8f;
  ASSERT_TRUE(nav().rebuild(wide));
  EXPECT_FALSE(nav().loaded_from_cache());
  EXPECT_EQ(cached_files(), 4u);
  // Back to the first inputs: that bake is still there.
  t->seed = 3;
  t->rebuild();
  // 20 + 3 - 3 is exact in floating point, so the rock returns to the very same position. A
  // rounding error here would make another key and a miss.
  r->set_position(r->position() - glm::vec3(3, 0, 0));
  ASSERT_TRUE(nav().rebuild());
  EXPECT_TRUE(nav().loaded_from_cache());
}

TEST_F(TerrainNavigationTest, TheCacheKeepsTheMostRecentlyUsedBakesWithinItsLimits) {
  // Room for 12 files, with a size limit of 1 GiB that these small bakes do not come near, so the
  // count alone decides.
  nav().set_cache_limits(12, uintmax_t{1} << 30);
  GameObject* ground = rock({0, -0.5f, 0}, {12, 1, 12});
  ground->get_component<NavSurface>()->walkable = true;
  ASSERT_TRUE(nav().rebuild());  // the first bake, used again below
  for (int i = 1; i <= 20; ++i) {
    // Steps of 0.25 are exact in binary, so going back to an earlier position later gives the same
    // inputs again.
    ground->set_position({0.25f * i, -0.5f, 0});
    ASSERT_TRUE(nav().rebuild()) << i;
    // At this point 11 files exist, the first bake and ten more, so nothing has been dropped yet.
    // The hit makes the first bake recent again.
    if (i == 10) {  // the first scene comes back: its bake is used, so it stays
      ground->set_position({0, -0.5f, 0});
      ASSERT_TRUE(nav().rebuild());
      EXPECT_TRUE(nav().loaded_from_cache());
    }
  }
  // Of 21 bakes 12 stay: positions 10 to 20 and the first one, which would have been the oldest
  // without its reuse at step 10.
  EXPECT_EQ(cached_files(), 12u);
  ground->set_position({0, -0.5f, 0});
  ASSERT_TRUE(nav().rebuild());
  EXPECT_TRUE(nav().loaded_from_cache());
  ground->set_position({0.25f, -0.5f, 0});  // among the oldest: gone
  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(nav().loaded_from_cache());

  // By size: room for three of these bakes, and the newest always stays.
  uintmax_t one = fs::file_size(fs::directory_iterator(dir)->path());
  // Three and a half times the size of one bake: three files fit and a fourth does not. The count
  // limit of 100 is out of play here.
  nav().set_cache_limits(100, one * 3 + one / 2);
  ground->set_position({-1, -0.5f, 0});
  ASSERT_TRUE(nav().rebuild());
  EXPECT_EQ(cached_files(), 3u);
  // One byte is less than any bake takes. The file just written is kept all the same, or the cache
  // could not serve the next load.
  nav().set_cache_limits(100, 1);
  ground->set_position({-2, -0.5f, 0});
  ASSERT_TRUE(nav().rebuild());
  EXPECT_EQ(cached_files(), 1u);
  ASSERT_TRUE(nav().rebuild());
  EXPECT_TRUE(nav().loaded_from_cache());
}

TEST_F(TerrainNavigationTest, ADamagedCacheFileIsBakedAgainAndReplaced) {
  hills();
  ASSERT_TRUE(nav().rebuild());
  fs::path file = fs::directory_iterator(dir)->path();
  // Reads the whole file, lets the callback change the bytes and writes them back. The inner block
  // closes the reader before the same file is truncated.
  auto damage = [&](const std::function<void(std::string&)>& how) {
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    how(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  std::vector<std::function<void(std::string&)>> damages = {
      [](std::string& b) { b[b.size() / 2] ^= 0x5a; },  // a flipped byte in a tile
      [](std::string& b) { b.resize(b.size() / 3); },   // cut short
      [](std::string& b) { b.resize(10); },             // hardly a header
      [](std::string& b) { b[9] = 99; },                // another format
  };
  // Each round starts from a sound file, because the rebuild of the round before has replaced the
  // damaged one.
  for (size_t k = 0; k < damages.size(); ++k) {
    damage(damages[k]);
    ASSERT_TRUE(nav().rebuild()) << k;
    EXPECT_FALSE(nav().loaded_from_cache()) << k;
    ASSERT_TRUE(nav().rebuild()) << k;
    EXPECT_TRUE(nav().loaded_from_cache()) << k << ": the bake wrote a sound file again";
  }
}

// What stands in a cache file's place may be no file at all: it is refused unread (never
// waited on, never read without end) and the bake takes its place.
TEST_F(TerrainNavigationTest, AnythingButASoundFileInTheCachesPlaceIsBakedOver) {
  GameObject* ground = rock({0, -0.5f, 0}, {12, 1, 12});
  ground->get_component<NavSurface>()->walkable = true;
  fs::create_directories(dir);
  // The name holds the key of the gathered scene and default settings in 16 hex digits. It must be
  // worked out after the ground is in place, as anything added later would change the key and
  // leave the planted entry unvisited.
  const fs::path file = dir / fmt::format("navmesh-{:016x}.bin", nav().gather().key({}));
  const fs::path elsewhere = dir / "elsewhere";
  std::ofstream(elsewhere) << "not mine";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {{"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
                        {"directory",
                         [&] {
                           // The directory is filled on purpose: a file cannot be renamed over it,
                           // and removing it as an empty directory fails too.
                           fs::create_directories(file / "inside");
                           std::ofstream(file / "inside" / "x") << "x";
                         }},
                        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
                        {"link to a file", [&] { fs::create_symlink(elsewhere, file); }},
                        {"huge file", [&] {
                           std::ofstream(file) << "PRAIRNAV";
                           fs::resize_file(file, uintmax_t{1} << 32);  // sparse: 4 GiB on no disk
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deletes a directory with its contents, but a link without following it, so the file behind
    // the link survives between rounds.
    fs::remove_all(file);
    c.plant();
    ASSERT_TRUE(nav().rebuild());
    EXPECT_FALSE(nav().loaded_from_cache());
    // Looks at the entry itself and not through a link. A mesh written through the link would
    // still show a link here.
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    ASSERT_TRUE(nav().rebuild());
    EXPECT_TRUE(nav().loaded_from_cache()) << "the bake took its place";
  }
  std::ifstream in(elsewhere);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "not mine");
}

TEST_F(TerrainNavigationTest, TemporaryFilesOfSavesThatNeverFinishedArePruned) {
  GameObject* ground = rock({0, -0.5f, 0}, {12, 1, 12});
  ground->get_component<NavSurface>()->walkable = true;
  // Makes a process id that belongs to no running process: the child ends at once, and waiting for
  // it frees its entry. It leaves by _exit so that it runs none of the test program's own cleanup.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a writer that is gone
  fs::create_directories(dir);
  const std::string base = (dir / "navmesh-0123456789abcdef.bin").string();
  // The number after .tmp- is the id of the writing process, which is how a save in progress is
  // told from an abandoned one.
  const std::string dead = base + ".tmp-" + std::to_string(child) + "-0";
  const std::string live = base + ".tmp-" + std::to_string(::getpid()) + "-99";
  // Process 1 is running on any Unix system, so the id alone would protect this file. Its age, set
  // two hours back below, is what gives it away.
  const std::string old = base + ".tmp-1-0";  // a process that runs, but an hour ago
  for (const std::string& f : {dead, live, old}) std::ofstream(f) << "half a mesh";
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));
  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(live)) << "this process may still be writing it";
  // A cache hit prunes too: a cache that is only ever read still sheds them.
  std::ofstream(dead) << "half a mesh";
  ASSERT_TRUE(nav().rebuild());
  EXPECT_TRUE(nav().loaded_from_cache());
  EXPECT_FALSE(fs::exists(dead));
}

// The checksum tells damage from a sound file, not a file made to pass it: every tile's counts
// and indices are checked before Detour (which trusts them) is given the tile.
TEST_F(TerrainNavigationTest, AForgedTileWithASoundChecksumIsBakedAgain) {
  hills();
  ASSERT_TRUE(nav().rebuild());
  const uint64_t key = nav().gather().key({});
  const fs::path file = dir / fmt::format("navmesh-{:016x}.bin", key);
  std::string sound;
  {
    std::ifstream in(file, std::ios::binary);
    sound.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Where each array of a tile starts, as Detour lays them out.
  struct Layout {
    dtMeshHeader* h;
    dtPoly* polys;
    dtPolyDetail* details;
    unsigned char* tris;
    dtBVNode* nodes;
    float* verts;
  };
  // Finds the arrays of a tile by adding up their sizes in Detour's order: header, vertices,
  // polygons, links, detail meshes, detail vertices, detail triangles, bounding volume nodes. The
  // pointers lead into the string's own buffer, so writing through them changes the tile, and they
  // hold only until the string is resized.
  auto layout = [](std::string& t) {
    // Rounds up to a multiple of 4, as each array is padded to that: 13 becomes 16 and 12 stays
    // 12.
    auto a4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
    auto* h = reinterpret_cast<dtMeshHeader*>(t.data());
    size_t at = a4(sizeof(dtMeshHeader));
    auto* verts = reinterpret_cast<float*>(t.data() + at);
    at += a4(12 * size_t(h->vertCount));
    auto* polys = reinterpret_cast<dtPoly*>(t.data() + at);
    // Steps over the links as well, since no forgery touches them.
    at += a4(sizeof(dtPoly) * size_t(h->polyCount)) + a4(sizeof(dtLink) * size_t(h->maxLinkCount));
    auto* details = reinterpret_cast<dtPolyDetail*>(t.data() + at);
    at +=
        a4(sizeof(dtPolyDetail) * size_t(h->detailMeshCount)) + a4(12 * size_t(h->detailVertCount));
    // Four bytes a triangle: three corner indices and a byte of edge flags.
    auto* tris = reinterpret_cast<unsigned char*>(t.data() + at);
    at += a4(4 * size_t(h->detailTriCount));
    return Layout{h, polys, details, tris, reinterpret_cast<dtBVNode*>(t.data() + at), verts};
  };
  struct Forgery {
    const char* what;
    std::function<void(Layout)> forge;
  };
  // Each entry spoils one kind of value in a tile that is otherwise sound. Several sit just past
  // the valid range: a neighbour is stored as its index plus one, so in a tile of 10 polygons 10
  // is the last good value and 11 is planted. Likewise 7 corners are claimed where Detour has room
  // for 6.
  const Forgery forgeries[] = {
      {"a polygon's vertex index past the tile's", [](Layout l) { l.polys[0].verts[1] = 65535; }},
      {"a neighbour past the tile's polygons",
       [](Layout l) { l.polys[0].neis[0] = static_cast<unsigned short>(l.h->polyCount + 1); }},
      {"a neighbour on no side", [](Layout l) { l.polys[0].neis[0] = DT_EXT_LINK | 0x40; }},
      {"more corners than a polygon has", [](Layout l) { l.polys[0].vertCount = 7; }},
      {"more vertices than the tile holds", [](Layout l) { l.h->vertCount += 1; }},
      {"no links", [](Layout l) { l.h->maxLinkCount = 0; }},
      {"a detail triangle's corner past its mesh", [](Layout l) { l.tris[0] = 255; }},
      {"a detail mesh past the triangles",
       [](Layout l) { l.details[0].triBase = static_cast<unsigned>(l.h->detailTriCount); }},
      {"a bounding volume naming no polygon", [](Layout l) { l.nodes[0].i = 1 << 30; }},
      {"a bounding volume skipping past the end", [](Layout l) { l.nodes[0].i = -(1 << 30); }},
      {"a vertex at infinity",
       [](Layout l) { l.verts[0] = std::numeric_limits<float>::infinity(); }},
      {"a vertex so far that distances overflow", [](Layout l) { l.verts[0] = 1e30f; }},
      {"a detail mesh with no edge on the polygon's outline",
       [](Layout l) {
         // Clears the flag byte of each triangle in the first detail mesh, so that none of their
         // edges is marked as lying on the polygon's outline.
         for (unsigned t = 0; t < l.details[0].triCount; ++t)
           l.tris[4 * (l.details[0].triBase + t) + 3] = 0;
       }},
      {"an off-mesh connection", [](Layout l) { l.h->offMeshConCount = 1; }},
      {"a tile far off the grid", [](Layout l) { l.h->x = 1 << 30; }},
  };
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.what);
    NavCacheFile parts;
    // Starts again from the sound bytes each round, so the forgeries do not add up.
    ASSERT_TRUE(decode_nav_cache(sound, key, parts, nullptr));
    // Works on copies, because sound must stay whole for the following rounds. The copies have to
    // live until the parts are encoded below.
    std::vector<std::string> tiles(parts.tiles.begin(), parts.tiles.end());
    std::string& t = tiles[tiles.size() / 2];
    f.forge(layout(t));
    parts.tiles.assign(tiles.begin(), tiles.end());
    // Encoding the parts again gives the altered tile a checksum that matches, so the load gets as
    // far as the tile checks.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << encode_nav_cache(parts);
    NavMesh m;
    std::string why;
    EXPECT_FALSE(m.load(file.string(), key, &why));
    // Finding the text at position 0 is a prefix test. The reason must name the tile, as a refusal
    // for the checksum or the key would leave the tile checks untested.
    EXPECT_EQ(why.rfind("damaged (a tile's ", 0), 0u) << why;
    ASSERT_TRUE(nav().rebuild());
    EXPECT_FALSE(nav().loaded_from_cache());
    ASSERT_TRUE(nav().rebuild());
    EXPECT_TRUE(nav().loaded_from_cache());
  }
  // Tiles so narrow that every search would walk millions of tile positions.
  for (float width : {0.05f, 0.1f}) {
    SCOPED_TRACE(width);
    NavCacheFile parts;
    ASSERT_TRUE(decode_nav_cache(sound, key, parts, nullptr));
    parts.params.tileWidth = parts.params.tileHeight = width;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << encode_nav_cache(parts);
    NavMesh m;
    std::string why;
    EXPECT_FALSE(m.load(file.string(), key, &why));
    // The two widths are stopped at different places: 0.05 fails the check of the parameters
    // alone, while 0.1 passes it and is refused for where the tiles then lie.
    EXPECT_EQ(why, width < 0.1f ? "damaged (mesh parameters)"
                                : "damaged (tiles spread past their grid)");
  }
}

TEST_F(TerrainNavigationTest, TerrainIsGroundWithoutANavSurfaceUnlessOneSaysOtherwise) {
  Terrain* t = hills(3, false);
  ASSERT_TRUE(nav().rebuild());
  EXPECT_TRUE(NavMesh::sample_position({10, t->height(10, 10), 10}, 1));
  // An explicit marker overrides the default. With the terrain taken out nothing walkable is left,
  // so the bake fails, and the query below shows that the earlier mesh does not linger.
  t->game_object().add_component<NavSurface>()->walkable = false;
  EXPECT_FALSE(nav().rebuild());
  EXPECT_FALSE(NavMesh::sample_position({10, t->height(10, 10), 10}, 1));
}

TEST_F(TerrainNavigationTest, WithoutACacheEveryLoadBakes) {
  hills();
  // An empty path turns the cache off. The second rebuild of the same scene bakes again, and the
  // directory is not even created.
  nav().set_cache_dir("");
  ASSERT_TRUE(nav().rebuild());
  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(nav().loaded_from_cache());
  EXPECT_FALSE(fs::exists(dir));
}

TEST(NavigationCache, LivesUnderTheUsersCacheDirectory) {
  // Copies the value, since the pointer from getenv may not survive a later setenv. An unset
  // variable stays distinct from an empty one, so that put() can restore either.
  auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto put = [](const char* name, const std::optional<std::string>& v) {
    if (v)
      ::setenv(name, v->c_str(), 1);
    else
      ::unsetenv(name);
  };
  auto xdg = keep("XDG_CACHE_HOME"), home = keep("HOME");
  // An absolute XDG_CACHE_HOME wins. Unset, empty or relative, it gives way to .cache under HOME,
  // and with neither variable the result is empty.
  struct Case {
    std::optional<std::string> xdg, home;
    std::string want;
  } cases[] = {
      {"/tmp/xc", "/home/rider", "/tmp/xc/prairie"},
      {std::nullopt, "/home/rider", "/home/rider/.cache/prairie"},
      {"", "/home/rider", "/home/rider/.cache/prairie"},
      {"relative/dir", "/home/rider", "/home/rider/.cache/prairie"},  // not a place to trust
      {std::nullopt, std::nullopt, ""},
  };
  for (auto& c : cases) {
    put("XDG_CACHE_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(NavigationSystem::cache_directory(), c.want);
  }
  // The checks in the loop are EXPECT, which carry on after a failure, so the environment is put
  // back for later tests even then.
  put("XDG_CACHE_HOME", xdg);
  put("HOME", home);
}

// Geometry far past any level would overflow the build's integer cell grid: it is refused
// with an error instead.
TEST_F(NavigationTest, GeometryTooLargeForTheCellGridIsRefused) {
  // At 3e38 the square's width of 6e38 already overflows a float. NaN compares false with
  // everything, so a plain test for too large would let it through. At 1e6 all numbers are finite,
  // and the square, 2,000 km across, is refused for its number of cells.
  for (float side : {1e30f, 3e38f, std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN(), 1e6f}) {
    SCOPED_TRACE(side);
    std::vector<glm::vec3> v = {
        {-side, 0, -side}, {side, 0, -side}, {side, 0, side}, {-side, 0, side}};
    std::vector<int> t = {0, 3, 2, 0, 2, 1};
    NavMesh m;
    EXPECT_FALSE(m.build(v, t, std::vector<bool>(2, true)));
  }
}

}  // namespace
}  // namespace prairie
