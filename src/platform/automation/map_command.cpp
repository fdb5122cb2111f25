// The map command: a top-down picture of the scene drawn from its terrain and objects, so
// documentation pictures come from the scene itself and cannot drift from it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/base/file_write.h"
#include "platform/base/png_codec.h"
#include "platform/world/terrain.h"

namespace prairie {
namespace {

// Draws a numbered route over a shaded ground picture and writes it as a PNG. The command samples
// the terrain once per pixel into an RGB canvas, turns a reflected list of objects into world
// positions, and paints lines, markers, numbers and players over it. Later drawing covers earlier
// drawing, so that order matters. The file is written only at the end, so a bad list leaves no
// picture behind.
struct Canvas {
  int w, h;
  std::vector<uint8_t> rgb;
  Canvas(int w_, int h_) : w(w_), h(h_), rgb(static_cast<size_t>(w_) * h_ * 3, 0) {}
  void put(int x, int y, std::array<uint8_t, 3> c) {
    // Clipping happens here alone, so the shapes may run over the edges or lie wholly outside the
    // canvas.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    size_t i = (static_cast<size_t>(y) * w + x) * 3;
    rgb[i] = c[0];
    rgb[i + 1] = c[1];
    rgb[i + 2] = c[2];
  }
  void disc(int cx, int cy, int r, std::array<uint8_t, 3> c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) put(cx + x, cy + y, c);
  }
  void line(int x0, int y0, int x1, int y1, std::array<uint8_t, 3> c) {
    // One step per pixel along the longer axis leaves no gaps. When both ends fall on the same
    // pixel, n is 0 and a single dot is drawn.
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; i += 1) {
      // Steps 0 to 5 are drawn, 6 to 11 skipped, and so on.
      if ((i / 6) % 2) continue;  // dashed
      float t = n ? static_cast<float>(i) / static_cast<float>(n) : 0;
      int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
      int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      disc(x, y, 1, c);
    }
  }
  // Digits 3 wide and 5 high, drawn `scale` pixels a dot.
  void number(int x, int y, int n, int scale, std::array<uint8_t, 3> c) {
    static const char* kDigits[10] = {"111101101101111", "010110010010111", "111001111100111",
                                      "111001111001111", "101101111001001", "111100111001111",
                                      "111100111101111", "111001001001001", "111101111101111",
                                      "111101111001111"};
    // The number must not be negative, since a minus sign would index outside kDigits. Each digit
    // advances four dots, three for its shape and one for the gap.
    std::string s = std::to_string(n);
    for (size_t k = 0; k < s.size(); ++k)
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (kDigits[s[k] - '0'][row * 3 + col] == '1')
            for (int dy = 0; dy < scale; ++dy)
              for (int dx = 0; dx < scale; ++dx)
                put(x + (static_cast<int>(k) * 4 + col) * scale + dx, y + row * scale + dy, c);
  }
};

std::array<uint8_t, 3> ground_colour(const Terrain& t, float x, float z) {
  std::array<uint8_t, 3> c;
  switch (t.surface(x, z)) {
    case Surface::kWater:
      c = {70, 120, 170};
      break;
    case Surface::kDirtRoad:
      c = {176, 140, 96};
      break;
    case Surface::kRock:
      c = {140, 118, 100};
      break;
    case Surface::kSand:
      c = {214, 190, 140};
      break;
    case Surface::kDryGrass:
      c = {180, 170, 100};
      break;
    default:
      c = {128, 150, 84};
      break;
  }
  // Light from the north-west, so hills and mesas stand out.
  glm::vec3 n = t.smooth_normal(x, z);
  // With a unit normal, flat ground gets about 0.64 and a slope facing the light 0.75; dry grass
  // on the flat goes from red 180 to 115. Slopes turned away stop at 0.5, so they keep their
  // colour.
  float light = std::clamp(
      0.75f + 0.6f * glm::dot(n, glm::normalize(glm::vec3(-0.5f, 1, 0.5f))) - 0.6f, 0.5f, 1.15f);
  for (auto& v : c) v = static_cast<uint8_t>(std::clamp(v * light, 0.0f, 255.0f));
  return c;
}

void map(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3 && a.size() != 4) r.bad_usage();
  const std::string& file = a[1].text;
  // The upper limit also bounds memory: 4096 pixels a side take about 50 MB of RGB.
  int pixels = a.size() == 4 ? static_cast<int>(r.whole_arg(a[3], 64, 4096)) : 800;
  Terrain* t = r.engine().find_first<Terrain>();
  if (!t) r.fail("the scene has no terrain to draw");
  glm::vec3 o = t->origin();
  float span_x = t->cell().x * static_cast<float>(t->columns() - 1);
  float span_z = t->cell().y * static_cast<float>(t->rows() - 1);
  // The longer side sets the scale for both axes, so distances are not stretched on terrain that
  // is not square.
  float span = std::max(span_x, span_z);
  Canvas c(pixels, pixels);
  // North (+z) is up.
  auto to_px = [&](glm::vec3 p, int& px, int& py) {
    // For a 400 m span on 800 pixels, a point 100 m east and 100 m north of the origin lands at
    // (200, 600).
    px = static_cast<int>((p.x - o.x) / span * static_cast<float>(pixels));
    py = static_cast<int>((1 - (p.z - o.z) / span) * static_cast<float>(pixels));
  };
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < pixels; ++x) {
      // Samples the middle of the pixel, hence the half. The row is flipped as in to_px, so ground
      // and markers line up.
      float wx = o.x + (static_cast<float>(x) + 0.5f) / static_cast<float>(pixels) * span;
      float wz = o.z + (1 - (static_cast<float>(y) + 0.5f) / static_cast<float>(pixels)) * span;
      c.put(x, y, ground_colour(*t, wx, wz));
    }
  ScriptRunner::FieldAt at = r.find_field(a[2].text);
  // The whole list is needed: a plain field or one entry such as "[2]" is refused.
  if (!at.field->is_list() || at.index >= 0) r.fail(a[2].text + " is not a list");
  size_t n = at.field->size(at.self);
  std::vector<glm::vec3> points;
  for (size_t i = 0; i < n; ++i) {
    Object* obj = HandleTable::lookup(at.field->at(at.self, i).as_handle());
    auto* g = dynamic_cast<GameObject*>(obj);
    // The list may hold objects or components; a component stands for the object that owns it.
    if (!g)
      if (auto* comp = dynamic_cast<Component*>(obj)) g = comp->owner();
    // Skipping such an entry would shift the numbers after it, which have to match the list's
    // indices.
    if (!g) r.fail(fmt::format("{}[{}] refers to no object", a[2].text, i));
    points.push_back(g->position());
  }
  for (size_t i = 1; i < points.size(); ++i) {
    int x0, y0, x1, y1;
    to_px(points[i - 1], x0, y0);
    to_px(points[i], x1, y1);
    c.line(x0, y0, x1, y1, {250, 240, 220});
  }
  // 800 pixels give 2, 1200 give 4. Markers and digits grow with the picture but never fall below
  // two pixels a dot.
  int scale = std::max(2, pixels / 300);
  // A second pass, so that no line crosses a marker.
  for (size_t i = 0; i < points.size(); ++i) {
    int x, y;
    to_px(points[i], x, y);
    c.disc(x, y, scale * 3, {40, 25, 15});
    c.disc(x, y, scale * 3 - 2, {200, 40, 30});
    c.number(x + scale * 4, y - scale * 6, static_cast<int>(i), scale, {20, 12, 8});
  }
  for (GameObject* p : r.engine().find_with_tag("Player")) {
    int x, y;
    to_px(p->position(), x, y);
    c.disc(x, y, scale * 2, {255, 255, 255});
  }
  std::vector<uint8_t> png = encode_rgb_png(pixels, pixels, c.rgb);
  std::string why;
  if (!write_file_atomically(
          file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &why))
    r.fail("could not write " + file + ": " + why);
  r.note("map", fmt::format("{} ({}x{} px, {:.0f} m across, {} places)", file, pixels, pixels, span,
                            points.size()));
}

// Registered without kPreScene, since it needs a loaded scene to draw.
[[maybe_unused]] const bool map_command_registered = [] {
  ScriptRunner::add_command("map", map,
                            {{"map FILE TYPE.FIELD [PIXELS]",
                              "write a top-down PNG of the terrain with the listed objects "
                              "numbered and joined in order"}});
  return true;
}();

}  // namespace
}  // namespace prairie
