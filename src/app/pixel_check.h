#pragma once
// Checks on a picture of the window: that it is not blank, and that a region shows a colour.
// The window's screenshot checks use them; so can a person looking at a failing run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/png_codec.h"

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

}  // namespace prairie
