#pragma once
// Draws the minimap panel in the top right corner of the screen: the route line, the start
// point (white), the destination (red) and the minimap items in their colours, highlighted
// ones larger and ringed.
struct ImDrawList;

namespace prairie {

struct MinimapMarks;

// Panel side in pixels at a 1280x720 screen.
inline constexpr float kMinimapSide = 200;

void draw_minimap(ImDrawList* dl, const MinimapMarks& marks, float screen_w, float screen_h,
                  double time);

}  // namespace prairie
