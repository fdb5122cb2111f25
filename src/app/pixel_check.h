#pragma once
// Checks on a picture of the window: that it is not blank, and that a region shows a colour.
// The window's screenshot checks use them; so can a person looking at a failing run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/png_codec.h"

namespace prairie {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// "#rrggbb" or "rrggbb" (an alpha pair after it is ignored); nothing for anything else.
std::optional<Rgb> parse_hex_rgb(std::string_view s);

// A region in fractions of the picture: x0, y0 (top left) to x1, y1.
struct Region {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// The share (0..1) of pixels in the region whose every channel is within `tolerance` of the
// colour.
double share_of_colour(const RgbaImage& img, Region r, Rgb colour, int tolerance);

// Blank: every pixel (nearly) one colour, as an unrendered or cleared window is.
bool is_blank(const RgbaImage& img, int tolerance = 4);

// How many distinct colours (after dropping the low 3 bits of each channel) the picture has,
// up to `cap`.
int colour_count(const RgbaImage& img, int cap = 1000);
// The same within a region: a model drawn there has many shades, a flat panel or sky few.
int colour_count(const RgbaImage& img, Region r, int cap = 1000);

// The share (0..1) of the region its most common colour (low 3 bits dropped) covers: near 1
// for a panel or a loading screen with a line of text, low where a model is drawn.
double most_common_share(const RgbaImage& img, Region r);

// The share (0..1) of pixels in the region that differ between two pictures of one size by
// more than `tolerance` in some channel; -1 when the sizes differ.
double share_differing(const RgbaImage& a, const RgbaImage& b, Region r, int tolerance);

}  // namespace prairie
