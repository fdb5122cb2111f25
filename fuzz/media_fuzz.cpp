// The picture and sound readers on fuzzed bytes: the PNG decoder the window draws content
// pictures with (FUZZ_PNG), and the WAV header reader that measures a clip's length
// (FUZZ_WAV). Damaged files are refused with a reason, never crash.
#include <cstdint>
#include <string>
#include <vector>

#include "app/png_codec.h"
#include "platform/media/audio.h"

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
  }
#elif defined(FUZZ_WAV)
  AudioClip clip;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (AudioClip::read_wav_header(bytes, clip) && !(clip.length >= 0)) __builtin_trap();
#else
#error "build with FUZZ_PNG or FUZZ_WAV"
#endif
  return 0;
}
