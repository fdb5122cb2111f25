/*
 * Paints a tint and then the streaks, keeping nothing between frames: hashing a streak's number
 * gives its column, speed and length, and the time gives its height.
 */
#include "app/rain_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <imgui.h>

#include "platform/packages/rain_effect.h"

namespace prairie {

namespace {
// A small hash, so each streak has its own column, speed and phase.
float unit(uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  // Twenty-four bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(n & 0xffffff) / static_cast<float>(0x1000000);
}
ImU32 colour(float r, float g, float b, float a) {
  auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return IM_COL32(c(r), c(g), c(b), c(a));
}
}  // namespace

void draw_rain(ImDrawList* dl, const RainEffect& rain, float w, float h, double time) {
  float k = std::clamp(rain.intensity, 0.0f, 1.0f);
  if (k <= 0 || w <= 0 || h <= 0) return;
  const glm::vec4& t = rain.tint;
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), colour(t.r, t.g, t.b, t.a * k * 0.6f));
  float scale = h / 720.0f;
  int streaks = static_cast<int>(420 * k);
  float slant = 0.18f;  // wind from the left
  ImU32 line = colour(0.85f, 0.88f, 0.95f, 0.45f);
  for (int i = 0; i < streaks; ++i) {
    // Each streak uses three hash inputs, n to n + 2, so numbers step by three.
    uint32_t n = static_cast<uint32_t>(i) * 3u;
    float x0 = unit(n) * (w + h * slant);
    float speed = (900 + 500 * unit(n + 1)) * scale;  // pixels a second
    float len = (18 + 22 * unit(n + 2)) * scale;
    // The cycle is h + len long: a streak starts wholly above the screen and wraps only once it is
    // wholly below.
    float fall = static_cast<float>(std::fmod(time * speed + unit(n + 2) * (h + len), h + len));
    float y = fall - len;
    float x = x0 - y * slant;
    dl->AddLine(ImVec2(x, y), ImVec2(x - len * slant, y + len), line, 1.2f * scale);
  }
}

}  // namespace prairie
