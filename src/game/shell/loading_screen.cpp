/*
 * Registers the slideshow's fields with the class builder under string names. Those strings are
 * separate from the C++ member names, so renaming a member does not change the name it is
 * registered under.
 */
#include "game/shell/loading_screen.h"

namespace prairie {

void LoadingScreen::bind(ClassBuilder<LoadingScreen>& b) {
  b.field("loadingImage", &LoadingScreen::loadingImage)
      .field("images", &LoadingScreen::images)
      .field("fadeDuration", &LoadingScreen::fadeDuration)
      .field("displayDuration", &LoadingScreen::displayDuration)
      .field("currentImageIndex", &LoadingScreen::currentImageIndex)
      .field("transparentColor", &LoadingScreen::transparentColor)
      .field("opaqueColor", &LoadingScreen::opaqueColor);
}
PRAIRIE_TYPE(LoadingScreen)

}  // namespace prairie
