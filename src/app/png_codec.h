#pragma once
// PNG files for screenshots and textures: an encoder (8-bit RGBA) and a decoder for the
// common non-interlaced 8-bit forms (grey, grey+alpha, RGB, RGBA, palette), both over zlib.
#include <cstdint>
#include <string>
#include <vector>

namespace prairie {

// Pixels as 8-bit RGBA, rows top to bottom.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
  const uint8_t* at(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
  }
};

std::vector<uint8_t> encode_png(const RgbaImage& img);
// Writes atomically (a temporary file renamed over the target). False with a reason on error.
bool write_png(const std::string& path, const RgbaImage& img, std::string* error = nullptr);

// Decodes a PNG; false with a reason for anything malformed or of a form it does not read.
bool decode_png(const std::vector<uint8_t>& bytes, RgbaImage& out, std::string* error = nullptr);
bool read_png(const std::string& path, RgbaImage& out, std::string* error = nullptr);

}  // namespace prairie
