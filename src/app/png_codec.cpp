/*
 * Converts pictures between RGBA pixels and PNG bytes, with zlib doing the compression and the
 * checksums. Encoding filters the rows into one buffer, deflates it as a whole and wraps it in
 * chunks. Decoding runs the other way: it walks the chunks, joins the compressed pieces, inflates
 * them to the exact size the header implies, then undoes the row filters and widens each pixel to
 * RGBA. The file functions wrap these two, and a failure comes back as false with a reason, which
 * the caller may decline by passing a null pointer.
 */
#include "app/png_codec.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/file_read.h"

namespace prairie {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A screenshot is at most a few thousand pixels a side; this bounds what a damaged or hostile
// header can make us allocate.
constexpr uint32_t kMaxPictureSide = 8192;
// The largest picture of that size compresses to far less than this.
constexpr size_t kMaxPngBytes = size_t{64} << 20;

// PNG numbers are stored high byte first, so 258 goes out as 0, 0, 1, 2.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get_u32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The length counts the data alone, but the checksum covers type and data, which is why `start` is
// taken after the length has been written.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<uint32_t>(crc));
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. With a = 10, b = 20, c = 12
// the guess is 18, the distances are 8, 2 and 6, and b wins. The tie order is part of the format,
// so changing it would corrupt decoded rows.
uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

// Trusts the caller that `pixels` holds width * height * 4 bytes; write_png checks this before
// calling.
std::vector<uint8_t> encode_png(const RgbaImage& img) {
  std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, static_cast<uint32_t>(img.width));
  put_u32(ihdr, static_cast<uint32_t>(img.height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
  put_chunk(out, "IHDR", ihdr);

  // Each row gets the "up" filter: flat interface colours then compress to almost nothing.
  size_t stride = static_cast<size_t>(img.width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * img.height);
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* row = img.pixels.data() + y * stride;
    // The filter byte leads each row. The first row has nothing above it and is stored as it is
    // (0); later rows hold differences from the row above (2).
    raw.push_back(y == 0 ? 0 : 2);
    if (y == 0) {
      raw.insert(raw.end(), row, row + stride);
    } else {
      const uint8_t* prev = row - stride;
      // The difference wraps at 256: 5 under 250 is stored as 11, and the decoder's 250 + 11 wraps
      // back to 5.
      for (size_t i = 0; i < stride; ++i) raw.push_back(static_cast<uint8_t>(row[i] - prev[i]));
    }
  }
  // compressBound gives the worst case; compress2 then replaces `packed_size` with the length
  // really used, so the buffer is trimmed after it.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

bool write_png(const std::string& path, const RgbaImage& img, std::string* error) {
  if (img.width <= 0 || img.height <= 0 ||
      img.pixels.size() != static_cast<size_t>(img.width) * img.height * 4)
    return fail(error, "the picture has no pixels");
  std::vector<uint8_t> bytes = encode_png(img);
  // The temporary file sits beside the target, so the rename stays within one directory.
  std::string tmp = path + ".part";
  {
    // The inner block closes the stream before the rename touches the file.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return fail(error, "cannot create the file");
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) return fail(error, "cannot write the file");
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return fail(error, "cannot move the file into place");
  }
  return true;
}

// `out` is left alone until the pixel data has inflated to the right size. A bad filter or palette
// index found after that returns false with `out` partly filled.
bool decode_png(const std::vector<uint8_t>& b, RgbaImage& out, std::string* error) {
  if (b.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), b.begin()))
    return fail(error, "not a PNG file");
  size_t pos = 8;
  uint32_t w = 0, h = 0;
  int depth = 0, ctype = -1, interlace = 0;
  std::vector<uint8_t> idat, palette, trns;
  bool ended = false;
  while (!ended) {
    // Twelve bytes is the smallest chunk: length, type and checksum around no data.
    if (pos + 12 > b.size()) return fail(error, "the file is cut short");
    uint32_t len = get_u32(&b[pos]);
    // Subtracting from the size, which the line above made possible, keeps a huge length from
    // wrapping a sum.
    if (len > b.size() - pos - 12) return fail(error, "a chunk runs past the end of the file");
    const uint8_t* type = &b[pos + 4];
    const uint8_t* data = &b[pos + 8];
    uLong crc = crc32(0, type, len + 4);
    if (crc != get_u32(data + len)) return fail(error, "a chunk is damaged (checksum)");
    // Chunk types not named here are skipped once their checksum holds. Without an IHDR the size
    // stays 0 and is refused after the loop.
    if (!std::memcmp(type, "IHDR", 4)) {
      if (len != 13) return fail(error, "bad header");
      w = get_u32(data);
      h = get_u32(data + 4);
      depth = data[8];
      ctype = data[9];
      interlace = data[12];
    } else if (!std::memcmp(type, "PLTE", 4)) {
      palette.assign(data, data + len);
    } else if (!std::memcmp(type, "tRNS", 4)) {
      trns.assign(data, data + len);
    } else if (!std::memcmp(type, "IDAT", 4)) {
      // The compressed stream may be split over several chunks at any byte, so the pieces are
      // joined before inflating.
      idat.insert(idat.end(), data, data + len);
    } else if (!std::memcmp(type, "IEND", 4)) {
      ended = true;
    }
    pos += 12 + len;
  }
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide)
    return fail(error, "bad picture size");
  if (depth != 8 || interlace != 0)
    return fail(error, "only 8-bit, non-interlaced pictures are read");
  // Samples are 8 bits, so this is also the bytes per stored pixel; a palette pixel is one index
  // byte.
  int channels = 0;
  switch (ctype) {
    case 0:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 3:
      channels = 1;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      return fail(error, "unknown colour type");
  }
  if (ctype == 3 && (palette.empty() || palette.size() % 3))
    return fail(error, "the palette is missing");
  size_t stride = static_cast<size_t>(w) * channels;
  // Too much data makes uncompress fail, and too little shows in `raw_size`, so a mismatch either
  // way is refused.
  std::vector<uint8_t> raw((stride + 1) * h);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
      raw_size != raw.size())
    return fail(error, "the pixel data is damaged");

  // The filters count the row above the first one as zeros.
  std::vector<uint8_t> cur(stride), prev(stride, 0);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  // Filling with 255 makes grey and RGB pixels opaque, since their cases below write three bytes
  // only.
  out.pixels.assign(static_cast<size_t>(w) * h * 4, 255);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = &raw[y * (stride + 1)];
    uint8_t filter = src[0];
    ++src;
    for (size_t i = 0; i < stride; ++i) {
      // `a` is the same channel one pixel to the left, `c` the one above that; both are 0 for the
      // first pixel.
      int a = i >= static_cast<size_t>(channels) ? cur[i - channels] : 0;
      int up = prev[i];
      int c = i >= static_cast<size_t>(channels) ? prev[i - channels] : 0;
      switch (filter) {
        case 0:
          cur[i] = src[i];
          break;
        case 1:
          cur[i] = static_cast<uint8_t>(src[i] + a);
          break;
        case 2:
          cur[i] = static_cast<uint8_t>(src[i] + up);
          break;
        case 3:
          cur[i] = static_cast<uint8_t>(src[i] + ((a + up) >> 1));
          break;
        case 4:
          cur[i] = static_cast<uint8_t>(src[i] + paeth(a, up, c));
          break;
        default:
          return fail(error, "unknown row filter");
      }
    }
    uint8_t* dst = &out.pixels[static_cast<size_t>(y) * w * 4];
    for (uint32_t x = 0; x < w; ++x, dst += 4) {
      const uint8_t* p = &cur[x * channels];
      switch (ctype) {
        case 0:
          dst[0] = dst[1] = dst[2] = p[0];
          break;
        case 4:
          dst[0] = dst[1] = dst[2] = p[0];
          dst[3] = p[1];
          break;
        case 2:
          std::memcpy(dst, p, 3);
          break;
        case 6:
          std::memcpy(dst, p, 4);
          break;
        case 3: {
          size_t k = p[0];
          // The last byte of the entry must exist: with two colours (6 bytes) index 1 ends at 5
          // and passes, index 2 ends at 8 and fails.
          if (k * 3 + 2 >= palette.size()) return fail(error, "a colour is outside the palette");
          std::memcpy(dst, &palette[k * 3], 3);
          // The transparency table may be shorter than the palette; colours past its end are
          // opaque.
          dst[3] = k < trns.size() ? trns[k] : 255;
          break;
        }
      }
    }
    // The finished row becomes the row above, and the old buffer is overwritten next time round.
    std::swap(cur, prev);
  }
  return true;
}

bool read_png(const std::string& path, RgbaImage& out, std::string* error) {
  FileRead f = read_regular_file(path, kMaxPngBytes);
  if (!f.ok()) {
    if (error) *error = f.status == FileRead::kMissing ? "cannot open the file" : f.reason;
    return false;
  }
  std::vector<uint8_t> bytes(f.bytes.begin(), f.bytes.end());
  return decode_png(bytes, out, error);
}

}  // namespace prairie
