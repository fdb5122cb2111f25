#pragma once
// The window's sound: a small mixer on SDL audio that plays what the game's audio layer
// starts. Clips are the content's WAV files; a clip with no file (a data asset that only
// knows its length) plays a short generated blip instead, its pitch taken from its name so
// different sounds stay apart. Volumes arrive with the listener volume already applied.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace prairie {

class Engine;
struct PlayedSound;

class AudioMixer {
 public:
  AudioMixer() = default;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;
  ~AudioMixer();

  // Opens the default output device; false with a reason (the game then plays silent).
  bool open(std::string* error);
  bool is_open() const { return device_ != 0; }
  void set_content_root(std::string root) { root_ = std::move(root); }

  void play(const PlayedSound& s);
  // Drops looping voices whose source has stopped or gone; once a frame.
  void update(Engine& e);
  size_t voices() const;

  // A stand-in blip for a clip with no file: stereo float samples at `rate`.
  static std::vector<float> generated_blip(const std::string& name, float seconds, int rate);

 private:
  struct Clip {
    std::vector<float> samples;  // stereo, interleaved, at the device rate
  };
  struct Voice {
    std::shared_ptr<const Clip> clip;
    size_t pos = 0;
    float volume = 1;
    float left = 1, right = 1;  // placed in the world: each ear's share
    bool loop = false;
    std::string source;
  };
  std::shared_ptr<const Clip> clip_for(const PlayedSound& s);
  static void callback(void* self, uint8_t* stream, int len);

  uint32_t device_ = 0;
  int rate_ = 48000;
  std::string root_;
  std::map<std::string, std::shared_ptr<const Clip>> clips_;
  mutable std::mutex mu_;  // voices_ is shared with the audio thread
  std::vector<Voice> voices_;
};

}  // namespace prairie
