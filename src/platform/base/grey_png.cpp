/*
 * Converts between PNG bytes and plain sample arrays. Decoding walks the chunks, joins the image
 * data, inflates it in one go and then undoes the row filters from top to bottom, since each row
 * may depend on the one above. Encoding goes the other way with unfiltered rows, and both public
 * encoders share one function that compresses and writes the chunks.
 */
#include "grey_png.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace prairie {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Caps the product of the sides, 67,125,249 samples, and with it the size of the buffers allocated
// from the header's numbers.
constexpr int64_t kMaxSamples = int64_t{8193} * 8193;

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
// PNG numbers are big-endian: 0x01020304 is appended as 01 02 03 04.
void put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<uint8_t>(v >> s));
}

// Returns false so that a caller can set the reason and leave in one statement; a null error
// pointer is allowed.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Picks the neighbour closest to a + b - c. For a = 10, b = 20, c = 15 the estimate is 15, so c
// wins. Ties go to a, then b, an order the PNG format fixes.
int paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

}  // namespace

// The contents of out count only when this returns true: an unknown filter in a later row fails
// after earlier rows have been stored.
bool decode_grey_png(const std::vector<uint8_t>& bytes, GreyImage& out, std::string* error) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    return fail(error, "not a PNG file");
  size_t at = 8;
  int width = 0, height = 0, depth = 0;
  std::vector<uint8_t> packed;
  bool header = false, end = false;
  while (!end) {
    // Each chunk has 12 bytes around its data: length, type and checksum, four each.
    if (at + 12 > bytes.size()) return fail(error, "the file ends inside a chunk");
    uint32_t len = be32(&bytes[at]);
    // Subtracting on the right avoids a sum that could wrap; the check above guarantees that the
    // difference is not negative.
    if (len > bytes.size() - at - 12) return fail(error, "a chunk runs past the end of the file");
    const uint8_t* type = &bytes[at + 4];
    const uint8_t* data = type + 4;
    // The checksum covers the type and the data but not the length field, hence len + 4.
    uint32_t crc = static_cast<uint32_t>(crc32(0, type, len + 4));
    if (crc != be32(data + len)) return fail(error, "a chunk is damaged (checksum mismatch)");
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (len != 13) return fail(error, "malformed header");
      width = static_cast<int>(be32(data));
      height = static_cast<int>(be32(data + 4));
      depth = data[8];
      int colour = data[9];
      // A side above the int range turns negative in the cast and is caught here. The product is
      // taken in 64 bits so it cannot overflow.
      if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxSamples)
        return fail(error, "image size " + std::to_string(be32(data)) + "x" +
                               std::to_string(be32(data + 4)) + " is out of range");
      if (colour != 0 || (depth != 8 && depth != 16))
        return fail(error, "not an 8- or 16-bit greyscale image (colour type " +
                               std::to_string(colour) + ", " + std::to_string(depth) + " bits)");
      if (data[12] != 0) return fail(error, "interlaced images are not read");
      header = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // Image data may be split over several chunks, which are pieces of one zlib stream, so they
      // are joined before inflating.
      packed.insert(packed.end(), data, data + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      end = true;
    }
    at += 12 + len;
  }
  if (!header) return fail(error, "no header chunk");
  size_t bpp = depth / 8;
  size_t stride = static_cast<size_t>(width) * bpp;
  // Each row is preceded by its filter byte: 3 pixels of 16 bits by 2 rows need (6 + 1) * 2 = 14
  // bytes.
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf got = static_cast<uLongf>(raw.size());
  // The buffer has exactly the expected size, so longer data makes uncompress fail and shorter
  // data shows up in got.
  if (uncompress(raw.data(), &got, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      got != raw.size())
    return fail(error, "the image data is damaged or short");
  out.width = width;
  out.height = height;
  out.samples.assign(static_cast<size_t>(width) * height, 0);
  std::vector<uint8_t> prev(stride, 0), row(stride);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &raw[y * (stride + 1)];
    int filter = src[0];
    if (filter > 4) return fail(error, "row " + std::to_string(y) + " has an unknown filter");
    for (size_t x = 0; x < stride; ++x) {
      // a, b and c are the restored bytes to the left, above and above left, one whole pixel
      // apart. Outside the image they count as 0, which is why prev starts out zeroed.
      int a = x >= bpp ? row[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      int v = src[1 + x];
      switch (filter) {
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4:
          v += paeth(a, b, c);
          break;
        default:
          break;
      }
      // Filter sums wrap modulo 256: a stored 250 plus a left neighbour of 10 gives 260, kept as
      // 4.
      row[x] = static_cast<uint8_t>(v);
    }
    // 16-bit samples are stored high byte first. Multiplying an 8-bit value by 257 spreads it over
    // the full range: 128 becomes 32896 and 255 becomes 65535.
    for (int x = 0; x < width; ++x)
      out.samples[static_cast<size_t>(y) * width + x] =
          depth == 16 ? static_cast<uint16_t>((row[2 * x] << 8) | row[2 * x + 1])
                      : static_cast<uint16_t>(row[x] * 257);
    // The finished row becomes the one above. The old bytes left in row do no harm, as each is
    // overwritten before it is read.
    std::swap(prev, row);
  }
  return true;
}

bool read_grey_png(const std::string& path, GreyImage& out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail(error, "cannot open the file");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return decode_grey_png(bytes, out, error);
}

namespace {
// A PNG of rows already filtered (a 0 filter byte, then the row's bytes).
std::vector<uint8_t> encode_raw_png(int width, int height, uint8_t depth, uint8_t colour,
                                    const std::vector<uint8_t>& raw) {
  // Starts as the worst-case size; compress2 replaces it with the real one, to which the buffer is
  // then cut.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zlen);
  compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6);
  z.resize(zlen);
  std::vector<uint8_t> o(kSignature, kSignature + 8);
  // The length counts the data alone, while the checksum starts at the type. An empty chunk such
  // as IEND therefore still gets a checksum.
  auto chunk = [&o](const char* type, const std::vector<uint8_t>& data) {
    put32(o, static_cast<uint32_t>(data.size()));
    size_t start = o.size();
    o.insert(o.end(), type, type + 4);
    o.insert(o.end(), data.begin(), data.end());
    put32(o, static_cast<uint32_t>(crc32(0, &o[start], static_cast<uInt>(data.size() + 4))));
  };
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(width));
  put32(ihdr, static_cast<uint32_t>(height));
  // The three zeros are the compression method, the filter method and no interlacing.
  ihdr.insert(ihdr.end(), {depth, colour, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return o;
}
}  // namespace

// The image must hold at least width * height samples, as they are read without a check.
std::vector<uint8_t> encode_grey16_png(const GreyImage& img) {
  std::vector<uint8_t> raw;
  raw.reserve((static_cast<size_t>(img.width) * 2 + 1) * img.height);
  for (int y = 0; y < img.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < img.width; ++x) {
      uint16_t v = img.samples[static_cast<size_t>(y) * img.width + x];
      raw.push_back(static_cast<uint8_t>(v >> 8));
      raw.push_back(static_cast<uint8_t>(v));
    }
  }
  return encode_raw_png(img.width, img.height, 16, 0, raw);
}

std::vector<uint8_t> encode_rgb8_png(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> raw;
  raw.reserve((static_cast<size_t>(width) * 3 + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    // The offset is computed as ptrdiff_t so that large pictures do not overflow int; rgb must
    // hold width * height * 3 bytes.
    auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3;
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(width) * 3);
  }
  return encode_raw_png(width, height, 8, 2, raw);
}

}  // namespace prairie
