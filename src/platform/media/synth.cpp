/*
 * Renders short sound effects from filtered noise and simple oscillators. synthesize() looks a
 * name up in the recipe table, seeds a generator and hands it to the recipe, then scales the
 * result to a common peak. Each recipe draws its random variations first, then fills its buffer
 * sample by sample through filters that keep state, weighted by envelopes or slow modulation. All
 * of them share the one generator passed in, so the number and order of draws decide what a given
 * seed sounds like.
 */
#include "platform/media/synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace prairie {

// Named, not anonymous: the build joins sources into batches.
namespace synth_impl {
constexpr float kTau = 6.28318530718f;
}
using synth_impl::kTau;

OnePole::OnePole(float cutoff, int rate) {
  // The floor of 1 Hz keeps the coefficient above zero. A 2500 Hz cutoff at a rate of 44100 gives
  // about 0.30.
  a_ = 1 - std::exp(-kTau * std::max(cutoff, 1.0f) / static_cast<float>(rate));
}

void BandPass::tune(float centre, float q, int rate) {
  // The centre is capped at a fifth of the sample rate, which holds f_ to at most about 1.18. Only
  // coefficients change here, so wind() can retune in mid-sound without a jump in the filter's
  // state.
  f_ = 2 * std::sin(3.14159265f * std::min(centre, 0.2f * static_cast<float>(rate)) /
                    static_cast<float>(rate));
  damp_ = 1 / std::max(q, 0.5f);
}

float BandPass::process(float x) {
  // The order matters: low_ moves by the previous band_, and high is then taken from the new low_.
  // State carries over between calls, so samples must be fed in sequence.
  low_ += f_ * band_;
  float high = x - low_ - damp_ * band_;
  band_ += f_ * high;
  return band_;
}

// Rises linearly to 1 over attack, then falls to about 37% for every further decay seconds.
// Negative times give 0, which lets a caller delay a sound by subtracting from t. An attack of 0
// skips the ramp and its division; decay must not be 0.
float envelope(float t, float attack, float decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

void add_echo(std::vector<float>& s, int rate, float delay, float feedback, int repeats,
              float damping_hz) {
  auto step = static_cast<size_t>(delay * static_cast<float>(rate));
  if (step == 0 || repeats <= 0) return;
  size_t dry = s.size();
  s.resize(dry + step * static_cast<size_t>(repeats));
  // The dry sound is copied before anything is mixed in, so repeats never echo each other. The
  // copy is filtered again on every pass, so the dulling accumulates, while the gain shrinks as
  // powers of feedback: 0.32, 0.10, 0.03 for the pistol.
  std::vector<float> echo(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(dry));
  float gain = 1;
  for (int r = 1; r <= repeats; ++r) {
    // Each repeat comes back duller: the far hills keep the highs.
    OnePole lp(damping_hz / static_cast<float>(r), rate);
    for (auto& x : echo) x = lp.lowpass(x);
    gain *= feedback;
    size_t at = step * static_cast<size_t>(r);
    for (size_t i = 0; i < echo.size() && at + i < s.size(); ++i) s[at + i] += gain * echo[i];
  }
}

namespace synth_impl {

using Recipe = std::function<std::vector<float>(SynthRandom&, float pitch, int rate)>;

size_t frames(float seconds, int rate) {
  // Fractions are dropped: 0.45 s at 22050 gives 9922 samples.
  return static_cast<size_t>(seconds * static_cast<float>(rate));
}

float time_of(size_t i, int rate) {
  return static_cast<float>(i) / static_cast<float>(rate);
}

// A hoof on packed ground: a low thud of the ground's body, a click of the hoof wall.
std::vector<float> hoof(SynthRandom& r, float pitch, int rate) {
  std::vector<float> s(frames(0.16f, rate));
  float centre = pitch * (110 + 40 * r.uniform());
  float decay = 0.025f + 0.015f * r.uniform();
  float click = 0.3f + 0.4f * r.uniform();
  BandPass body(centre, 1.5f, rate);
  OnePole dull(2500, rate);
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = time_of(i, rate);
    float n = r.noise();
    // Phase is accumulated because the frequency slides, from 0.8 to 0.56 of centre. The 0.16 here
    // must match the buffer length for the slide to end there.
    phase += kTau * centre * 0.8f * (1 - 0.3f * t / 0.16f) / static_cast<float>(rate);
    float thud = 3.0f * body.process(n) + 0.6f * std::sin(phase);
    float hit = click * dull.lowpass(n) * envelope(t, 0.0005f, 0.004f);
    s[i] = thud * envelope(t, 0.002f, decay) + hit;
  }
  return s;
}

// A gunshot: the crack, the boom of the powder, then the plain throwing it back.
std::vector<float> shot(SynthRandom& r, float pitch, int rate, float crack_decay, float boom_decay,
                        float echo_delay, float echo_feedback) {
  std::vector<float> s(frames(0.45f, rate));
  OnePole crack_hp(1800 * pitch, rate), boom_lp(700 * pitch, rate), boom_lp2(400 * pitch, rate);
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = time_of(i, rate);
    float n = r.noise();
    float crack = crack_hp.highpass(n) * envelope(t, 0.0003f, crack_decay);
    float boom = 2.5f * boom_lp2.lowpass(boom_lp.lowpass(n)) * envelope(t, 0.002f, boom_decay);
    // At pitch 1 the thump drops from 180 Hz towards 60 Hz, passing about 104 Hz after 0.03 s.
    float freq = pitch * (60 + 120 * std::exp(-t / 0.03f));
    phase += kTau * freq / static_cast<float>(rate);
    float thump = 0.5f * std::sin(phase) * envelope(t, 0.001f, boom_decay * 0.6f);
    s[i] = crack + boom + thump;
  }
  // This draw comes after the loop's noise, so a change to the buffer length also changes the echo
  // delay a seed gives.
  add_echo(s, rate, echo_delay * (0.9f + 0.2f * r.uniform()), echo_feedback, 5, 2200);
  return s;
}

std::vector<float> pistol(SynthRandom& r, float pitch, int rate) {
  return shot(r, pitch, rate, 0.012f, 0.07f, 0.22f, 0.32f);
}

std::vector<float> rifle(SynthRandom& r, float pitch, int rate) {
  return shot(r, pitch * 1.15f, rate, 0.02f, 0.12f, 0.34f, 0.42f);
}

// Breath blown out through the nostrils, twice, with the flutter of the lips.
std::vector<float> snort(SynthRandom& r, float pitch, int rate) {
  std::vector<float> s(frames(0.6f, rate));
  BandPass nose(pitch * (550 + 150 * r.uniform()), 2.5f, rate);
  float flutter = 25 + 10 * r.uniform();
  float second = 0.2f + 0.08f * r.uniform();
  for (size_t i = 0; i < s.size(); ++i) {
    float t = time_of(i, rate);
    // The second breath adds nothing until t reaches second, as the envelope is 0 for negative
    // times.
    float env = envelope(t, 0.03f, 0.08f) + 0.7f * envelope(t - second, 0.02f, 0.12f);
    float am = 0.6f + 0.4f * std::sin(kTau * flutter * t);
    s[i] = 2.0f * nose.process(r.noise()) * env * am;
  }
  return s;
}

// A whinny: a voiced call falling in pitch with a fast tremble, shaped by two formants.
std::vector<float> whinny(SynthRandom& r, float pitch, int rate) {
  float len = 1.1f + 0.3f * r.uniform();
  std::vector<float> s(frames(len, rate));
  float top = pitch * (850 + 150 * r.uniform()), bottom = pitch * (420 + 60 * r.uniform());
  float trem = 9 + 4 * r.uniform();
  BandPass f1(1100 * pitch, 3, rate), f2(2600 * pitch, 4, rate);
  BandPass breath(1500 * pitch, 1, rate);
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = time_of(i, rate);
    float u = t / len;
    // The exponential leaves about 5% of the gap above bottom at the end. The 40 Hz tremble does
    // not scale with pitch.
    float freq = bottom + (top - bottom) * std::exp(-3 * u) + 40 * std::sin(kTau * trem * t);
    phase += freq / static_cast<float>(rate);
    // Phase counts cycles here, not radians; wrapping it to 0..1 makes the saw run from -1 to 1.
    phase -= std::floor(phase);
    float saw = 2 * phase - 1;
    float env = std::min(1.0f, t / 0.06f) * (1 - u) * (1 - u);
    float voiced = 1.4f * f1.process(saw) + 0.9f * f2.process(saw);
    s[i] = env * (voiced + 0.3f * breath.process(r.noise()));
  }
  return s;
}

// Wind across open grass: low noise whose colour and strength drift in slow gusts. Its end
// is folded onto its start so it loops without a seam.
std::vector<float> wind(SynthRandom& r, float pitch, int rate) {
  const float len = 6, fold = 1;
  std::vector<float> s(frames(len + fold, rate));
  float p1 = kTau * r.uniform(), p2 = kTau * r.uniform(), p3 = kTau * r.uniform();
  BandPass howl(400, 2, rate);
  OnePole base(300 * pitch, rate);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = time_of(i, rate);
    // Gusts repeat with the loop: whole cycles over its length.
    float g = 0.5f + 0.25f * std::sin(kTau * t / len + p1) +
              0.15f * std::sin(kTau * 3 * t / len + p2) + 0.1f * std::sin(kTau * 7 * t / len + p3);
    // The first pass already retunes, replacing the 400 Hz set above. As g stays within 0..1, the
    // centre moves between 250 and 750 Hz at pitch 1.
    if (i % 64 == 0) howl.tune(pitch * (250 + 500 * g), 3, rate);
    float n = r.noise();
    s[i] = g * (2.0f * base.lowpass(n) + 0.6f * g * howl.process(n));
  }
  size_t loop = frames(len, rate), f = s.size() - loop;
  for (size_t i = 0; i < f; ++i) {
    float w = static_cast<float>(i) / static_cast<float>(f);
    // Sample 0 becomes the one that followed the last kept sample, so the jump back continues the
    // noise; over the next second the weight shifts to the original start.
    s[i] = s[i] * w + s[loop + i] * (1 - w);
  }
  s.resize(loop);
  return s;
}

const std::map<std::string, Recipe, std::less<>>& recipes() {
  // A recipe listed here is at once playable by name and included in the error text. The
  // transparent comparator allows lookup by string_view.
  static const std::map<std::string, Recipe, std::less<>> m = {
      {"hoof", hoof},   {"pistol", pistol}, {"rifle", rifle},
      {"snort", snort}, {"whinny", whinny}, {"wind", wind},
  };
  return m;
}

}  // namespace synth_impl

using synth_impl::recipes;

std::string synth_recipes() {
  std::string out;
  for (const auto& [name, fn] : recipes()) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::vector<float> synthesize(std::string_view recipe, uint32_t seed, float pitch, int rate,
                              std::string* error) {
  auto it = recipes().find(recipe);
  if (it == recipes().end()) {
    if (error)
      *error = "no recipe \"" + std::string(recipe) + "\" (known: " + synth_recipes() + ")";
    return {};
  }
  // Written as a negated range so that NaN is refused too; both limits are exclusive.
  if (!(pitch > 0.1f && pitch < 10)) {
    if (error) *error = "pitch must be between 0.1 and 10";
    return {};
  }
  SynthRandom r(seed);
  std::vector<float> s = it->second(r, pitch, rate);
  // Every recipe comes out at the same peak; how loud it plays is the caller's volume.
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::abs(x));
  // A silent or empty render is left as it is, avoiding a division by zero. Otherwise a peak of
  // 1.8 halves every sample.
  if (peak > 0)
    for (float& x : s) x *= 0.9f / peak;
  return s;
}

}  // namespace prairie
