// The desktop client's window-free parts: settings file, key bindings, PNG round trip and the
// picture checks, interface layout, built-in shapes and the fixed-step clock.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/frame_clock.h"
#include "app/key_bindings.h"
#include "app/mesh_geometry.h"
#include "app/pixel_check.h"
#include "app/ui_layout.h"
#include "app/window_settings.h"
#include "platform/base/input.h"
#include "platform/base/png_codec.h"
#include "platform/media/renderer.h"
#include "platform/media/ui.h"

namespace prairie {
namespace {

namespace fs = std::filesystem;

// The process id keeps test processes that run at once apart. The caller removes the directory at
// its end, so a failed ASSERT, which returns early, leaves it behind.
fs::path temp_dir(const char* name) {
  fs::path d = fs::temp_directory_path() /
               (std::string("prairie_client_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(WindowSettings, SaveThenLoadGivesTheSameSettings) {
  fs::path dir = temp_dir("settings");
  // The directory "nested" does not exist yet, so saving also has to create the parent directory.
  std::string path = (dir / "nested" / "settings.json").string();
  WindowSettings s;
  s.width = 1600;
  s.height = 900;
  s.fullscreen = true;
  s.volume = 0.25f;
  s.pause_on_focus_loss = false;
  ASSERT_TRUE(s.bindings.bind("jump", "j"));
  ASSERT_TRUE(save_window_settings(path, s));
  EXPECT_FALSE(fs::exists(path + ".part"));
  std::string problem;
  WindowSettings back = load_window_settings(path, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(back == s);
  EXPECT_EQ(back.bindings.key_for("jump"), "j");
  fs::remove_all(dir);
}

TEST(WindowSettings, SavingWritesThroughNoLink) {
  fs::path dir = temp_dir("settings_link");
  std::string path = (dir / "settings.json").string();
  std::ofstream(dir / "elsewhere") << "keep";
  // At the file itself, and where a temporary file beside it might be made.
  fs::create_symlink(dir / "elsewhere", path);
  // Both links point at a file holding "keep". Writing through either one would change that text,
  // so the test reads it back afterwards and also checks that this second link is still there,
  // neither replaced nor removed.
  fs::create_symlink(dir / "elsewhere", path + ".part");
  WindowSettings s;
  s.width = 1600;
  ASSERT_TRUE(save_window_settings(path, s));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(load_window_settings(path).width, 1600);
  std::ifstream in(dir / "elsewhere");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  EXPECT_TRUE(fs::is_symlink(path + ".part"));
  for (auto& f : fs::directory_iterator(dir))
    EXPECT_EQ(f.path().filename().string().find(".tmp-"), std::string::npos) << f.path();
  fs::remove_all(dir);
}

TEST(WindowSettings, BadFilesFallBackToDefaultsAndBadValuesAreBroughtIntoRange) {
  fs::path dir = temp_dir("bad_settings");
  std::string path = (dir / "settings.json").string();
  EXPECT_TRUE(load_window_settings(path) == WindowSettings{})
      << "a missing file gives the defaults";

  std::ofstream(path) << "{ not json";
  std::string problem;
  EXPECT_TRUE(load_window_settings(path, &problem) == WindowSettings{});
  EXPECT_NE(problem.find(path), std::string::npos) << problem;

  // Valid JSON with bad values: width 10 is raised to 320, height 1e30 cut to 16384 and volume 7
  // to 1, while a string given for a boolean leaves the default. The bindings are judged one by
  // one, so "sprint" takes "q" although its neighbours are refused.
  std::ofstream(path, std::ios::trunc)
      << R"({"resolution": [10, 1e30], "volume": 7, "fullscreen": "yes",
      "bindings": {"jump": "not a key", "fire": "escape", "sprint": "q", "fly": "x"}})";
  WindowSettings s = load_window_settings(path, &problem);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 16384);
  EXPECT_EQ(s.volume, 1.0f);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.bindings.key_for("jump"), "space");
  EXPECT_EQ(s.bindings.key_for("fire"), "f") << "the pause key cannot be taken";
  EXPECT_EQ(s.bindings.key_for("sprint"), "q");
  fs::remove_all(dir);
}

// Scripts accept exactly the key names the window feeds.
TEST(KeyBindings, TheWindowsKeyNamesAreTheOnesScriptsAccept) {
  for (std::string_view name : Input::key_names()) EXPECT_NE(keycode_of(name), 0) << name;
  for (int32_t base : {0, 0x40000000})
    for (int32_t code = base; code < base + 512; ++code) {
      // SDL gives a key without a character the code 0x40000000 plus its scancode, and scancodes
      // stay below 512, so the two ranges cover the low character codes and the scancode-based
      // ones. An empty name marks a key the window does not feed.
      std::string name = key_name_of(code);
      EXPECT_TRUE(name.empty() || Input::is_key_name(name)) << name;
    }
}

// game_keys_for turns a pressed key into the default key name of the action bound to it, so the
// game can go on asking for "w" whatever key the player chose.
TEST(KeyBindings, ReboundKeysReachTheGameUnderTheirActionsDefaultName) {
  KeyBindings b;
  EXPECT_EQ(b.game_keys_for("w"), std::vector<std::string>{"w"});
  EXPECT_EQ(b.game_keys_for("p"), std::vector<std::string>{"p"})
      << "keys of no action pass through";
  ASSERT_TRUE(b.bind("move_forward", "up"));
  EXPECT_EQ(b.game_keys_for("up"), std::vector<std::string>{"w"});
  EXPECT_TRUE(b.game_keys_for("w").empty()) << "the old key no longer moves forward";
  // Taking another action's key swaps them, so no key does two things.
  ASSERT_TRUE(b.bind("jump", "e"));
  EXPECT_EQ(b.key_for("jump"), "e");
  EXPECT_EQ(b.key_for("mount"), "space");
  // jump starts on space and mount on e. After the swap a press of e reaches the game as "space",
  // and a press of space as "e".
  EXPECT_EQ(b.game_keys_for("e"), std::vector<std::string>{"space"});
  EXPECT_EQ(b.game_keys_for("space"), std::vector<std::string>{"e"});
  EXPECT_FALSE(b.bind("jump", "escape"));
  EXPECT_FALSE(b.bind("teleport", "t"));
}

TEST(KeyBindings, KeyNamesMatchTheInputLayersSpelling) {
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {{SDLK_a, "a"},
               {SDLK_z, "z"},
               {SDLK_0, "0"},
               {SDLK_SPACE, "space"},
               {SDLK_ESCAPE, "escape"},
               {SDLK_RETURN, "return"},
               {SDLK_LSHIFT, "left shift"},
               {SDLK_UP, "up"},
               {SDLK_TAB, "tab"},
               {SDLK_F1, "f1"},
               {SDLK_F12, "f12"}};
  for (auto& c : cases) {
    EXPECT_EQ(key_name_of(c.code), c.name);
    EXPECT_EQ(keycode_of(c.name), c.code) << c.name;
  }
  EXPECT_EQ(key_name_of(SDLK_PRINTSCREEN), "");
  EXPECT_EQ(keycode_of("nope"), 0);
  for (auto& a : KeyBindings::actions()) EXPECT_TRUE(is_known_key(a.default_key)) << a.name;
}

// Red depends on x, green on y, blue on both, and alpha falls from 255 to 219, so swapped axes or
// channels change the bytes. Blue may wrap, as at x 36, y 19, where 55 * 5 = 275 becomes 19. That
// does no harm, because the tests only compare for equality.
RgbaImage test_picture() {
  RgbaImage img;
  img.width = 37;  // odd sizes catch stride mistakes
  img.height = 23;
  img.pixels.resize(img.width * img.height * 4);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t* p = &img.pixels[(y * img.width + x) * 4];
      p[0] = static_cast<uint8_t>(x * 7);
      p[1] = static_cast<uint8_t>(y * 11);
      p[2] = static_cast<uint8_t>((x ^ y) * 5);
      p[3] = static_cast<uint8_t>(255 - x);
    }
  return img;
}

TEST(Png, EncodedPicturesDecodeToTheSamePixelsAndDamageIsCaught) {
  RgbaImage img = test_picture();
  std::vector<uint8_t> bytes = encode_png(img);
  RgbaImage back;
  std::string err;
  ASSERT_TRUE(decode_png(bytes, back, &err)) << err;
  EXPECT_EQ(back.width, img.width);
  EXPECT_EQ(back.height, img.height);
  EXPECT_EQ(back.pixels, img.pixels);

  std::vector<uint8_t> damaged = bytes;
  // One flipped bit halfway through the file must fail the decode instead of giving slightly wrong
  // pixels. PNG stores a CRC with each chunk, which makes such a change detectable.
  damaged[damaged.size() / 2] ^= 0x40;
  EXPECT_FALSE(decode_png(damaged, back, &err));
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  EXPECT_FALSE(decode_png(cut, back, &err));
  EXPECT_FALSE(decode_png({1, 2, 3}, back, &err));

  fs::path dir = temp_dir("png");
  std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(write_png(path, img, &err)) << err;
  ASSERT_TRUE(read_png(path, back, &err)) << err;
  EXPECT_EQ(back.pixels, img.pixels);
  fs::remove_all(dir);
}

TEST(PixelCheck, FindsAPanelsColourInItsRegionAndTellsBlankPictures) {
  RgbaImage img;
  img.width = 100;
  img.height = 50;
  img.pixels.assign(100 * 50 * 4, 0);
  for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  EXPECT_TRUE(is_blank(img));
  Rgb panel = *parse_hex_rgb("#f3e3c3");
  // The panel fills columns 25 to 74 and rows 10 to 39, which is the region 0.25 to 0.75 by 0.2 to
  // 0.8. That is 1500 of 5000 pixels, the 0.3 expected over the whole picture, and leaves 0.7
  // black.
  for (int y = 10; y < 40; ++y)
    for (int x = 25; x < 75; ++x) {
      uint8_t* p = &img.pixels[(y * 100 + x) * 4];
      p[0] = panel.r, p[1] = panel.g, p[2] = panel.b;
    }
  EXPECT_FALSE(is_blank(img));
  EXPECT_DOUBLE_EQ(share_of_colour(img, {0.25, 0.2, 0.75, 0.8}, panel, 4), 1.0);
  EXPECT_DOUBLE_EQ(share_of_colour(img, {0, 0, 0.25, 1}, panel, 4), 0.0);
  EXPECT_NEAR(share_of_colour(img, {0, 0, 1, 1}, panel, 4), 0.3, 1e-9);
  EXPECT_DOUBLE_EQ(share_of_colour(img, {0.25, 0.2, 0.75, 0.8}, {0xf0, 0xe0, 0xc0}, 4), 1.0)
      << "within tolerance";
  EXPECT_EQ(colour_count(img), 2);

  // A model's shades against a flat panel; a change shows as a differing share.
  EXPECT_EQ(colour_count(img, {0.25, 0.2, 0.75, 0.8}), 1);
  EXPECT_DOUBLE_EQ(most_common_share(img, {0.25, 0.2, 0.75, 0.8}), 1.0);
  EXPECT_NEAR(most_common_share(img, {0, 0, 1, 1}), 0.7, 1e-9) << "the black around it";
  RgbaImage other = img;
  for (int x = 0; x < 50; ++x) other.pixels[(20 * 100 + x) * 4] = static_cast<uint8_t>(x * 5);
  // The region is row 20 alone, 50 pixels. With the low three bits dropped, the reds 0 to 120 on
  // black give 16 values and 125 to 245 on the panel another 16. The value 15 occurs in both but
  // with different green and blue, so 32 colours count.
  EXPECT_EQ(colour_count(other, {0, 0.4, 0.5, 0.42}), 32) << "the ramp, low bits dropped";
  EXPECT_LT(most_common_share(other, {0, 0.4, 0.5, 0.42}), 0.1);
  // Over black, reds 0 and 5 are within 6. Against the panel's 243, reds 240 and 245 are, while
  // 235 is 8 off. Four of the 50 pixels therefore count as equal.
  EXPECT_NEAR(share_differing(img, other, {0, 0.4, 0.5, 0.42}, 6), 46.0 / 50, 1e-9)
      << "the steps nearest black and the panel's red are within tolerance";
  EXPECT_DOUBLE_EQ(share_differing(img, other, {0, 0, 1, 0.3}, 6), 0.0);
  RgbaImage small = img;
  small.width = 50;
  EXPECT_EQ(share_differing(img, small, {0, 0, 1, 1}, 6), -1) << "pictures of two sizes";

  // Five digits and a non-hex digit are refused. The leading # may be missing, and eight digits
  // are accepted too.
  EXPECT_FALSE(parse_hex_rgb("#f3e3c"));
  EXPECT_FALSE(parse_hex_rgb("#f3e3cg"));
  EXPECT_TRUE(parse_hex_rgb("f3e3c3ff"));
}

TEST(UiLayout, RectsFollowAnchorsPivotsAndTheCanvasScale) {
  EXPECT_FLOAT_EQ(canvas_scale({1280, 720}, {1280, 720}), 1);
  EXPECT_FLOAT_EQ(canvas_scale({2560, 1440}, {1280, 720}), 2);
  UiRect parent{{0, 0}, {1280, 720}};
  RectTransform centred;  // a 900x520 panel in the middle
  centred.size_delta = {900, 520};
  // The centre (640, 360) less half the size (450, 260) gives (190, 100).
  UiRect r = place_rect(parent, centred);
  EXPECT_EQ(r.min, glm::vec2(190, 100));
  EXPECT_EQ(r.max, glm::vec2(1090, 620));

  RectTransform stretched;
  stretched.anchor_min = {0, 0};
  stretched.anchor_max = {1, 1};
  stretched.size_delta = {-20, -20};
  // size_delta is added to the span between the anchors: the parent is 200 by 100, so -20 leaves
  // 180 by 80, centred with 10 free on each side.
  r = place_rect({{100, 100}, {300, 200}}, stretched);
  EXPECT_EQ(r.min, glm::vec2(110, 110));
  EXPECT_EQ(r.max, glm::vec2(290, 190));

  RectTransform corner;  // bottom-left anchored, pivot at its own corner, moved in
  corner.anchor_min = corner.anchor_max = {0, 0};
  corner.pivot = {0, 0};
  corner.anchored_position = {10, 20};
  corner.size_delta = {50, 30};
  r = place_rect(parent, corner);
  EXPECT_EQ(r.min, glm::vec2(10, 20));
  EXPECT_EQ(r.max, glm::vec2(60, 50));
}

TEST(MeshGeometry, BuiltInShapesHaveTheirStandardSizesAndUnitNormals) {
  struct Case {
    const char* name;
    glm::vec3 extent;  // full size along x, y, z
  } cases[] = {{"box", {1, 1, 1}},
               {"sphere", {1, 1, 1}},
               {"capsule", {1, 2, 1}},
               {"cylinder", {1, 2, 1}},
               {"plane", {10, 0, 10}}};
  for (auto& c : cases) {
    MeshData m = builtin_mesh(c.name);
    ASSERT_FALSE(m.indices.empty()) << c.name;
    EXPECT_EQ(m.indices.size() % 3, 0u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4) << c.name;
    }
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << c.name;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(hi[k] - lo[k], c.extent[k], 1e-3) << c.name << " axis " << k;
  }
  EXPECT_TRUE(builtin_mesh("teapot").indices.empty());
}

TEST(MeshGeometry, ContentMeshesDropTrianglesThatPointOutside) {
  Mesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Only the first triangle stays: index 7 is past the three vertices and -1 is negative. The
  // whole triangle goes, not just the bad index, so the rest stay in threes.
  m.indices = {0, 2, 1, 0, 1, 7, 0, -1, 2};
  MeshData d = mesh_from_asset(m);
  EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 2, 1}));
  for (auto& v : d.vertices) EXPECT_NEAR(std::abs(v.normal.y), 1, 1e-5);
}

TEST(FrameClock, RunsWholeStepsAndDropsTheBacklogOfAStall) {
  FrameClock c(0.01, 0.25, 8);
  EXPECT_EQ(c.advance(0.005), 0);
  EXPECT_EQ(c.advance(0.005), 1) << "half steps add up";
  EXPECT_EQ(c.advance(0.035), 3);
  // Of the 0.035 s three steps use 0.03, and the remaining 0.005 waits for the next call.
  EXPECT_NEAR(c.backlog(), 0.005, 1e-9);
  EXPECT_EQ(c.advance(5.0), 8) << "a stall runs at most the step limit";
  EXPECT_EQ(c.backlog(), 0) << "and the rest is dropped, not replayed";
  EXPECT_EQ(c.advance(-1), 0);
  FrameClock vsync(1.0 / 60);
  int total = 0;
  // Even frames are 10 microseconds short and odd ones as much too long, so a pair lasts two
  // steps. The first frame is a short one, and a step lost or added on the way would show in the
  // total.
  for (int i = 0; i < 600; ++i) total += vsync.advance(1.0 / 60 + (i % 2 ? 1e-5 : -1e-5));
  EXPECT_EQ(total, 600) << "a 60 Hz display gives one step a frame despite jitter";
}

}  // namespace
}  // namespace prairie
