// The sound switch: the listener volume, the markers and the saved choice across launches.
#include "game/shell/sound_handler.h"

#include "game/common/progress_keys.h"
#include "game/shell/menu_fixture.h"
#include "platform/media/audio.h"

namespace prairie {
namespace {

using Sound = testing::MenuLaunch;

// Clicks the menu's two sound buttons and checks the listener's volume, the markers and the stored
// state. The volume is static and outlives an engine, so the tests set it by hand before a launch
// to prove that the menu's start is what changes it.
TEST_F(Sound, OnByDefaultWithItsMarker) {
  AudioListener::set_volume(0.5f);
  launch();
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
  EXPECT_EQ(e->store().get_int(keys::SoundState), 1);
  EXPECT_TRUE(active("/MenuCanvas/SoundOnButton/Marker"));
  EXPECT_FALSE(active("/MenuCanvas/SoundOffButton/Marker"));
}

TEST_F(Sound, OffSurvivesARestart) {
  launch();
  click("/MenuCanvas/SoundOffButton");
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0);
  EXPECT_FALSE(active("/MenuCanvas/SoundOnButton/Marker"));
  EXPECT_TRUE(active("/MenuCanvas/SoundOffButton/Marker"));

  // Without this, the 0 left by the click above would satisfy the check after the relaunch even if
  // the saved choice were ignored.
  AudioListener::set_volume(1);  // a new program starts loud
  launch();
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0) << "off again from the menu's first frame";
  EXPECT_TRUE(active("/MenuCanvas/SoundOffButton/Marker"));

  click("/MenuCanvas/SoundOnButton");
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
  EXPECT_EQ(e->store().get_int(keys::SoundState), 1);
}

}  // namespace
}  // namespace prairie
