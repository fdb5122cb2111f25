/*
 * Turns requests to play clips into written records of sounds. A clip gets its length from a
 * synthesis recipe or from a WAV file, and sources use that length to tell when a sound has run
 * out. Source playback, one-shots and sounds at a point all go through emit(), which fixes the
 * final volume and hands a PlayedSound to the engine's AudioSystem. That system notes it in the
 * transcript, passes it to the output if one is set, and keeps it for counting. The listener
 * volume is shared by all sources.
 */
#include "platform/media/audio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "platform/base/file_read.h"
#include "platform/base/log.h"
#include "platform/base/transcript.h"
#include "platform/core/reflection.h"
#include "platform/media/synth.h"
#include "platform/media/wav.h"

namespace prairie {

// ---- clips ----------------------------------------------------------------------------------

void AudioClip::bind(ClassBuilder<AudioClip>& b) {
  b.field("length", &AudioClip::length)
      .field("recipe", &AudioClip::recipe)
      .field("seed", &AudioClip::seed)
      .field("pitch", &AudioClip::pitch);
}

// A clip without a recipe keeps its loaded fields. With one, the synthesized sample count replaces
// any "length" from content: half of kSynthRate samples gives 0.5 seconds.
void AudioClip::after_load(LoadContext& ctx) {
  if (recipe.empty()) return;
  std::string why;
  samples = synthesize(recipe, static_cast<uint32_t>(seed), pitch, kSynthRate, &why);
  if (samples.empty()) ctx.fail("recipe", why);
  channels = 1;
  sample_rate = kSynthRate;
  length = static_cast<float>(samples.size()) / static_cast<float>(kSynthRate);
}
PRAIRIE_TYPE(AudioClip)

std::string AudioClip::name() const {
  // The file name without folder or extension: "sounds/door.wav" gives "door".
  return std::filesystem::path(path()).stem().string();
}

void AudioClip::load_file(const std::string& full_path) {
  FileRead f = read_regular_file(full_path, kMaxWavBytes);
  if (!f.ok()) {
    warn_log(
        fmt::format("{}: cannot read the sound ({}); its length reads as 0", path(), f.reason));
    length = 0;
    return;
  }
  WavSound wav;
  if (!decode_wav(f.bytes, wav, false)) {
    // A sound we cannot measure still plays for the record; it just has no length.
    warn_log(fmt::format("{}: not a PCM WAV file; its length reads as 0", path()));
    length = 0;
    return;
  }
  // Only the format and duration are taken from the decoded file; samples is not filled here.
  channels = wav.channels;
  sample_rate = wav.sample_rate;
  length = static_cast<float>(wav.seconds());
}

// ---- listener -------------------------------------------------------------------------------

namespace {
float g_listener_volume = 1;
}

float AudioListener::volume() {
  return g_listener_volume;
}

void AudioListener::set_volume(float v) {
  // Clamping comes before the comparison, so setting 1.5 while already at 1 writes no transcript
  // note.
  v = std::clamp(v, 0.0f, 1.0f);
  if (v == g_listener_volume) return;
  g_listener_volume = v;
  transcript_note("sound", fmt::format("listener volume {:g}", v));
}

// ---- sources --------------------------------------------------------------------------------

void AudioSource::bind(ClassBuilder<AudioSource>& b) {
  b.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::play_on_awake)
      .field("mute", &AudioSource::mute)
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop);
}
PRAIRIE_TYPE(AudioSource)

namespace {

void emit(AudioClip* c, const GameObject* src, glm::vec3 pos, float vol, bool one_shot, bool loop) {
  if (!c || !Engine::has_current()) return;
  auto* sys = engine().system<AudioSystem>();
  if (!sys) return;
  PlayedSound s;
  s.clip = c->name();
  s.clip_path = c->path();
  s.source = src ? src->path() : "";
  s.position = pos;
  // The source's share is clamped before the listener scales it: 1.6 with the listener at 0.5
  // records 0.5, not 0.8. Later listener changes leave this record as it is.
  s.volume = std::clamp(vol, 0.0f, 1.0f) * AudioListener::volume();
  s.one_shot = one_shot;
  s.loop = loop;
  s.real_time = engine().real_time();
  sys->record(std::move(s));
}

}  // namespace

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::on_disable() {
  playing_ = false;
}

void AudioSource::play() {
  if (!clip) {
    warn_log(fmt::format("{}: audio source has no clip to play", owner() ? owner()->path() : "?"));
    return;
  }
  if (!is_active_and_enabled()) return;
  playing_ = true;
  started_ = Engine::has_current() ? engine().real_time() : 0;
  // A muted source still leaves a record, at volume 0.
  emit(clip, &game_object(), game_object().position(), mute ? 0 : volume, false, loop);
}

void AudioSource::stop() {
  playing_ = false;
}

// Judged by the clock, not by the output: a clip of length 0 reads as finished at once, a looping
// one plays until stopped or disabled.
bool AudioSource::is_playing() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  double now = Engine::has_current() ? engine().real_time() : started_;
  return now - started_ < clip->length;
}

// Leaves playing_ and started_ alone, so one-shots don't affect is_playing().
void AudioSource::play_one_shot(AudioClip* c, float volume_scale) {
  if (!c || !is_active_and_enabled()) return;
  emit(c, &game_object(), game_object().position(), mute ? 0 : volume * volume_scale, true, false);
}

void AudioSource::play_clip_at_point(AudioClip* c, glm::vec3 position, float vol) {
  emit(c, nullptr, position, vol, true, false);
}

// ---- the sink -------------------------------------------------------------------------------

PRAIRIE_SYSTEM(AudioSystem)

void AudioSystem::record(PlayedSound s) {
  std::string where = s.source.empty() ? fmt::format("at ({:g}, {:g}, {:g})", s.position.x,
                                                     s.position.y, s.position.z)
                                       : "on " + s.source;
  transcript_note("sound", fmt::format("\"{}\" {} volume {:g}{}", s.clip, where, s.volume,
                                       s.loop ? " looping" : ""));
  // The output must run before the move below empties s.
  if (output_) output_(s);
  played_.push_back(std::move(s));
}

// Matches the short name or the full path, so clips sharing a file name in different folders count
// together under the short name.
size_t AudioSystem::count(std::string_view clip) const {
  return static_cast<size_t>(
      std::count_if(played_.begin(), played_.end(),
                    [&](const PlayedSound& s) { return s.clip == clip || s.clip_path == clip; }));
}

}  // namespace prairie
