/*
 * Draws integers and floats from the object's one engine; an empty range leaves the engine
 * untouched.
 */
#include "random.h"

namespace prairie {

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::range(float lo, float hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(gen_);
}

}  // namespace prairie
