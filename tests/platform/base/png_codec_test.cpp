// The PNG codec: every PNG form turns into the pixels it holds (colour pictures as 8-bit RGBA,
// height maps as 16-bit grey), sizes past the cap are refused from the header before the
// pixels are allocated, and a written picture replaces its file whole.
#include "platform/base/png_codec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace prairie {
namespace {

namespace fs = std::filesystem;

// A PNG of any form, written here byte by byte so the forms the game never writes are covered
// too: rows unfiltered, samples packed at `depth` bits, big-endian.
struct PngForm {
  // The defaults give a 3 by 2 picture. `colour` is the PNG colour type: 0 grey, 2 RGB, 3 palette,
  // 4 grey with alpha, 6 RGBA.
  int width = 3, height = 2, depth = 8, colour = 0;
  // An empty vector leaves its chunk out. For a palette, `trns` holds one alpha per entry; for
  // grey, it holds one big-endian 16-bit sample value that reads as transparent.
  std::vector<uint8_t> plte, trns;
  // Must return a value that fits in `depth` bits, since `write_form` does not mask it and extra
  // bits would spill into the neighbouring sample. For a palette it is the entry's index.
  std::function<int(int x, int y, int c)> sample;
};

int channels_of(int colour) {
  return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
}

void put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts only the data, while the CRC covers the type and the data, so `start` is taken
// after the length is written.
void chunk(std::vector<uint8_t>& o, const char* type, const std::vector<uint8_t>& data) {
  put32(o, static_cast<uint32_t>(data.size()));
  size_t start = o.size();
  o.insert(o.end(), type, type + 4);
  o.insert(o.end(), data.begin(), data.end());
  put32(o, static_cast<uint32_t>(crc32(0, &o[start], static_cast<uInt>(o.size() - start))));
}

std::vector<uint8_t> header(uint32_t w, uint32_t h, int depth, int colour) {
  std::vector<uint8_t> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  // The three zeros are the compression method, the filter method and no interlacing.
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colour), 0, 0, 0});
  return ihdr;
}

std::vector<uint8_t> write_form(const PngForm& f) {
  std::vector<uint8_t> raw;
  int n = channels_of(f.colour);
  for (int y = 0; y < f.height; ++y) {
    // Each row starts with its filter type; 0 means the bytes are stored as they are.
    raw.push_back(0);
    uint32_t bits = 0;
    int have = 0;
    for (int x = 0; x < f.width; ++x)
      for (int c = 0; c < n; ++c) {
        uint32_t v = static_cast<uint32_t>(f.sample(x, y, c));
        if (f.depth == 16) {
          raw.push_back(static_cast<uint8_t>(v >> 8));
          raw.push_back(static_cast<uint8_t>(v));
          continue;
        }
        // Earlier samples end up in the higher bits: 4-bit samples 1 and 6 pack into 0x16. The
        // depths that get here divide 8, so `have` lands exactly on 8.
        bits = (bits << f.depth) | v;
        have += f.depth;
        if (have == 8) {
          raw.push_back(static_cast<uint8_t>(bits));
          bits = 0;
          have = 0;
        }
      }
    // Rows begin on a byte boundary, so a part-filled byte is padded with low zeros: the 1-bit
    // samples 1, 0, 1 become 0xA0.
    if (have) raw.push_back(static_cast<uint8_t>(bits << (8 - have)));
  }
  // `size` goes in as the worst-case room and comes back as the length used, hence the resize
  // below.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  std::vector<uint8_t> o = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  chunk(o, "IHDR",
        header(static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height), f.depth, f.colour));
  // The palette must come before its transparency, and both before the pixel data.
  if (!f.plte.empty()) chunk(o, "PLTE", f.plte);
  if (!f.trns.empty()) chunk(o, "tRNS", f.trns);
  chunk(o, "IDAT", packed);
  chunk(o, "IEND", {});
  return o;
}

TEST(PngCodec, EveryFormReadsAsTheRgbaOrGreyItHolds) {
  // Different steps for x, y and channel make swapped axes or channels show, and the modulo keeps
  // samples within 0 to `max`.
  auto wave = [](int max) {
    return [max](int x, int y, int c) { return (x * 5 + y * 3 + c * 7 + 1) % (max + 1); };
  };
  // What a sample of `depth` bits reads as in 8 bits: small depths repeat their bits, 16-bit
  // ones keep their high byte.
  auto to8 = [](int v, int depth) {
    // A 4-bit 11 gives 11 * 255 / 15 = 187, or 0xBB; a 16-bit 20000 gives 78.
    return depth == 16 ? v >> 8 : depth == 8 ? v : v * 255 / ((1 << depth) - 1);
  };
  struct Case {
    const char* name;
    PngForm form;
    bool grey_ok;  // a height map takes it
  };
  // The samples are picked to reach the special values: `wave(12)` gives the transparent 9 at
  // pixel 1,1, and `wave(2)` uses all three palette entries, the last of which has no alpha of its
  // own.
  std::vector<Case> cases = {
      {"grey 1-bit", {3, 2, 1, 0, {}, {}, wave(1)}, false},
      {"grey 4-bit", {3, 2, 4, 0, {}, {}, wave(15)}, false},
      {"grey 8-bit", {3, 2, 8, 0, {}, {}, wave(255)}, true},
      {"grey 16-bit",
       {3, 2, 16, 0, {}, {}, [](int x, int y, int) { return x * 20000 + y * 777; }},
       true},
      {"grey 8-bit, 9 transparent", {3, 2, 8, 0, {}, {0, 9}, wave(12)}, true},
      {"grey and alpha", {3, 2, 8, 4, {}, {}, wave(255)}, false},
      {"rgb 8-bit", {3, 2, 8, 2, {}, {}, wave(255)}, false},
      {"rgb 16-bit",
       {3, 2, 16, 2, {}, {}, [](int x, int y, int c) { return x * 9000 + y * 300 + c; }},
       false},
      {"rgba 8-bit", {3, 2, 8, 6, {}, {}, wave(255)}, false},
      {"palette 2-bit, two entries see-through",
       {3, 2, 2, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}, wave(2)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PngForm& f = c.form;
    std::vector<uint8_t> bytes = write_form(f);
    RgbaImage img;
    std::string why;
    ASSERT_TRUE(decode_png(bytes, img, &why)) << why;
    ASSERT_EQ(img.width, f.width);
    ASSERT_EQ(img.height, f.height);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        int want[4];
        if (f.colour == 3) {
          int k = f.sample(x, y, 0);
          for (int i = 0; i < 3; ++i) want[i] = f.plte[static_cast<size_t>(k * 3 + i)];
          // Entries past the end of `trns` are opaque.
          want[3] = k < static_cast<int>(f.trns.size()) ? f.trns[static_cast<size_t>(k)] : 255;
        } else {
          int n = channels_of(f.colour);
          bool grey = n <= 2;
          // Grey forms repeat their one sample in all three colour channels.
          for (int i = 0; i < 3; ++i) want[i] = to8(f.sample(x, y, grey ? 0 : i), f.depth);
          want[3] = n == 2 || n == 4 ? to8(f.sample(x, y, n - 1), f.depth) : 255;
          // The only non-palette case with `trns` is 8-bit grey, so the high byte is 0 and
          // comparing the low one is enough.
          if (!f.trns.empty() && f.sample(x, y, 0) == f.trns[1]) want[3] = 0;
        }
        const uint8_t* p = img.at(x, y);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], want[i]) << x << "," << y << " channel " << i;
      }

    // The same bytes go through the height map overload, which must refuse the other forms with a
    // reason rather than convert them.
    GreyImage map;
    ASSERT_EQ(decode_png(bytes, map, &why), c.grey_ok) << why;
    if (!c.grey_ok) {
      EXPECT_NE(why.find("not an 8- or 16-bit greyscale"), std::string::npos) << why;
      continue;
    }
    // Multiplying by 257 spreads 8 bits over the full 16-bit range: 6 becomes 1542 and 255 becomes
    // 65535.
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        EXPECT_EQ(map.samples[static_cast<size_t>(y) * f.width + x],
                  f.depth == 16 ? f.sample(x, y, 0) : f.sample(x, y, 0) * 257)
            << x << "," << y;
  }
}

// A header may claim any size. Past the cap, or more pixels than its bytes can hold, it is
// refused as read: a few hundred bytes never make the reader allocate gigabytes.
TEST(PngCodec, SizesPastTheCapAreRefusedFromTheHeader) {
  // The chunks are well formed with correct CRCs, but the pixel data is always 64 zero bytes
  // whatever size is claimed.
  auto claiming = [](uint32_t w, uint32_t h, int depth, int colour) {
    std::vector<uint8_t> o = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(o, "IHDR", header(w, h, depth, colour));
    std::vector<uint8_t> row(64, 0);
    uLongf size = compressBound(64);
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, row.data(), 64);
    packed.resize(size);
    chunk(o, "IDAT", packed);
    chunk(o, "IEND", {});
    return o;
  };
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // The cap is 8193 * 8193 = 67125249 pixels, so 8194 by 8193 is over it and 8193 by 8193 gets as
  // far as the next check. Cutting at 30 bytes leaves the signature, the header's data and one
  // byte of its CRC.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"wider than the cap", claiming(kMaxPngPixels + 1, 1, 16, 0), "out of range"},
      {"one pixel past the cap", claiming(8194, 8193, 8, 6), "is out of range (at most 67125249"},
      {"largest of all", claiming(0x7fffffff, 0x7fffffff, 16, 6), "out of range"},
      {"no rows", claiming(5, 0, 8, 0), "damaged"},
      {"at the cap, from a few bytes", claiming(8193, 8193, 16, 0), "too small to hold"},
      {"cut short", cut(claiming(4, 4, 8, 0), 30), "ends too soon"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaImage img;
    GreyImage map;
    std::string why;
    EXPECT_FALSE(decode_png(c.bytes, img, &why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    // Byte 25 is the colour type: 8 of signature, 8 of chunk length and type, 8 of width and
    // height, 1 of depth. Only grey goes to the height map overload, which refuses other types for
    // their form.
    if (c.bytes[25] == 0) {
      // Cleared so that the message from the first decode cannot satisfy the check on the second.
      why.clear();
      EXPECT_FALSE(decode_png(c.bytes, map, &why));
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
  }
  // Within both limits the reader goes on and finds the pixels missing.
  RgbaImage img;
  std::string why;
  // The claimed picture needs 100 * 101 = 10100 bytes with its filter bytes, and the data unpacks
  // to 64.
  EXPECT_FALSE(decode_png(claiming(100, 100, 8, 0), img, &why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

TEST(PngCodec, AWrittenPictureReplacesTheFileWholeAndALinkThereIsNotFollowed) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("prairie-png-write-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  RgbaImage img;
  img.width = 2;
  img.height = 2;
  img.pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  std::string path = (dir / "shot.png").string(), why;
  std::string target = (dir / "elsewhere").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // link is made.
  std::ofstream(target) << "keep";
  // A writer that simply opened `path` would follow the link and overwrite `elsewhere`.
  fs::create_symlink(target, path);
  ASSERT_TRUE(write_png(path, img, &why)) << why;
  RgbaImage back;
  ASSERT_TRUE(read_png(path, back, &why)) << why;
  EXPECT_EQ(back.pixels, img.pixels);
  EXPECT_FALSE(fs::is_symlink(path));
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

  RgbaImage empty;
  EXPECT_FALSE(write_png(path, empty, &why));
  EXPECT_TRUE(encode_png(GreyImage{3, 3, {1, 2}}).empty()) << "samples do not fill the size";
  // A file cannot replace a folder, so the write must fail and name the path.
  fs::create_directories(dir / "folder.png");
  EXPECT_FALSE(write_png((dir / "folder.png").string(), img, &why));
  EXPECT_NE(why.find("folder.png"), std::string::npos) << why;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace prairie
