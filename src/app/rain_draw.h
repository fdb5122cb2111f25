#pragma once
// Draws the rain effect over the camera's picture: the effect's tint over the whole screen and
// slanted streaks falling through it, their places fixed by their number so the rain looks the
// same at the same moment in every run.
struct ImDrawList;

namespace prairie {

class RainEffect;

void draw_rain(ImDrawList* dl, const RainEffect& rain, float screen_w, float screen_h, double time);

}  // namespace prairie
