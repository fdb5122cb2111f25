#pragma once
// Audio: clips as assets, sources on objects, one-shots at a position and one global listener
// volume. Headless, the audio system is a sink that records what played (the transcript shows
// each sound); the desktop client hangs its mixer on the same record.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/core/engine.h"

namespace prairie {

// A sound clip: a WAV file (its length measured by the WAV reader of wav.h), a JSON data asset
// naming a recipe of the synthesizer ({"recipe": "hoof", "seed": 2, "pitch": 1}, see synth.h;
// rendered at load, its length the render's), or one that only gives a length
// ({"length": 1.5}) for sounds the machine has no file for.
class AudioClip : public Asset {
 public:
  float length = 0;  // seconds
  int channels = 0, sample_rate = 0;
  std::string recipe;
  int seed = 0;
  float pitch = 1;
  std::vector<float> samples;  // a recipe's render: mono at sample_rate
  static void bind(ClassBuilder<AudioClip>& b);
  void load_file(const std::string& full_path) override;
  void after_load(LoadContext& ctx) override;
  // The file name without folder and extension, as transcripts and scripts name sounds.
  std::string name() const;
};

class AudioListener {
 public:
  static float volume();  // 0..1, for the whole game; outlives scene loads
  static void set_volume(float v);
};

class AudioSource : public Component {
 public:
  AudioClip* clip = nullptr;
  float volume = 1;
  bool loop = false;
  bool play_on_awake = false;  // plays whenever the object is switched on
  bool mute = false;

  static void bind(ClassBuilder<AudioSource>& b);
  void on_enable() override;
  void on_disable() override;

  // Starts the clip from its beginning (a playing one restarts).
  void play();
  void stop();
  // A looping source plays until stopped; another until its clip's length has passed in real
  // time (sounds ignore the game-time scale).
  bool is_playing() const;
  // Plays a clip over this source without changing its clip or stopping it.
  void play_one_shot(AudioClip* c, float volume_scale = 1);
  // A one-shot at a world position, from no source.
  static void play_clip_at_point(AudioClip* c, glm::vec3 position, float volume = 1);
  void Play() { play(); }
  void Stop() { stop(); }

 private:
  bool playing_ = false;
  double started_ = 0;
};

// What played, in order.
struct PlayedSound {
  std::string clip;  // AudioClip::name()
  std::string clip_path;
  std::string source;  // object path, empty for a one-shot at a position
  glm::vec3 position{0};
  float volume = 1;  // after the listener volume and mute
  bool one_shot = false;
  bool loop = false;
  double real_time = 0;
};

class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(Engine& e) : e_(e) {}
  void record(PlayedSound s);
  const std::vector<PlayedSound>& played() const { return played_; }
  size_t count(std::string_view clip) const;  // by name or content path
  void clear() { played_.clear(); }
  // The window's mixer: called for every sound as it starts.
  void set_output(std::function<void(const PlayedSound&)> fn) { output_ = std::move(fn); }
  Engine& engine_ref() { return e_; }

 private:
  Engine& e_;
  std::vector<PlayedSound> played_;
  std::function<void(const PlayedSound&)> output_;
};

}  // namespace prairie
