/*
 * Measures WAV files and turns requests to play sounds into records kept by the audio system. A
 * clip gets its length from its header at load time. AudioSource::play, play_one_shot and
 * play_clip_at_point go through emit, which applies the listener volume and hands a PlayedSound to
 * AudioSystem::record. Whether a source is still playing is not tracked by a timer: is_playing
 * works it out from the start time and the clip's length. The listener volume is one value shared
 * by the whole process.
 */
#include "platform/media/audio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "platform/base/file_read.h"
#include "platform/base/log.h"
#include "platform/base/transcript.h"

namespace prairie {

// ---- clips ----------------------------------------------------------------------------------

void AudioClip::bind(ClassBuilder<AudioClip>& b) {
  b.field("length", &AudioClip::length);
}
PRAIRIE_TYPE(AudioClip)

std::string AudioClip::name() const {
  // Drops the last extension alone, so "sounds/door.open.wav" gives "door.open".
  // AudioSystem::count matches against this form as well as the full path.
  return std::filesystem::path(path()).stem().string();
}

namespace {

// As the window's mixer: a longer file is no sound effect of ours.
constexpr size_t kMaxWavBytes = size_t{128} << 20;

uint32_t le32(const std::string& b, size_t at) {
  // Each byte goes through unsigned char first, since a signed char of 0x80 or more would spread
  // ones over the higher bytes. The bytes 44 AC 00 00 give 0xAC44, which is 44100. The caller
  // checks that four bytes are there.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

// Walks the chunks until it meets "data", skipping those it does not know. The length is written
// on success alone, but the format fields may already be set when it returns false, so the caller
// has to deal with the length itself.
bool AudioClip::read_wav_header(const std::string& b, AudioClip& out) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  bool have_fmt = false;
  size_t at = 12;
  // Chunks: a 4-byte id, a 4-byte size, the body padded to an even length.
  while (at + 8 <= b.size()) {
    std::string id = b.substr(at, 4);
    uint64_t size = le32(b, at + 4);
    size_t body = at + 8;
    if (id == "fmt ") {
      // The declared size and the bytes really present are both checked, because the reads below
      // reach up to 16 bytes into the body.
      if (size < 16 || body + 16 > b.size()) return false;
      out.channels = le16(b, body + 2);
      out.sample_rate = static_cast<int>(le32(b, body + 4));
      out.bits_per_sample = le16(b, body + 14);
      have_fmt = true;
    } else if (id == "data") {
      // Data before a format chunk cannot be measured. The zero checks also guard the divisions
      // below, and a sample rate too big for an int turns negative and is refused here.
      if (!have_fmt || out.channels <= 0 || out.sample_rate <= 0 || out.bits_per_sample <= 0)
        return false;
      // A truncated file: measure what is there.
      uint64_t bytes = std::min<uint64_t>(size, b.size() - body);
      // Bits round up to whole bytes, so 12-bit samples take 2. For 16-bit stereo a frame is 2 * 2
      // = 4 bytes, and 176400 bytes at 44100 Hz make 44100 frames, or 1 second.
      uint64_t frame = static_cast<uint64_t>(out.channels) * ((out.bits_per_sample + 7) / 8);
      out.length = static_cast<float>(static_cast<double>(bytes / frame) / out.sample_rate);
      return true;
    }
    // An odd size is followed by one pad byte: a body of 5 bytes moves on by 6. Without it every
    // later id would be read one byte off.
    at = body + size + (size & 1);
  }
  return false;
}

void AudioClip::load_file(const std::string& full_path) {
  FileRead f = read_regular_file(full_path, kMaxWavBytes);
  // A sound that cannot be read or measured is a warning and not a failed load. With a length of
  // 0, is_playing is false at once unless the source loops.
  if (!f.ok()) {
    warn_log(
        fmt::format("{}: cannot read the sound ({}); its length reads as 0", path(), f.reason));
    length = 0;
    return;
  }
  if (!read_wav_header(f.bytes, *this)) {
    // A sound we cannot measure still plays for the record; it just has no length.
    warn_log(fmt::format("{}: not a PCM WAV file; its length reads as 0", path()));
    length = 0;
  }
}

// ---- listener -------------------------------------------------------------------------------

namespace {
float g_listener_volume = 1;
}

float AudioListener::volume() {
  return g_listener_volume;
}

void AudioListener::set_volume(float v) {
  // Clamped before the comparison, so asking for 1.5 while at 1 counts as no change and adds no
  // line to the transcript.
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

// The common path of every sound. It does nothing without a clip, a current engine or an audio
// system, so callers need not check for these.
void emit(AudioClip* c, const GameObject* src, glm::vec3 pos, float vol, bool one_shot, bool loop) {
  if (!c || !Engine::has_current()) return;
  auto* sys = engine().system<AudioSystem>();
  if (!sys) return;
  PlayedSound s;
  s.clip = c->name();
  s.clip_path = c->path();
  s.source = src ? src->path() : "";
  s.position = pos;
  // The source's part is clamped before the listener's is applied: a volume of 2 under a listener
  // at 0.5 comes out as 0.5, not 1. The result is fixed at the start; later volume changes do not
  // alter the record.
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
  // Switching the source on again does not resume the clip; on_enable starts it afresh if
  // play_on_awake is set.
  playing_ = false;
}

void AudioSource::play() {
  if (!clip) {
    warn_log(fmt::format("{}: audio source has no clip to play", owner() ? owner()->path() : "?"));
    return;
  }
  if (!is_active_and_enabled()) return;
  playing_ = true;
  // Without an engine there is no clock, and is_playing then compares started_ with itself: a clip
  // with a length counts as playing until it is stopped.
  started_ = Engine::has_current() ? engine().real_time() : 0;
  // A muted source still records its sound, at volume 0, so the transcript shows that it was
  // started.
  emit(clip, &game_object(), game_object().position(), mute ? 0 : volume, false, loop);
}

void AudioSource::stop() {
  playing_ = false;
}

bool AudioSource::is_playing() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  double now = Engine::has_current() ? engine().real_time() : started_;
  // A 1.5 second clip started at 10 plays until just before 11.5. playing_ itself stays set after
  // that, so callers should ask this method and not rely on the flag.
  return now - started_ < clip->length;
}

void AudioSource::play_one_shot(AudioClip* c, float volume_scale) {
  if (!c || !is_active_and_enabled()) return;
  // Leaves playing_ and started_ alone, so the source's own clip keeps its timing under the
  // one-shot.
  emit(c, &game_object(), game_object().position(), mute ? 0 : volume * volume_scale, true, false);
}

void AudioSource::play_clip_at_point(AudioClip* c, glm::vec3 position, float vol) {
  emit(c, nullptr, position, vol, true, false);
}

// ---- the sink -------------------------------------------------------------------------------

PRAIRIE_SYSTEM(AudioSystem)

void AudioSystem::record(PlayedSound s) {
  // An empty source marks a sound played at a point, which is then described by its coordinates,
  // as in "bell" at (1, 2, 3) volume 0.5.
  std::string where = s.source.empty() ? fmt::format("at ({:g}, {:g}, {:g})", s.position.x,
                                                     s.position.y, s.position.z)
                                       : "on " + s.source;
  transcript_note("sound", fmt::format("\"{}\" {} volume {:g}{}", s.clip, where, s.volume,
                                       s.loop ? " looping" : ""));
  // The output runs before the sound is stored because the next line moves it away. A callback
  // that looks at played() does not find this sound there yet.
  if (output_) output_(s);
  played_.push_back(std::move(s));
}

size_t AudioSystem::count(std::string_view clip) const {
  return static_cast<size_t>(
      std::count_if(played_.begin(), played_.end(),
                    [&](const PlayedSound& s) { return s.clip == clip || s.clip_path == clip; }));
}

}  // namespace prairie
