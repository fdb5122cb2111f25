// The synthesizer's renders, the hoofbeat rhythm and the cues a horse plays on the game's own
// content/audio clips.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/media/audio_cues.h"
#include "platform/media/synth.h"
#include "platform/packages/locomotion.h"
#include "platform/packages/riding.h"
#include "platform/test_support.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"

#include <glm/geometric.hpp>

namespace prairie::testing {
namespace {

// Root mean square of the samples between two times in seconds, used as loudness. Times become
// indices by truncation, so 0.5 to 1 at a rate of 1000 covers samples 500 to 999. The end is
// clamped to the clip, and a window starting at or past the end gives 0 instead of dividing by
// zero.
float rms(const std::vector<float>& s, float from, float to, int rate = kSynthRate) {
  auto a = static_cast<size_t>(from * static_cast<float>(rate));
  auto b = std::min(s.size(), static_cast<size_t>(to * static_cast<float>(rate)));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double{s[i]} * s[i];
  return b > a ? static_cast<float>(std::sqrt(sum / static_cast<double>(b - a))) : 0;
}

TEST(SynthTest, EveryRecipeRendersTheSameForItsSeedAndDiffersAcrossSeeds) {
  for (const char* name : {"hoof", "pistol", "rifle", "snort", "whinny", "wind"}) {
    SCOPED_TRACE(name);
    std::string why;
    std::vector<float> a = synthesize(name, 1, 1, kSynthRate, &why);
    ASSERT_FALSE(a.empty()) << why;
    // Exact equality, not closeness: the same name, seed, pitch and rate must give identical
    // samples.
    EXPECT_EQ(a, synthesize(name, 1, 1, kSynthRate));
    EXPECT_NE(a, synthesize(name, 2, 1, kSynthRate));
    float peak = 0;
    for (float x : a) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, std::abs(x));
    }
    // Renders are scaled so that their largest swing, up or down, is 0.9 of full scale, whatever
    // the recipe or seed.
    EXPECT_NEAR(peak, 0.9f, 1e-4f);
  }
  std::string why;
  EXPECT_TRUE(synthesize("banjo", 1, 1, kSynthRate, &why).empty());
  // The message lists the known recipes in full, so adding or renaming one means changing this
  // text as well as the list of names above.
  EXPECT_NE(why.find("no recipe \"banjo\" (known: hoof, pistol, rifle, snort, whinny, wind)"),
            std::string::npos)
      << why;
  EXPECT_TRUE(synthesize("hoof", 1, 0, kSynthRate, &why).empty()) << "a pitch of 0";
}

TEST(SynthTest, AShotRingsOnInAnEchoAndTheWindLoopsWithoutASeam) {
  std::vector<float> shot = synthesize("rifle", 1, 1, kSynthRate);
  float bang = rms(shot, 0, 0.05f);
  // The tail window starts well after the bang, so what it measures is the echo. A render shorter
  // than 1.3 s would make the late window empty and its loudness 0.
  float tail = rms(shot, 0.45f, 0.9f), late = rms(shot, 1.3f, 1.8f);
  EXPECT_GT(tail, bang * 0.02f) << "the echo comes back";
  EXPECT_LT(tail, bang * 0.5f);
  EXPECT_LT(late, tail) << "and dies away";

  std::vector<float> wind = synthesize("wind", 1, 1, kSynthRate);
  // Reading the first and last samples below needs a render that is not empty.
  ASSERT_GT(wind.size(), 100u);
  // The step across the loop's seam is no bigger than a step inside it.
  float seam = std::abs(wind.front() - wind.back()), biggest = 0;
  for (size_t i = 1; i < wind.size(); ++i)
    biggest = std::max(biggest, std::abs(wind[i] - wind[i - 1]));
  EXPECT_LE(seam, biggest);
}

TEST(HoofbeatClockTest, EachGaitLandsItsBeatsAtItsStrideRate) {
  for (int gait = 0; gait <= 4; ++gait) {
    SCOPED_TRACE(gait);
    // A fresh clock for each gait, so no part of a stride carries over from the last one.
    HoofbeatClock clock;
    const HoofPattern& p = hoof_pattern(gait);
    int beats = 0;
    for (int i = 0; i < 500; ++i) beats += clock.step(gait, 0.02f);  // 10 s
    // The window can cut a stride anywhere, so the count may be off by one beat; the extra 0.01
    // absorbs rounding.
    EXPECT_NEAR(beats, p.count * p.strides_per_second * 10, 1.01);
  }
  // A gallop's four beats come close together, then the leap: the longest gap is the stride's
  // suspension, not a quarter of the stride.
  HoofbeatClock clock;
  std::vector<float> at;
  // Steps of 1 ms fix each beat's time closely enough for the 3 ms tolerances below.
  for (int i = 0; i < 1000; ++i)
    if (clock.step(4, 0.001f) > 0) at.push_back(static_cast<float>(i) * 0.001f);
  ASSERT_GE(at.size(), 8u);
  float stride = 1 / hoof_pattern(4).strides_per_second;
  EXPECT_NEAR(at[4] - at[0], stride, 0.003f);
  // The fourth beat falls 0.38 of the way through the stride, leaving 0.62 of it until the next
  // first beat. With a stride of 0.5 s that would be a gap of 0.31 s.
  EXPECT_NEAR(at[4] - at[3], stride * (1 - 0.38f), 0.003f);
  EXPECT_NEAR(at[1] - at[0], stride * 0.12f, 0.003f);
}

TEST(SpatialGainTest, FallsOffWithDistanceAndPansToTheSideItComesFrom) {
  // With right along +x, a source further along +z is straight ahead and should reach both ears
  // equally.
  const glm::vec3 ear(10, 0, 10), right(1, 0, 0);
  struct Case {
    // The squares of left and right add up to the square of the distance gain. Straight ahead at
    // full gain each side gets the root of a half, 0.7071; at half gain each gets 0.3536, while a
    // source fully to one side puts the whole 0.5 there.
    glm::vec3 at;
    float left, right;
  } cases[] = {
      {{10, 0, 12}, 0.7071f, 0.7071f},  // ahead, within the near distance
      {{10, 0, 16}, 0.3536f, 0.3536f},  // twice the near distance: half as loud
      {{16, 0, 10}, 0.0f, 0.5f},        // right, at twice the near distance
      {{4, 0, 10}, 0.5f, 0.0f},         // left
      {{10, 0, 10}, 0.7071f, 0.7071f},  // at the ear: no side
      {{10, 0, 10 + 500}, 0.0f, 0.0f},  // past the far distance
  };
  for (const auto& c : cases) {
    StereoGain g = spatial_gain(ear, right, c.at);
    EXPECT_NEAR(g.left, c.left, 1e-3f) << c.at.x << "," << c.at.z;
    EXPECT_NEAR(g.right, c.right, 1e-3f) << c.at.x << "," << c.at.z;
  }
}

// A horse on the game's content, on a wide floor, with its rider.
struct Ride {
  // Declared first because members are initialised in order and the ones below are made from the
  // engine.
  Engine e{[] {
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    return o;
  }()};
  GameObject* horse = e.create_object("Horse");
  MountMotor* motor = horse->add_component<MountMotor>();
  Mount* mount = horse->add_component<Mount>();
  Rider* rider = e.create_object("Rider")->add_component<Rider>();
  AudioSystem& audio = *e.system<AudioSystem>();
  Ride() {
    GameObject* floor = e.create_object("Floor");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0.
    floor->set_position({0, -0.5f, 0});
    floor->add_component<BoxCollider>()->size = {2000, 1, 2000};
    rider->mount_duration = 0;
    e.step(0.02f);
  }
  void gallop(float seconds) {
    // Rounded rather than truncated, so a quotient just under a whole number does not lose a step:
    // 5 s is 250 steps.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02f)); ++i) {
      motor->set_controls({1, false, 0, false, true});
      e.step(0.02f);
    }
  }
  // The pointers lead into the audio system's own record, so use them before that record is
  // cleared.
  std::vector<const PlayedSound*> hoofs() const {
    std::vector<const PlayedSound*> out;
    for (const auto& s : audio.played())
      if (s.clip.rfind("hoof_", 0) == 0) out.push_back(&s);
    return out;
  }
};

TEST(GameSoundTest, AGallopDrumsAtItsRhythmAndTheSwitchOffSilencesIt) {
  Ride r;
  ASSERT_TRUE(r.rider->mount_on(r.mount));
  // Either variant may be picked, so the two counts are added.
  EXPECT_EQ(r.audio.count("snort_1") + r.audio.count("snort_2"), 1u) << "a snort on mounting";
  r.gallop(5);  // up to the gallop
  ASSERT_EQ(r.motor->gait(), Gait::kGallop);
  // Drops the mounting snort and the beats of the slower gaits, leaving only steady galloping to
  // be counted.
  r.audio.clear();
  r.gallop(6);
  auto hoofs = r.hoofs();
  const HoofPattern& g = hoof_pattern(4);
  EXPECT_NEAR(static_cast<float>(hoofs.size()), g.count * g.strides_per_second * 6, 2);
  // Every stride starts one stride after the one before it.
  for (size_t i = 4; i < hoofs.size(); ++i)
    EXPECT_NEAR(hoofs[i]->real_time - hoofs[i - 4]->real_time, 1 / g.strides_per_second, 0.021);
  std::set<std::string> variants;
  for (size_t i = 0; i < hoofs.size(); ++i) {
    variants.insert(hoofs[i]->clip);
    if (i > 0) {
      EXPECT_NE(hoofs[i]->clip, hoofs[i - 1]->clip) << "no variant twice running";
    }
    EXPECT_GT(hoofs[i]->volume, 0);
  }
  EXPECT_EQ(variants.size(), 4u);
  ASSERT_FALSE(hoofs.empty());
  // Where the horse was: it covers at most a stride's suspension since its last beat.
  EXPECT_LT(glm::length(hoofs.back()->position - r.horse->position()), 14 * 0.3f);

  AudioListener::set_volume(0);
  r.audio.clear();
  r.gallop(2);
  // The volume is static and would carry over into later tests, so it is put back before anything
  // is checked. The recorded sounds keep the volume they were played at.
  AudioListener::set_volume(1);
  EXPECT_GT(r.hoofs().size(), 10u) << "the sounds still play for the record";
  for (const auto& s : r.audio.played()) EXPECT_EQ(s.volume, 0) << s.clip << " is heard";
}

TEST(GameSoundTest, ACueTheContentLacksIsQuiet) {
  Engine e{fixture_options()};
  // The fixture content has no such clip; a missing cue must neither throw nor leave an entry in
  // the record.
  play_cue("hoof", {0, 0, 0}, 1, 4);
  play_cue("no_such_sound", {0, 0, 0});
  EXPECT_TRUE(e.system<AudioSystem>()->played().empty());
}

TEST(GameSoundTest, AClipsRecipeRendersAtLoadAndABadOneNamesItself) {
  {
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    Engine e{o};
    auto* clip = e.content().load<AudioClip>("audio/pistol_shot_1.json");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sample_rate, kSynthRate);
    EXPECT_EQ(clip->channels, 1);
    // One channel means one sample per frame, so the length is simply the sample count over the
    // rate.
    EXPECT_NEAR(clip->length, static_cast<float>(clip->samples.size()) / kSynthRate, 1e-6f);
    EXPECT_GT(clip->length, 1) << "the shot with its echo";
  }

  // The process id keeps test runs going on at the same time out of each other's folders.
  auto dir = std::filesystem::temp_directory_path() / ("prairie_synth_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "audio");
  std::ofstream(dir / "build.json") << R"({"scenes": []})";
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the engine reads it.
  std::ofstream(dir / "audio/bad.json")
      << R"({"type": "AudioClip", "fields": {"recipe": "banjo"}})";
  EngineOptions o;
  o.content_dir = dir.string();
  Engine bad{o};
  try {
    bad.content().load<AudioClip>("audio/bad.json");
    ADD_FAILURE() << "an unknown recipe loads";
  } catch (const std::exception& ex) {
    std::string what = ex.what();
    // The error must give both the file and the synthesizer's own reason. These checks do not stop
    // the test when they fail, so the folder is still removed below.
    EXPECT_NE(what.find("audio/bad.json"), std::string::npos) << what;
    EXPECT_NE(what.find("no recipe \"banjo\""), std::string::npos) << what;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace prairie::testing
