// Audio: WAV files read (lengths and samples), sources and one-shots recorded by the sink, and the
// global listener volume.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/base/log.h"
#include "platform/core/content.h"
#include "platform/media/audio.h"
#include "platform/media/wav.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// A WAV file's bytes: a fmt chunk (format 1 is PCM, 3 float), an odd-sized chunk to skip, then
// the data chunk holding `data` (zeros of `data_bytes` when none is given), its RIFF size the
// file's.
std::string wav(int channels, int rate, int bits, uint32_t data_bytes, std::string data = "",
                int format = 1) {
  // data_bytes goes into the header as given, even when data has another length; that is how a row
  // below claims 2 GiB while holding 4 bytes.
  if (data.empty()) data.assign(data_bytes, '\0');
  std::string b;
  // Writes the low byte first whatever the host's byte order: 16000 (0x3E80) becomes 80 3E 00 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  b += "RIFF";
  // Holds the place of the RIFF size, filled in at the end when the length is known.
  u32(0);
  b += "WAVEfmt ";
  u32(16);
  u16(static_cast<uint16_t>(format));
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  b += "LIST";
  u32(3);
  b += "abc";
  b.push_back(0);  // padding of the odd chunk
  b += "data";
  u32(data_bytes);
  b += data;
  // Leaves out the 8 bytes of the tag and the size itself. The headers take 56 bytes, so 16000
  // bytes of data give 16048.
  uint32_t riff = static_cast<uint32_t>(b.size() - 8);  // what follows the RIFF size
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
  return b;
}

std::string le16s(std::initializer_list<int16_t> v) {
  std::string b;
  for (int16_t x : v) {
    // Converted to unsigned first, so the shift brings in no sign bits: -32768 is 0x8000 and
    // becomes 00 80.
    b.push_back(static_cast<char>(static_cast<uint16_t>(x) & 0xFF));
    b.push_back(static_cast<char>(static_cast<uint16_t>(x) >> 8));
  }
  return b;
}

TEST(WavTest, LengthsAndSamplesComeFromTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    int channels;
    double seconds;
  };
  // Copied in the host's byte order, which matches the file format on little-endian machines. The
  // 0.25 seconds expected below come from one frame at 4 Hz, not from this value.
  float one = 0.25f;
  std::string float_bytes(reinterpret_cast<const char*>(&one), 4);
  // Seconds are data bytes / bytes per frame / rate: 88200 / 4 / 44100 = 0.5 for the stereo row.
  // The cut at 61 leaves 5 data bytes after the 56 of headers. Half a frame is 6 bytes at 4 per
  // frame. The row with data before fmt gives its length, 16, because its text contains zero
  // bytes.
  const Case cases[] = {
      {"mono 16-bit", wav(1, 8000, 16, 16000), true, 1, 1.0},
      {"stereo 16-bit", wav(2, 44100, 16, 44100 * 4 / 2), true, 2, 0.5},
      {"8-bit", wav(1, 8000, 8, 4000), true, 1, 0.5},
      {"float", wav(1, 4, 32, 4, float_bytes, 3), true, 1, 0.25},
      // Damaged: a chunk that claims more than the file holds, a RIFF size that is not the
      // file's, or a part of a frame.
      {"cut short", wav(2, 8000, 8, 8000).substr(0, 61), false, 0, 0},
      {"no RIFF size", std::string(4, '\0').insert(0, "RIFF") + wav(1, 8000, 8, 4000).substr(8),
       false, 0, 0},
      {"claims 2 GiB", wav(1, 8000, 8, 0x80000000u, "abcd"), false, 0, 0},
      {"half a frame", wav(2, 8000, 16, 6), false, 0, 0},
      {"data before fmt", std::string("RIFF\0\0\0\0WAVEdata", 16), false, 0, 0},
      {"no channels", wav(0, 8000, 16, 100), false, 0, 0},
      {"unknown format", wav(1, 8000, 16, 100, "", 0x55), false, 0, 0},
      {"not a wav file", "not a wav file at all", false, 0, 0},
      {"empty", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavSound w;
    std::string why;
    ASSERT_EQ(decode_wav(c.bytes, w, true, &why), c.ok) << why;
    if (!c.ok) {
      // A refusal has to come with a reason.
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_NEAR(w.seconds(), c.seconds, 1e-6);
    EXPECT_EQ(w.samples.size(), w.frames * static_cast<uint64_t>(c.channels));
    // Decoded again with the flag off, which must find the same number of frames without storing
    // any.
    WavSound measured;
    ASSERT_TRUE(decode_wav(c.bytes, measured, false));
    EXPECT_EQ(measured.frames, w.frames);
    EXPECT_TRUE(measured.samples.empty()) << "measuring keeps no samples";
  }
  // Samples arrive as floats in -1..1, channels interleaved; a float file's values that are no
  // number or too loud are kept from the mixer.
  WavSound w;
  ASSERT_TRUE(decode_wav(wav(2, 8000, 16, 8, le16s({0, 16384, -32768, 8192})), w, true));
  // 16-bit samples are divided by 32768, so 16384 gives 0.5 and -32768 exactly -1. The four values
  // are two stereo frames: (0, 0.5) and (-1, 0.25).
  EXPECT_EQ(w.samples, (std::vector<float>{0.0f, 0.5f, -1.0f, 0.25f}));
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), 7.0f, -1e30f, 0.5f};
  ASSERT_TRUE(decode_wav(
      wav(1, 8000, 32, 16, std::string(reinterpret_cast<const char*>(odd), 16), 3), w, true));
  // NaN becomes 0, the values out of range are held at 1 and -1, and 0.5 passes unchanged.
  EXPECT_EQ(w.samples, (std::vector<float>{0.0f, 1.0f, -1.0f, 0.5f}));
}

// The listener volume is global and outlasts the engine, so it is put back to 1 both before and
// after each test; otherwise a test that mutes it would change the volumes recorded in the next
// one.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { AudioListener::set_volume(1); }
  void TearDown() override { AudioListener::set_volume(1); }
  // Called while the engine member is being initialized, so it must not use e.
  EngineOptions opts() {
    EngineOptions o;
    o.content_dir = fixture_content();
    return o;
  }
  Engine e{opts()};
  AudioSystem& sink() { return *e.system<AudioSystem>(); }
};

TEST(AudioClipTest, AWavFileInTheContentIsMeasuredAndADamagedOneReadsAsSilent) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("prairie-clips-" + std::to_string(::getpid()));
  fs::create_directories(dir / "audio");
  // 16000 bytes at 4 per stereo frame are 4000 frames, half a second at 8000 Hz.
  std::ofstream(dir / "audio/half.wav", std::ios::binary) << wav(2, 8000, 16, 16000);
  std::ofstream(dir / "audio/bad.wav", std::ios::binary) << "RIFF????WAVEjunk";
  Content content(dir.string());
  AudioClip* half = content.load<AudioClip>("audio/half.wav");
  EXPECT_FLOAT_EQ(half->length, 0.5f);
  EXPECT_EQ(half->channels, 2);
  EXPECT_EQ(half->sample_rate, 8000);
  LogCapture::ensure_installed();
  // Taken before the load, so the search below sees only lines logged from here on.
  uint64_t mark = LogCapture::get().mark();
  // A damaged file still yields a clip, with length 0, so the result can be used without a null
  // check here.
  EXPECT_EQ(content.load<AudioClip>("audio/bad.wav")->length, 0);
  bool said = false;
  for (const LogLine& l : LogCapture::get().lines_since(mark))
    said |= l.text == "audio/bad.wav: not a PCM WAV file; its length reads as 0";
  EXPECT_TRUE(said);
  fs::remove_all(dir);
}

TEST_F(AudioTest, SourcesAndOneShotsAreRecordedAtTheListenerVolume) {
  // This clip is described by a JSON file, which gives its 1.5 seconds.
  AudioClip* tick = e.content().load<AudioClip>("data/clip_json.json");
  EXPECT_FLOAT_EQ(tick->length, 1.5f);
  GameObject* g = e.create_object("Speaker");
  g->set_position({1, 2, 3});
  auto* s = g->add_component<AudioSource>();
  s->clip = tick;
  s->volume = 0.5f;
  s->play();
  EXPECT_TRUE(s->is_playing());
  // One second is short of 1.5, so the source is still playing; the second step brings it to 2 and
  // past the end.
  e.step(1.0f);
  EXPECT_TRUE(s->is_playing());
  e.step(1.0f);
  EXPECT_FALSE(s->is_playing()) << "over after its 1.5 s";

  // The volume is recorded at the moment of playing: this one-shot stays at 0 although the
  // listener is turned up right after it.
  AudioListener::set_volume(0);
  s->play_one_shot(tick);
  AudioListener::set_volume(2);  // clamped
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
  AudioSource::play_clip_at_point(tick, {5, 0, 0}, 0.8f);

  ASSERT_EQ(sink().played().size(), 3u);
  // The sink counts a clip both by its bare name and by its content path.
  EXPECT_EQ(sink().count("clip_json"), 3u);
  EXPECT_EQ(sink().count("data/clip_json.json"), 3u);
  // The source's 0.5 times the listener's 1.
  EXPECT_FLOAT_EQ(sink().played()[0].volume, 0.5f);
  EXPECT_EQ(sink().played()[0].source, "/Speaker");
  EXPECT_FLOAT_EQ(sink().played()[1].volume, 0) << "the listener was muted";
  EXPECT_TRUE(sink().played()[1].one_shot);
  EXPECT_EQ(sink().played()[2].position, glm::vec3(5, 0, 0));
  // A clip played at a point belongs to no source, so its path is empty and its position is the
  // one passed in.
  EXPECT_EQ(sink().played()[2].source, "");
}

TEST_F(AudioTest, ASwitchedOffSourceIsSilent) {
  AudioClip* tick = e.content().load<AudioClip>("data/clip_json.json");
  GameObject* g = e.create_object("Speaker");
  auto* s = g->add_component<AudioSource>();
  s->clip = tick;
  // Looping rules out the clip's own end as the reason for the silence below.
  s->loop = true;
  s->play();
  g->set_active(false);
  EXPECT_FALSE(s->is_playing());
  s->play();
  // The one entry is from the first play; playing on the inactive object neither started anything
  // nor was recorded.
  EXPECT_EQ(sink().played().size(), 1u);
}

}  // namespace
}  // namespace prairie::testing
