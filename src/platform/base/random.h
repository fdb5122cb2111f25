#pragma once
// The one seeded random source; game code takes all its randomness from here, so a run with
// the same seed and the same input plays the same.
#include <cstdint>
#include <random>

namespace prairie {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void seed(uint64_t s) { gen_.seed(s); }
  // Integers in [lo, hi), as the game's ranges are written; lo when the range is empty.
  int range(int lo, int hi);
  // Floats in [lo, hi].
  float range(float lo, float hi);
  float value() { return range(0.0f, 1.0f); }
  std::mt19937_64& engine() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

}  // namespace prairie
