// Audio: clip lengths from WAV headers, sources and one-shots recorded by the sink, and the
// global listener volume.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/media/audio.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// A PCM WAV file's bytes: a fmt chunk, an odd-sized chunk to skip, then the data chunk.
std::string wav(int channels, int rate, int bits, uint32_t data_bytes) {
  std::string b;
  // WAV numbers are stored low byte first: 16 becomes 10 00 00 00 in hex.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  b += "RIFF";
  // The total size is left at 0 although the files below must load, so the reader may not depend
  // on it.
  u32(0);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second, for example 44100 * 2 * 16 / 8 = 176400. Clip length is the size of the data
  // divided by this.
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  b += "LIST";
  u32(3);
  b += "abc";
  // The padding is not counted in the chunk's size of 3. A reader that skips just 3 bytes lands on
  // it and misses the data chunk.
  b.push_back(0);  // padding of the odd chunk
  b += "data";
  u32(data_bytes);
  b.append(data_bytes, '\0');
  return b;
}

TEST(AudioClipTest, LengthComesFromTheWavHeader) {
  struct Case {
    std::string bytes;
    bool ok;
    float length;
  };
  // The first clip is 16000 bytes at 16000 a second, so 1 s; the second is 88200 at 176400, so 0.5
  // s. In the third, the data starts at byte 56, so a cut at 60 leaves 4 bytes, or 0.00025 s,
  // which is within the tolerance of 0.
  const Case cases[] = {
      {wav(1, 8000, 16, 16000), true, 1.0f},
      {wav(2, 44100, 16, 44100 * 4 / 2), true, 0.5f},
      {wav(2, 8000, 8, 8000).substr(0, 60), true, 0.0f},  // cut short: what is there
      {"RIFF\0\0\0\0WAVEdata", false, 0},                 // data before fmt
      {"not a wav file at all", false, 0},
  };
  for (const Case& c : cases) {
    AudioClip clip;
    EXPECT_EQ(AudioClip::read_wav_header(c.bytes, clip), c.ok);
    if (c.ok) {
      EXPECT_NEAR(clip.length, c.length, 1e-3f);
    }
  }
}

class AudioTest : public ::testing::Test {
 protected:
  // The listener volume is global and not part of the engine, so it is set before each test and
  // put back afterwards.
  void SetUp() override { AudioListener::set_volume(1); }
  void TearDown() override { AudioListener::set_volume(1); }
  EngineOptions opts() {
    EngineOptions o;
    o.content_dir = fixture_content();
    return o;
  }
  Engine e{opts()};
  AudioSystem& sink() { return *e.system<AudioSystem>(); }
};

TEST_F(AudioTest, SourcesAndOneShotsAreRecordedAtTheListenerVolume) {
  AudioClip* tick = e.content().load<AudioClip>("data/clip_json.json");
  EXPECT_FLOAT_EQ(tick->length, 1.5f);
  GameObject* g = e.create_object("Speaker");
  g->set_position({1, 2, 3});
  auto* s = g->add_component<AudioSource>();
  s->clip = tick;
  s->volume = 0.5f;
  s->play();
  EXPECT_TRUE(s->is_playing());
  e.step(1.0f);
  EXPECT_TRUE(s->is_playing());
  e.step(1.0f);
  EXPECT_FALSE(s->is_playing()) << "over after its 1.5 s";

  // The volume is fixed in the record when a sound is played. Raising the listener afterwards must
  // leave this one-shot at 0.
  AudioListener::set_volume(0);
  s->play_one_shot(tick);
  AudioListener::set_volume(2);  // clamped
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
  AudioSource::play_clip_at_point(tick, {5, 0, 0}, 0.8f);

  ASSERT_EQ(sink().played().size(), 3u);
  // A clip can be counted by its short name or by its full path, with the same result.
  EXPECT_EQ(sink().count("clip_json"), 3u);
  EXPECT_EQ(sink().count("data/clip_json.json"), 3u);
  EXPECT_FLOAT_EQ(sink().played()[0].volume, 0.5f);
  EXPECT_EQ(sink().played()[0].source, "/Speaker");
  EXPECT_FLOAT_EQ(sink().played()[1].volume, 0) << "the listener was muted";
  EXPECT_TRUE(sink().played()[1].one_shot);
  EXPECT_EQ(sink().played()[2].position, glm::vec3(5, 0, 0));
  EXPECT_EQ(sink().played()[2].source, "");
}

TEST_F(AudioTest, ASwitchedOffSourceIsSilent) {
  AudioClip* tick = e.content().load<AudioClip>("data/clip_json.json");
  GameObject* g = e.create_object("Speaker");
  auto* s = g->add_component<AudioSource>();
  s->clip = tick;
  // A looping source does not end by itself, so only switching the object off can explain the
  // silence.
  s->loop = true;
  s->play();
  g->set_active(false);
  EXPECT_FALSE(s->is_playing());
  s->play();
  // The second play, made while the object is off, leaves no record.
  EXPECT_EQ(sink().played().size(), 1u);
}

}  // namespace
}  // namespace prairie::testing
