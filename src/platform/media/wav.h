#pragma once
// WAV sound files, read by SDL's decoder for both the headless game (which measures a clip's
// length) and the window's mixer (which plays its samples). SDL reads the file from memory
// here: no audio device, window or SDL_Init is needed. It takes PCM of 8 to 32 bits, float,
// A-law, mu-law and the two ADPCM forms; a file whose chunks run past its end, or whose RIFF
// header gives another size than it holds, is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace prairie {

// Ten minutes of CD-quality stereo; a longer file is no sound effect of ours.
constexpr size_t kMaxWavBytes = size_t{128} << 20;
// What a file of that size holds as 16-bit samples; a file that decodes to more (ADPCM packs
// four samples a byte) is refused, bounding what the mixer keeps.
constexpr uint64_t kMaxWavSamples = uint64_t{64} << 20;

struct WavSound {
  int channels = 0, sample_rate = 0;
  uint64_t frames = 0;         // one sample of every channel
  std::vector<float> samples;  // channels interleaved, -1..1; filled only when asked for
  double seconds() const { return sample_rate > 0 ? static_cast<double>(frames) / sample_rate : 0; }
};

// The bytes of a file read with the bounded regular-file reader (at most kMaxWavBytes); false
// with a reason (naming no file: the caller does) for anything SDL cannot decode.
bool decode_wav(const std::string& bytes, WavSound& out, bool with_samples,
                std::string* error = nullptr);

}  // namespace prairie
