#include "png_codec.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "file_read.h"
#include "file_write.h"

namespace prairie {

namespace {

// Deflate packs at most 1032 bytes into one: a file smaller than its pixels over this cannot
// hold them, whatever its header claims, so it is refused before the pixels are allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;
// No chunk we read (a palette, its transparency) comes near this; ancillary ones are skipped.
constexpr png_alloc_size_t kMaxChunkBytes = size_t{1} << 20;

// What libpng's callbacks share with the code driving it. libpng reports an error by longjmp,
// which runs no destructors on its way, so everything that owns memory lives here, in a frame
// that the jump never leaves, and the message is a fixed buffer.
struct Session {
  const uint8_t* in = nullptr;
  size_t in_size = 0, in_at = 0;
  std::vector<uint8_t>* out = nullptr;
  std::vector<png_bytep> rows;
  char error[256] = {};
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  bool trns = false;
  size_t rowbytes = 0;
  int channels = 0, out_depth = 0;
};

void set_error(Session& s, const char* why) {
  if (s.error[0] == 0) std::snprintf(s.error, sizeof s.error, "%s", why);
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* s = static_cast<Session*>(png_get_error_ptr(png));
  char why[sizeof s->error];
  std::snprintf(why, sizeof why, "the file is damaged (%s)", message);
  set_error(*s, why);
  png_longjmp(png, 1);
}

// Warnings are about things libpng mends or skips (an unknown chunk, a palette index out of
// range drawn black); the picture still reads.
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep to, size_t n) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  if (n > s->in_size - s->in_at) {
    set_error(*s, "the file ends too soon");
    png_error(png, "end of file");
  }
  std::memcpy(to, s->in + s->in_at, n);
  s->in_at += n;
}

void write_bytes(png_structp png, png_bytep from, size_t n) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    s->out->insert(s->out->end(), from, from + n);
  } catch (const std::bad_alloc&) {
    stored = false;  // reported once the handler is left: the jump must not leave it
  }
  if (!stored) png_error(png, "out of memory");
}
void flush_nothing(png_structp) {}

// Runs one step of libpng work; false when libpng reported an error (its reason is in the
// session). The step holds nothing that needs destroying while it calls libpng.
template <class Step>
bool guarded(png_structp png, Step&& step) {
  if (setjmp(png_jmpbuf(png))) return false;
  step();
  return true;
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}
bool fail(std::string* error, const Session& s) {
  return fail(error, s.error[0] ? s.error : "the file cannot be read");
}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  explicit Reader(Session& s) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
    if (png) info = png_create_info_struct(png);
  }
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

enum class Want { kRgba, kGrey };

// Reads the header and sets the transforms that turn any PNG into `want`; false with a reason
// for a file that is damaged, too large, or (for grey) of another form.
bool start_read(Reader& r, Session& s, Want want, std::string* error) {
  if (s.in_size < 8 || png_sig_cmp(s.in, 0, 8) != 0) return fail(error, "not a PNG file");
  if (!r.info) return fail(error, "out of memory");
  bool ok = guarded(r.png, [&] {
    png_set_read_fn(r.png, &s, read_bytes);
    // Damage anywhere refuses the file, as a checksum of any chunk is wrong.
    png_set_crc_action(r.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // Size is checked below, as width x height; libpng's own side limits would refuse first.
    png_set_user_limits(r.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
    png_set_chunk_cache_max(r.png, 16);
    // Text, colour profiles and the like are skipped unread: none of them changes a pixel we
    // use, and each is more to parse. A height map ignores transparency too.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (want == Want::kGrey) {
      static const png_byte trns[] = {'t', 'R', 'N', 'S', 0};
      png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, trns, 1);
    }
    png_read_info(r.png, r.info);
    s.width = png_get_image_width(r.png, r.info);
    s.height = png_get_image_height(r.png, r.info);
    s.depth = png_get_bit_depth(r.png, r.info);
    s.colour = png_get_color_type(r.png, r.info);
    s.trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  });
  if (!ok) return fail(error, s);
  uint64_t pixels = uint64_t{s.width} * s.height;
  if (s.width == 0 || s.height == 0 || pixels > kMaxPngPixels)
    return fail(error, "picture size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                           " is out of range (at most " + std::to_string(kMaxPngPixels) +
                           " pixels)");
  if (want == Want::kGrey && (s.colour != PNG_COLOR_TYPE_GRAY || (s.depth != 8 && s.depth != 16)))
    return fail(error, "not an 8- or 16-bit greyscale image (colour type " +
                           std::to_string(s.colour) + ", " + std::to_string(s.depth) + " bits)");
  int samples = s.colour == PNG_COLOR_TYPE_RGB          ? 3
                : s.colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                : s.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                        : 1;
  uint64_t packed_pixels = pixels * static_cast<uint64_t>(samples * s.depth) / 8;
  if (packed_pixels / kMaxDeflateRatio > s.in_size)
    return fail(error, "the file is too small to hold a " + std::to_string(s.width) + "x" +
                           std::to_string(s.height) + " picture");
  ok = guarded(r.png, [&] {
    if (want == Want::kRgba) {
      png_set_expand(r.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
      png_set_strip_16(r.png);
      png_set_gray_to_rgb(r.png);
      if ((s.colour & PNG_COLOR_MASK_ALPHA) == 0 && !s.trns)
        png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
    } else {
      if (s.depth == 8) png_set_expand_16(r.png);  // v becomes (v << 8) | v
      if constexpr (std::endian::native == std::endian::little) png_set_swap(r.png);
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    s.rowbytes = png_get_rowbytes(r.png, r.info);
    s.channels = png_get_channels(r.png, r.info);
    s.out_depth = png_get_bit_depth(r.png, r.info);
  });
  if (!ok) return fail(error, s);
  // What the transforms made must be exactly the rows the caller's buffer holds.
  size_t want_rowbytes = static_cast<size_t>(s.width) * (want == Want::kRgba ? 4 : 2);
  if (s.rowbytes != want_rowbytes || s.channels != (want == Want::kRgba ? 4 : 1) ||
      s.out_depth != (want == Want::kRgba ? 8 : 16))
    return fail(error, "the picture's form cannot be converted");
  return true;
}

bool finish_read(Reader& r, Session& s, uint8_t* first_row, std::string* error) {
  s.rows.resize(s.height);
  for (png_uint_32 y = 0; y < s.height; ++y) s.rows[y] = first_row + y * s.rowbytes;
  bool ok = guarded(r.png, [&] {
    png_read_image(r.png, s.rows.data());
    png_read_end(r.png, nullptr);
  });
  return ok || fail(error, s);
}

bool decode(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  Session s;
  s.in = data;
  s.in_size = size;
  Reader r(s);
  if (!start_read(r, s, Want::kRgba, error)) return false;
  std::vector<uint8_t> pixels(static_cast<size_t>(s.width) * s.height * 4);
  if (!finish_read(r, s, pixels.data(), error)) return false;
  out.width = static_cast<int>(s.width);
  out.height = static_cast<int>(s.height);
  out.pixels = std::move(pixels);
  return true;
}

bool decode(const uint8_t* data, size_t size, GreyImage& out, std::string* error) {
  Session s;
  s.in = data;
  s.in_size = size;
  Reader r(s);
  if (!start_read(r, s, Want::kGrey, error)) return false;
  std::vector<uint16_t> samples(static_cast<size_t>(s.width) * s.height);
  if (!finish_read(r, s, reinterpret_cast<uint8_t*>(samples.data()), error)) return false;
  out.width = static_cast<int>(s.width);
  out.height = static_cast<int>(s.height);
  out.samples = std::move(samples);
  return true;
}

template <class Image>
bool read_file(const std::string& path, Image& out, std::string* error) {
  FileRead f = read_regular_file(path, kMaxPngFileBytes);
  if (!f.ok()) return fail(error, f.reason);
  return decode(reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size(), out, error);
}

struct Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  explicit Writer(Session& s) {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
    if (png) info = png_create_info_struct(png);
  }
  ~Writer() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Rows of `rowbytes` bytes from `first_row`. The settings are the ones the game's pictures
// were always written with (zlib level 6, its default window and strategy, all the pixels in
// one IDAT chunk), so a picture drawn again from the same scene is the same file.
std::vector<uint8_t> encode(int width, int height, int depth, int colour, int filter,
                            const uint8_t* first_row, size_t rowbytes) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  Session s;
  s.out = &out;
  s.rows.resize(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    s.rows[static_cast<size_t>(y)] = const_cast<png_bytep>(first_row + y * rowbytes);
  size_t raw = (rowbytes + 1) * static_cast<size_t>(height);
  size_t zbuffer = std::min<size_t>(compressBound(static_cast<uLong>(raw)), PNG_UINT_31_MAX);
  Writer w(s);
  if (!w.info) return {};
  bool ok = guarded(w.png, [&] {
    png_set_write_fn(w.png, &s, write_bytes, flush_nothing);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Differences from the row above start on the second row: the first has none above it,
    // and libpng picks no filter for it when both are allowed.
    bool up = filter == PNG_FILTER_UP;
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, up ? PNG_FILTER_NONE | PNG_FILTER_UP : filter);
    png_set_compression_level(w.png, 6);
    png_set_compression_mem_level(w.png, 8);
    png_set_compression_window_bits(w.png, 15);
    png_set_compression_strategy(w.png, Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(w.png, zbuffer);
    png_write_info(w.png, w.info);
    if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(w.png);
    for (int y = 0; y < height; ++y) {
      png_write_row(w.png, s.rows[static_cast<size_t>(y)]);
      if (y == 0 && up) png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    }
    png_write_end(w.png, nullptr);
  });
  if (!ok) return {};
  return out;
}

}  // namespace

bool decode_png(const std::vector<uint8_t>& bytes, RgbaImage& out, std::string* error) {
  return decode(bytes.data(), bytes.size(), out, error);
}
bool decode_png(const std::vector<uint8_t>& bytes, GreyImage& out, std::string* error) {
  return decode(bytes.data(), bytes.size(), out, error);
}
bool read_png(const std::string& path, RgbaImage& out, std::string* error) {
  return read_file(path, out, error);
}
bool read_png(const std::string& path, GreyImage& out, std::string* error) {
  return read_file(path, out, error);
}

std::vector<uint8_t> encode_png(const RgbaImage& img) {
  if (img.pixels.size() != static_cast<size_t>(img.width) * img.height * 4) return {};
  return encode(img.width, img.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_UP,
                img.pixels.data(), static_cast<size_t>(img.width) * 4);
}

std::vector<uint8_t> encode_png(const GreyImage& img) {
  if (img.samples.size() != static_cast<size_t>(img.width) * img.height) return {};
  return encode(img.width, img.height, 16, PNG_COLOR_TYPE_GRAY, PNG_FILTER_NONE,
                reinterpret_cast<const uint8_t*>(img.samples.data()),
                static_cast<size_t>(img.width) * 2);
}

std::vector<uint8_t> encode_rgb_png(int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return {};
  return encode(width, height, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_NONE, rgb.data(),
                static_cast<size_t>(width) * 3);
}

bool write_png(const std::string& path, const RgbaImage& img, std::string* error) {
  std::vector<uint8_t> bytes = encode_png(img);
  if (bytes.empty()) return fail(error, "the picture has no pixels");
  std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return write_file_atomically(path, view, error, {.durable = false});
}

}  // namespace prairie
