#pragma once
// The window's own loading frame. A scene whose navigation mesh is not in the cache bakes it
// while it loads, and the game does not step until that is done; the window draws this frame
// from the bake's progress meanwhile, so the player sees how far it is.
struct ImDrawList;

namespace prairie {

struct UiFonts;

// The frame's colours (0xRRGGBB), which the window's screenshot check looks for.
inline constexpr unsigned kLoadingBackground = 0x2b2118;
inline constexpr unsigned kLoadingTrack = 0x5a4632;
inline constexpr unsigned kLoadingFill = 0xe0a030;

// The whole screen (width x height pixels): a caption with the percentage over a bar filled
// to `progress` (0 to 1).
void draw_loading_frame(ImDrawList* dl, const UiFonts& fonts, float width, float height,
                        float progress);

}  // namespace prairie
