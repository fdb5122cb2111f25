/*
 * Measures what a screenshot shows, as shares and counts that a check can compare with a limit.
 * The region functions first turn fractions of the image into pixel bounds, then scan them row by
 * row. Counting colours works on coarse groups, while matching and comparing use a tolerance per
 * channel. Alpha plays no part in the results.
 */
#include "app/pixel_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace prairie {

std::optional<Rgb> parse_hex_rgb(std::string_view s) {
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  uint8_t v[3];
  for (int i = 0; i < 3; ++i) {
    int hi = nib(s[i * 2]), lo = nib(s[i * 2 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // Two further digits must be valid hex too, but their value is dropped: "#ff8000cc" gives 255,
  // 128, 0.
  for (size_t i = 6; i < s.size(); ++i)
    if (nib(s[i]) < 0) return std::nullopt;
  return Rgb{v[0], v[1], v[2]};
}

namespace {
struct Pixels {
  int x0, y0, x1, y1;
};
// The far edges are exclusive, so regions that meet share no pixel: 0.25 to 0.75 of 1280 covers
// columns 320 to 959. Clamping cuts off what lies outside the image, and a region may end up
// empty.
Pixels pixels_of(const RgbaImage& img, Region r) {
  auto clampi = [](double v, int hi) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, hi);
  };
  return {clampi(r.x0 * img.width, img.width), clampi(r.y0 * img.height, img.height),
          clampi(r.x1 * img.width, img.width), clampi(r.y1 * img.height, img.height)};
}
// Keeps the top five bits of each channel, so slight shading does not count as new colours. Values
// 200 to 207 fall together, but 208 starts the next group.
uint32_t colour_key(const uint8_t* p) {
  return (uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | (p[2] >> 3);
}
}  // namespace

double share_of_colour(const RgbaImage& img, Region r, Rgb c, int tol) {
  auto [x0, y0, x1, y1] = pixels_of(img, r);
  long total = 0, hits = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = img.at(x, y);
      ++total;
      if (std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol)
        ++hits;
    }
  return total ? static_cast<double>(hits) / static_cast<double>(total) : 0.0;
}

// Compares with the first pixel rather than the neighbour, so a slow gradient stops being blank
// once it drifts beyond tol. An image without pixels is blank.
bool is_blank(const RgbaImage& img, int tol) {
  if (img.pixels.empty()) return true;
  const uint8_t* first = img.at(0, 0);
  for (size_t i = 0; i < img.pixels.size(); i += 4)
    for (int k = 0; k < 3; ++k)
      if (std::abs(img.pixels[i + k] - first[k]) > tol) return false;
  return true;
}

int colour_count(const RgbaImage& img, int cap) {
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    seen.insert(colour_key(&img.pixels[i]));
    // Counting ends early here, so a result equal to a positive cap means that many or more.
    if (static_cast<int>(seen.size()) >= cap) break;
  }
  return static_cast<int>(seen.size());
}

int colour_count(const RgbaImage& img, Region r, int cap) {
  auto [x0, y0, x1, y1] = pixels_of(img, r);
  std::unordered_set<uint32_t> seen;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      seen.insert(colour_key(img.at(x, y)));
      // Returns directly, as a break would leave only the current row.
      if (static_cast<int>(seen.size()) >= cap) return cap;
    }
  return static_cast<int>(seen.size());
}

double most_common_share(const RgbaImage& img, Region r) {
  auto [x0, y0, x1, y1] = pixels_of(img, r);
  std::unordered_map<uint32_t, long> counts;
  long total = 0, best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // The running maximum is updated with each new count, which saves a second pass over the
      // map.
      best = std::max(best, ++counts[colour_key(img.at(x, y))]);
      ++total;
    }
  return total ? static_cast<double>(best) / static_cast<double>(total) : 0.0;
}

double share_differing(const RgbaImage& a, const RgbaImage& b, Region r, int tol) {
  // A real share lies between 0 and 1, so callers must test for -1 before comparing with a limit.
  // Equal sizes also let bounds worked out from `a` serve for `b`.
  if (a.width != b.width || a.height != b.height) return -1;
  auto [x0, y0, x1, y1] = pixels_of(a, r);
  long total = 0, differ = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t *p = a.at(x, y), *q = b.at(x, y);
      ++total;
      if (std::abs(p[0] - q[0]) > tol || std::abs(p[1] - q[1]) > tol || std::abs(p[2] - q[2]) > tol)
        ++differ;
    }
  // An empty region gives 0, the same as no difference.
  return total ? static_cast<double>(differ) / static_cast<double>(total) : 0.0;
}

}  // namespace prairie
