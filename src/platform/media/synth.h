#pragma once
// The game's own sounds, made from code at load: a clip asset names a recipe and a seed
// ({"type": "AudioClip", "fields": {"recipe": "hoof", "seed": 2}}) and the synthesizer renders
// it. Rendering is deterministic: the same recipe, seed and rate give the same samples, so a
// variant is a seed and tests can check what plays.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prairie {

// The rate recipes render at; the mixer converts to the device's rate.
constexpr int kSynthRate = 22050;

// A small seeded generator (xorshift) so renders do not depend on the standard library.
class SynthRandom {
 public:
  explicit SynthRandom(uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {
    if (s_ == 0) s_ = 1;
  }
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }  // 0..1
  float noise() { return uniform() * 2 - 1; }                                // -1..1

 private:
  uint32_t s_;
};

// One-pole filters; `cutoff` in Hz.
class OnePole {
 public:
  OnePole(float cutoff, int rate);
  float lowpass(float x) { return y_ += a_ * (x - y_); }
  float highpass(float x) { return x - lowpass(x); }

 private:
  float a_, y_ = 0;
};

// A two-pole resonant band-pass (state-variable form): the body of a thud or a voice.
class BandPass {
 public:
  BandPass(float centre, float q, int rate) { tune(centre, q, rate); }
  void tune(float centre, float q, int rate);
  float process(float x);

 private:
  float f_ = 0, damp_ = 1, low_ = 0, band_ = 0;
};

// Attack then exponential decay; 0 before the start.
float envelope(float t, float attack, float decay);

// Echo tail: repeats of the dry sound, each `delay` seconds later and `feedback` as loud,
// low-passed as they go, as off distant hills. Lengthens the buffer to hold the tail.
void add_echo(std::vector<float>& s, int rate, float delay, float feedback, int repeats,
              float damping_hz);

// The recipes: "hoof", "pistol", "rifle", "snort", "whinny", "wind". `pitch` scales the
// voice (1 is the recipe's own). Mono samples in -1..1; empty with a reason for an unknown
// recipe.
std::vector<float> synthesize(std::string_view recipe, uint32_t seed, float pitch, int rate,
                              std::string* error = nullptr);
// The names synthesize knows, for messages.
std::string synth_recipes();

}  // namespace prairie
