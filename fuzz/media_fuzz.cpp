// The picture and sound readers on fuzzed bytes: the PNG codec's colour path, which the window
// draws content pictures with (FUZZ_PNG), its grey path, which reads the terrain's height maps
// (FUZZ_HEIGHT_MAP), and the WAV reader that measures a clip and feeds the mixer (FUZZ_WAV).
// Damaged files are refused with a reason, never crash.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/png_codec.h"
#include "platform/media/wav.h"

using namespace prairie;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_PNG)
  std::vector<uint8_t> bytes(data, data + size);
  RgbaImage img;
  std::string why;
  if (decode_png(bytes, img, &why)) {
    // A decoded picture holds exactly its pixels and encodes again.
    if (img.pixels.size() != static_cast<size_t>(img.width) * img.height * 4) __builtin_trap();
    RgbaImage back;
    if (!decode_png(encode_png(img), back) || back.pixels != img.pixels) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
#elif defined(FUZZ_HEIGHT_MAP)
  std::vector<uint8_t> bytes(data, data + size);
  GreyImage img;
  std::string why;
  if (decode_png(bytes, img, &why)) {
    if (img.samples.size() != static_cast<size_t>(img.width) * img.height) __builtin_trap();
    if (static_cast<uint64_t>(img.width) * img.height > kMaxPngPixels) __builtin_trap();
    GreyImage back;
    if (!decode_png(encode_png(img), back) || back.samples != img.samples) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
#elif defined(FUZZ_WAV)
  std::string bytes(reinterpret_cast<const char*>(data), size);
  WavSound w;
  std::string why;
  if (decode_wav(bytes, w, true, &why)) {
    if (w.channels <= 0 || w.sample_rate <= 0 || !(w.seconds() >= 0)) __builtin_trap();
    if (w.samples.size() != w.frames * static_cast<uint64_t>(w.channels)) __builtin_trap();
    for (float v : w.samples)
      if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
    WavSound measured;
    if (!decode_wav(bytes, measured, false) || measured.frames != w.frames) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
#else
#error "build with FUZZ_PNG, FUZZ_HEIGHT_MAP or FUZZ_WAV"
#endif
  return 0;
}
