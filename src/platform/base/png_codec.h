#pragma once
// PNG files, read and written through libpng: 8-bit RGBA pictures (content textures,
// screenshots, the window's pixel checks), 16-bit grey height maps, and the RGB maps the game
// draws. Reading is bounded before anything is allocated for the pixels: the file is a
// regular file of at most kMaxPngFileBytes, and width x height at most kMaxPngPixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace prairie {

// Far more than any picture or height map of ours compresses to.
constexpr size_t kMaxPngFileBytes = size_t{64} << 20;
// The largest height map the terrain takes (8193 samples a side); no picture is larger.
constexpr uint64_t kMaxPngPixels = uint64_t{8193} * 8193;

// Pixels as 8-bit RGBA, rows top to bottom.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
  const uint8_t* at(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
  }
};

// Samples row by row from the top, 16 bits each (an 8-bit file's value v reads as v * 257).
struct GreyImage {
  int width = 0, height = 0;
  std::vector<uint16_t> samples;  // width * height
};

// Decoding: false with a reason (that names no file; the caller does) for anything damaged,
// too large or of a form the target does not take. A colour picture may be of any PNG form
// (palette, grey, 16-bit and interlaced ones are converted); a height map must be greyscale of
// 8 or 16 bits, since its samples are heights, not colours.
bool decode_png(const std::vector<uint8_t>& bytes, RgbaImage& out, std::string* error = nullptr);
bool decode_png(const std::vector<uint8_t>& bytes, GreyImage& out, std::string* error = nullptr);
// The file through the bounded regular-file reader, then decoded.
bool read_png(const std::string& path, RgbaImage& out, std::string* error = nullptr);
bool read_png(const std::string& path, GreyImage& out, std::string* error = nullptr);

// Encoding: empty when the image's size does not match its pixels. RGBA rows after the first
// are stored as differences from the row above (flat interface colours pack to almost
// nothing); grey and RGB rows unfiltered. The same pixels always give the same bytes.
std::vector<uint8_t> encode_png(const RgbaImage& img);
std::vector<uint8_t> encode_png(const GreyImage& img);
// Rows from the top, three bytes a pixel.
std::vector<uint8_t> encode_rgb_png(int width, int height, const std::vector<uint8_t>& rgb);

// encode_png, then the bytes replace the file whole (file_write.h: never written through a
// link, never half a picture). False with a reason on error.
bool write_png(const std::string& path, const RgbaImage& img, std::string* error = nullptr);

}  // namespace prairie
