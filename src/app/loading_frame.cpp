/*
 * Draws one full-window frame from back to front into the caller's draw list: background, bar
 * track, fill, then a caption centred above the bar. Nothing is kept between calls, so a frame
 * depends on its arguments alone.
 */
#include "app/loading_frame.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "app/ui_draw.h"

namespace prairie {

namespace {

ImU32 colour(unsigned rgb) {
  return IM_COL32((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, 255);
}

}  // namespace

void draw_loading_frame(ImDrawList* dl, const UiFonts& fonts, float width, float height,
                        float progress) {
  // Clamped before both uses, so a progress of 1.2 neither runs the fill past the track nor reads
  // 120%.
  float p = std::clamp(progress, 0.0f, 1.0f);
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), colour(kLoadingBackground));
  // Sized from the height, as the game's interface is at 1280x720.
  float scale = height / 720;
  ImVec2 lo(width * 0.2f, height * 0.55f), hi(width * 0.8f, height * 0.55f + 24 * scale);
  dl->AddRectFilled(lo, hi, colour(kLoadingTrack));
  if (p > 0) dl->AddRectFilled(lo, ImVec2(lo.x + (hi.x - lo.x) * p, hi.y), colour(kLoadingFill));

  // Floored, so it reads 100% only once the bake is done.
  std::string text = fmt::format("Preparing the prairie\u2026 {}%", static_cast<int>(p * 100));
  // The caption stops shrinking at kMinTextPx, so in a low window it is placed by its measured
  // size, not by scale alone.
  float px = std::max(kMinTextPx, 32 * scale);
  ImFont* font = fonts.pick(px);
  ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, text.c_str());
  dl->AddText(font, px, ImVec2(std::round((width - size.x) / 2), lo.y - size.y - 16 * scale),
              IM_COL32(240, 228, 200, 255), text.c_str());
}

}  // namespace prairie
