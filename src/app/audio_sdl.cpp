/*
 * Mixes the game's sounds into SDL's stereo float output. play() turns a request into a voice over
 * a decoded clip, update() drops loops whose source has gone, and callback(), which SDL runs on
 * its own thread, adds the voices into each buffer and removes finished ones. The voice list is
 * shared between threads under one mutex, while clips are loaded outside it. open() has to come
 * first: play() does nothing without a device, and clips are converted to the rate it obtains.
 */
#include "app/audio_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <spdlog/spdlog.h>
#include <glm/gtc/constants.hpp>

#include "platform/base/file_read.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/media/audio_cues.h"
#include "platform/media/wav.h"
#include "platform/world/camera.h"

namespace prairie {

AudioMixer::~AudioMixer() {
  // Closing the device ends the callbacks before the voices and mutex they use are destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioMixer::open(std::string* error) {
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioMixer::callback;
  want.userdata = this;
  // Only the rate may differ from what was asked; SDL converts format and channels itself, so the
  // callback can count on interleaved stereo floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  rate_ = have.freq;
  // SDL opens a device paused, so no callback runs before this call.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

std::vector<float> AudioMixer::generated_blip(const std::string& name, float seconds, int rate) {
  // An unknown length (zero or less) becomes 0.2 s, and a 2 s clip is cut to 0.3 s. At 48000 Hz,
  // 0.2 s gives 9600 frames, or 19200 floats.
  float len = std::clamp(seconds > 0 ? seconds : 0.2f, 0.05f, 0.3f);
  // Pitches two octaves wide, picked by the name.
  float freq =
      220.0f * std::pow(2.0f, static_cast<float>(std::hash<std::string>{}(name) % 24) / 12.0f);
  auto n = static_cast<size_t>(len * static_cast<float>(rate));
  std::vector<float> out(n * 2);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    // A 10 ms rise avoids a click at the start; the decay reaches exp(-6), about 0.0025, at the
    // end.
    float env = std::min(1.0f, t / 0.01f) * std::exp(-6.0f * t / len);
    float v = 0.25f * env * std::sin(2 * glm::pi<float>() * freq * t);
    out[i * 2] = out[i * 2 + 1] = v;
  }
  return out;
}

// Tries the cache, the WAV file, the content's asset and last a blip. Whatever results is cached
// by path, blips included, so a bad file is read and warned about once.
std::shared_ptr<const AudioMixer::Clip> AudioMixer::clip_for(const PlayedSound& s) {
  auto it = clips_.find(s.clip_path);
  if (it != clips_.end()) return it->second;
  auto clip = std::make_shared<Clip>();
  std::string file = root_ + "/" + s.clip_path;
  bool loaded = false;
  FileRead f;
  if (s.clip_path.size() > 4 && s.clip_path.substr(s.clip_path.size() - 4) == ".wav")
    f = read_regular_file(file, kMaxWavBytes);
  if (f.status == FileRead::kRefused && !f.reason.empty())
    spdlog::warn("cannot play the sound {}: {}", s.clip_path, f.reason);
  // Samples in any layout to the device's stereo at its rate.
  auto convert = [&](const std::vector<float>& in, int channels, int rate) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2,
                          rate_) < 0)
      return false;
    size_t bytes = in.size() * sizeof(float);
    // SDL converts in place, so the buffer must have room for the largest intermediate size,
    // len_mult times the input.
    std::vector<Uint8> work(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), in.data(), bytes);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) return false;
    // When no conversion is needed SDL_ConvertAudio is skipped and len_cvt is not filled in, so
    // the input size counts.
    size_t out = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes;
    clip->samples.resize(out / sizeof(float));
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(float));
    return true;
  };
  if (f.ok()) {
    WavSound wav;
    std::string why;
    if (!decode_wav(f.bytes, wav, true, &why)) {
      spdlog::warn("cannot play the sound {}: {}", s.clip_path, why);
    } else if (wav.samples.empty()) {
      loaded = true;  // a file with no samples is silence
    } else {
      loaded = convert(wav.samples, wav.channels, wav.sample_rate);
      if (!loaded) spdlog::warn("cannot play the sound {}: {}", s.clip_path, SDL_GetError());
    }
  }
  if (!loaded) {
    // A recipe's render, or, for a clip with no samples at all, a blip standing in.
    float length = 0.2f;
    try {
      if (Engine::has_current())
        if (auto* c = engine().content().load<AudioClip>(s.clip_path)) {
          // Taken before the samples are checked, so a blip for an asset without samples still
          // follows its length.
          length = c->length;
          if (!c->samples.empty()) loaded = convert(c->samples, c->channels, c->sample_rate);
        }
    } catch (const std::exception&) {
      // Its length is unknown; the blip keeps its default.
    }
    if (!loaded) clip->samples = generated_blip(s.clip, length, rate_);
  }
  clips_[s.clip_path] = clip;
  return clip;
}

void AudioMixer::play(const PlayedSound& s) {
  if (!device_ || s.volume <= 0 || s.clip_path.empty()) return;
  Voice v;
  v.clip = clip_for(s);
  v.volume = s.volume;
  // A sound at a point of the world is heard from the camera; one on a source (interface,
  // music) plays as it is.
  if (s.source.empty())
    if (Camera* cam = Camera::main()) {
      const GameObject& ear = cam->game_object();
      StereoGain g = spatial_gain(ear.position(), ear.right(), s.position);
      // Too quiet in both ears to matter, so no voice is made.
      if (g.left + g.right <= 1e-4f) return;
      // Both ears at 0.707 straight ahead: scaled so a sound in front keeps its volume.
      v.left = g.left * 1.41421356f;
      v.right = g.right * 1.41421356f;
    }
  v.loop = s.loop && !s.one_shot;
  v.source = s.source;
  // Locked only now, because clip_for() may read and convert a file and the callback would have to
  // wait for it.
  std::lock_guard lock(mu_);
  // A source plays one clip at a time: starting it again restarts it.
  if (!s.one_shot && !s.source.empty())
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(),
                       [&](const Voice& o) { return o.source == s.source && !o.source.empty(); }),
        voices_.end());
  voices_.push_back(std::move(v));
}

// Works in three steps: copy the loops' source paths under the lock, look them up in the scene
// without it, then lock again to erase. The audio thread is not held up by the lookups. Voices
// that don't loop are left for the callback to finish.
void AudioMixer::update(Engine& e) {
  std::vector<std::string> loops;
  {
    std::lock_guard lock(mu_);
    for (auto& v : voices_)
      if (v.loop) loops.push_back(v.source);
  }
  if (loops.empty()) return;
  std::vector<std::string> stopped;
  for (auto& path : loops) {
    // A loop with no source has nothing that could stop it later, so it counts as stopped.
    GameObject* g = path.empty() ? nullptr : e.find(path);
    AudioSource* src = g ? g->get_component<AudioSource>() : nullptr;
    if (!src || !src->is_playing() || !src->is_active_and_enabled()) stopped.push_back(path);
  }
  std::lock_guard lock(mu_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) {
                                 return v.loop && std::find(stopped.begin(), stopped.end(),
                                                            v.source) != stopped.end();
                               }),
                voices_.end());
}

size_t AudioMixer::voices() const {
  std::lock_guard lock(mu_);
  return voices_.size();
}

void AudioMixer::callback(void* self_ptr, uint8_t* stream, int len) {
  auto* self = static_cast<AudioMixer*>(self_ptr);
  auto* out = reinterpret_cast<float*>(stream);
  size_t n = static_cast<size_t>(len) / sizeof(float);
  // Voices are added onto the buffer, so it must start as silence.
  std::fill(out, out + n, 0.0f);
  std::lock_guard lock(self->mu_);
  for (auto& v : self->voices_) {
    const auto& s = v.clip->samples;
    // The empty check matters for a looping silent clip: rewinding to 0 would still read past its
    // end.
    for (size_t i = 0; i < n && !s.empty(); ++i) {
      if (v.pos >= s.size()) {
        if (!v.loop) break;
        v.pos = 0;
      }
      // Even positions are left and odd ones right, in the buffer and the clip alike.
      out[i] += s[v.pos++] * v.volume * ((i & 1) ? v.right : v.left);
    }
  }
  // Clamped after summing: two voices at 0.8 give 1.6, which becomes 1.0.
  for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  self->voices_.erase(
      std::remove_if(self->voices_.begin(), self->voices_.end(),
                     [](const Voice& v) { return !v.loop && v.pos >= v.clip->samples.size(); }),
      self->voices_.end());
}

}  // namespace prairie
