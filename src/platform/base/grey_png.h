#pragma once
// Greyscale PNG images, 8 or 16 bits a sample: what height maps are painted as; and plain RGB
// pictures the game writes.
#include <cstdint>
#include <string>
#include <vector>

namespace prairie {

// Samples row by row from the top, widened to 16 bits (an 8-bit value v reads as v * 257).
struct GreyImage {
  int width = 0, height = 0;
  std::vector<uint16_t> samples;
};

// Decodes a non-interlaced greyscale PNG of 8 or 16 bits; false with a reason for anything
// malformed or of another form.
bool decode_grey_png(const std::vector<uint8_t>& bytes, GreyImage& out, std::string* error);
bool read_grey_png(const std::string& path, GreyImage& out, std::string* error);
// A 16-bit greyscale PNG of the image.
std::vector<uint8_t> encode_grey16_png(const GreyImage& img);
// An 8-bit RGB PNG of rows from the top, three bytes a pixel (maps drawn by the game).
std::vector<uint8_t> encode_rgb8_png(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace prairie
