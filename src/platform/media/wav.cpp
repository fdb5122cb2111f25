#include "platform/media/wav.h"

#include <SDL_audio.h>
#include <SDL_error.h>
#include <SDL_hints.h>
#include <SDL_rwops.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace prairie {

namespace {

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// SDL's buffer, freed however the decode ends.
struct SdlWav {
  Uint8* data = nullptr;
  Uint32 length = 0;
  ~SdlWav() { SDL_FreeWAV(data); }
};

}  // namespace

bool decode_wav(const std::string& bytes, WavSound& out, bool with_samples, std::string* error) {
  // SDL allocates the size a chunk declares before it reads the chunk. With truncation refused,
  // a chunk that runs past the end of the file (or past the size its RIFF header gives) is
  // refused first, so a few bytes never claim gigabytes; the environment cannot loosen it. A
  // file cut short is damaged, as a PNG cut short is.
  [[maybe_unused]] static const bool strict = [] {
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "verystrict", SDL_HINT_OVERRIDE);
    return true;
  }();
  if (bytes.size() > kMaxWavBytes || bytes.size() > static_cast<size_t>(INT_MAX))
    return fail(error, "larger than 128 MiB");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(error, SDL_GetError());
  SDL_AudioSpec spec{};
  SdlWav wav;
  // freesrc = 1: SDL closes the memory reader whether or not the file decodes.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &wav.data, &wav.length))
    return fail(error, std::string("not a WAV file SDL can read: ") + SDL_GetError());
  size_t frame = static_cast<size_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  if (spec.channels == 0 || spec.freq <= 0 || frame == 0)
    return fail(error, "the file has no channels or no sample rate");
  if (wav.length / frame * spec.channels > kMaxWavSamples)
    return fail(error, "longer than " + std::to_string(kMaxWavSamples) + " samples");
  WavSound s;
  s.channels = spec.channels;
  s.sample_rate = spec.freq;
  s.frames = wav.length / frame;
  if (with_samples && s.frames > 0) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels,
                          spec.freq) < 0)
      return fail(error, std::string("cannot convert the samples: ") + SDL_GetError());
    size_t length = s.frames * frame;  // whole frames only
    std::vector<Uint8> work(length * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), wav.data, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    size_t converted = length;
    if (cvt.needed) {
      if (SDL_ConvertAudio(&cvt) != 0)
        return fail(error, std::string("cannot convert the samples: ") + SDL_GetError());
      converted = static_cast<size_t>(cvt.len_cvt);
    }
    s.samples.resize(converted / sizeof(float));
    std::memcpy(s.samples.data(), work.data(), s.samples.size() * sizeof(float));
    // A float file's samples arrive as written: keep what is no number or out of range from
    // reaching the mixer.
    for (float& v : s.samples) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  }
  out = std::move(s);
  return true;
}

}  // namespace prairie
