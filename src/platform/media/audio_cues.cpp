#include "platform/media/audio_cues.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "platform/base/log.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"

namespace prairie {

namespace {

AudioClip* cue_clip(const std::string& path) {
  // A content without the game's sounds (a test's fixture) is quiet; a broken one says so,
  // once.
  static std::set<std::string> broken;
  std::string full = (std::filesystem::path(engine().content().root()) / path).string();
  std::error_code ec;
  if (broken.count(full) || !std::filesystem::is_regular_file(full, ec)) return nullptr;
  try {
    return engine().content().load<AudioClip>(path);
  } catch (const std::exception& ex) {
    broken.insert(full);
    warn_log(fmt::format("the sound {} does not load ({}); it stays silent", path, ex.what()));
    return nullptr;
  }
}

}  // namespace

void play_cue(std::string_view name, glm::vec3 where, float volume, int variants) {
  if (!Engine::has_current()) return;
  std::string path;
  if (variants > 1) {
    // A fixed shuffle, so runs repeat exactly, that never plays one variant twice running.
    struct Shuffle {
      uint32_t seed = 1, last = 0;
    };
    static std::map<std::string, Shuffle, std::less<>> state;
    Shuffle& sh = state.try_emplace(std::string(name)).first->second;
    auto n = static_cast<uint32_t>(variants);
    sh.seed ^= sh.seed << 13;
    sh.seed ^= sh.seed >> 17;
    sh.seed ^= sh.seed << 5;
    uint32_t pick = (sh.last + 1 + sh.seed % (n - 1)) % n;
    sh.last = pick;
    path = fmt::format("audio/{}_{}.json", name, pick + 1);
  } else {
    path = fmt::format("audio/{}.json", name);
  }
  if (AudioClip* c = cue_clip(path)) AudioSource::play_clip_at_point(c, where, volume);
}

StereoGain spatial_gain(glm::vec3 ear, glm::vec3 right, glm::vec3 at, float near, float far) {
  glm::vec3 d = at - ear;
  float dist = glm::length(d);
  if (dist >= far) return {0, 0};
  float gain = dist <= near ? 1 : near / dist;
  // Close by, a sound is in the head more than to one side.
  float side = dist > 1e-4f ? glm::dot(d / dist, right) * std::min(1.0f, dist / near) : 0;
  float angle = (side + 1) * 0.25f * 3.14159265f;
  return {gain * std::cos(angle), gain * std::sin(angle)};
}

const HoofPattern& hoof_pattern(int gait) {
  // Walk: four even beats. Trot: the diagonal pairs, two beats. Canter: three beats then a
  // pause. Gallop: four quick beats then the leap with all hoofs off the ground.
  static const HoofPattern table[5] = {
      {{0, 0, 0, 0}, 0, 0, 0},
      {{0, 0.25f, 0.5f, 0.75f}, 4, 0.9f, 0.35f},
      {{0, 0.5f, 0, 0}, 2, 1.4f, 0.5f},
      {{0, 0.2f, 0.4f, 0}, 3, 1.7f, 0.65f},
      {{0, 0.12f, 0.26f, 0.38f}, 4, 2.2f, 0.8f},
  };
  return table[gait >= 0 && gait < 5 ? gait : 0];
}

int HoofbeatClock::step(int gait, float dt) {
  const HoofPattern& p = hoof_pattern(gait);
  if (p.count == 0 || dt <= 0) {
    reset();
    return 0;
  }
  float next = phase_ + dt * p.strides_per_second;
  int landed = 0;
  for (int i = 0; i < p.count; ++i)
    landed += static_cast<int>(std::floor(next - p.beats[i]) - std::floor(phase_ - p.beats[i]));
  phase_ = next - std::floor(next);
  return landed;
}

}  // namespace prairie
